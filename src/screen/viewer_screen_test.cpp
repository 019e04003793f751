/*
 * Draws a viewer state and its page window into a TextScreen and checks the resulting cells row by
 * row. The fixture sets up a small valid view that each test changes before calling draw. Several
 * tests look at what a refused or partial draw leaves behind, since drawing never clears the
 * screen.
 */
#include "screen/viewer_screen.h"

#include <gtest/gtest.h>

#include "model/page_window.h"
#include "model/viewer_error.h"
#include "model/viewer_state.h"
#include "screen/scripted_device.h"
#include "screen/text_screen.h"
#include "test_support.h"

namespace pagorin {
namespace {

using testing::colours_at;
using testing::row_text;

class ViewerScreenTest : public ::testing::Test {
 protected:
  ViewerScreenTest() {
    state.top_line = 1;
    state.left_column = 1;
    state.line_count = 350;
    state.page_rows = 3;
    state.text_fg = 7;
    state.text_bg = 0;
    state.title = "OLM Viewer";
    // Fills every slot with its own number, so a row on the screen tells which slot it came from.
    for (int r = 1; r <= kPageSlots; ++r) window.store_line(r, "slot " + std::to_string(r));
  }
  // Turns a ViewerError into its code, 0 when the draw succeeds. What was drawn before the error
  // stays on the screen for the test to read.
  int draw() {
    try {
      draw_viewer_screen(state, window, screen);
    } catch (const ViewerError& e) {
      return e.code();
    }
    return 0;
  }
  std::string row(int r) { return row_text(screen.cells(), r); }

  ViewerState state;
  PageWindow window;
  ScriptedDevice device;
  TextScreen screen{device};
};

TEST_F(ViewerScreenTest, TopBarWithTitleReadOutAndExitHint) {
  ASSERT_EQ(draw(), 0);
  const std::string bar(1, static_cast<char>(219));
  // The read-out takes 23 cells, as each number brings its sign place and trailing blank, so the
  // bar shows again from column 24. The ten-letter title covers 35 to 44 and the hint 70 to 79.
  std::string want = "Line 1 of  350  Pos  1 ";
  for (int c = 24; c <= 34; ++c) want += bar;
  want += "OLM Viewer";
  for (int c = 45; c <= 69; ++c) want += bar;
  want += "ESC - EXIT" + bar;
  EXPECT_EQ(row(1), want);
  EXPECT_EQ(colours_at(screen.cells(), 1, 1), "0/7");   // read-out
  EXPECT_EQ(colours_at(screen.cells(), 1, 24), "7/0");  // bar
  EXPECT_EQ(colours_at(screen.cells(), 1, 35), "1/7");  // title
  EXPECT_EQ(colours_at(screen.cells(), 1, 70), "0/7");  // exit hint
  EXPECT_EQ(colours_at(screen.cells(), 1, 80), "7/0");
}

TEST_F(ViewerScreenTest, HideStatusLeavesOnlyTheBarAndTitle) {
  state.hide_status = true;
  ASSERT_EQ(draw(), 0);
  EXPECT_EQ(row_text(screen.cells(), 1, 1, 34), std::string(34, static_cast<char>(219)));
  EXPECT_EQ(row_text(screen.cells(), 1, 70, 80), std::string(11, static_cast<char>(219)));
}

TEST_F(ViewerScreenTest, TitleColumns) {
  // Odd lengths end in a half, which goes to the even column: 11 gives 34.5 and 13 gives 33.5,
  // both 34. 79 gives 0.5 and so 0, the first refused length.
  const struct {
    std::size_t length;
    int column;
  } cases[] = {{0, 40}, {1, 40}, {10, 35}, {11, 34}, {13, 34}, {77, 2},
               {78, 1}, {79, 0}, {80, 0},  {81, 0},  {200, 0}, {100000, 0}};
  for (const auto& c : cases) EXPECT_EQ(title_column(c.length), c.column) << c.length;
}

TEST_F(ViewerScreenTest, LongTitlesReachColumn78OrRaise5AfterTheBar) {
  state.hide_status = true;
  state.title = std::string(78, 'T');
  ASSERT_EQ(draw(), 0);
  EXPECT_EQ(row_text(screen.cells(), 1, 1, 78), state.title);
  EXPECT_EQ(row_text(screen.cells(), 1, 79, 80), std::string(2, static_cast<char>(219)));

  // A second screen is needed because row 1 of the first still holds the 78-character title.
  TextScreen fresh(device);
  state.title = std::string(79, 'T');
  try {
    draw_viewer_screen(state, window, fresh);
    FAIL() << "a 79-character title was drawn";
  } catch (const ViewerError& e) {
    EXPECT_EQ(e.code(), 5);
  }
  EXPECT_EQ(row_text(fresh.cells(), 1), std::string(80, static_cast<char>(219)));
}

TEST_F(ViewerScreenTest, RefusedTextColoursRaise5AfterRow1) {
  state.text_fg = 99;
  EXPECT_EQ(draw(), 5);
  EXPECT_EQ(row_text(screen.cells(), 1, 70, 79), "ESC - EXIT");
  EXPECT_EQ(row(2), std::string(80, ' '));
  // The foreground is now the largest accepted, so this error comes from the background alone.
  state.text_fg = 31;
  state.text_bg = 16;
  EXPECT_EQ(draw(), 5);
}

TEST_F(ViewerScreenTest, TextRowsShow80ColumnsFromLeftColumn) {
  // The slot holds 219 + 10 + 71 = 300 characters. From column 220 the 80 shown are 220 to 299:
  // the ten letters and 70 of the dashes.
  window.store_line(1, std::string(219, '.') + "ABCDEFGHIJ" + std::string(71, '-'));
  state.left_column = 220;
  state.text_fg = 14;
  state.text_bg = 1;
  ASSERT_EQ(draw(), 0);
  EXPECT_EQ(row_text(screen.cells(), 2, 1, 10), "ABCDEFGHIJ");
  EXPECT_EQ(row_text(screen.cells(), 2, 11, 80), std::string(70, '-'));  // never the 300th
  EXPECT_EQ(colours_at(screen.cells(), 3, 80), "14/1");  // the slot's blanks are drawn
  EXPECT_EQ(row(5), std::string(80, ' '));               // below page_rows: untouched
  EXPECT_EQ(colours_at(screen.cells(), 5, 1), "7/0");
}

TEST_F(ViewerScreenTest, TwentyFourRowsReachRow25WithoutScrolling) {
  state.page_rows = 24;
  ASSERT_EQ(draw(), 0);
  EXPECT_EQ(row_text(screen.cells(), 1, 1, 4), "Line");
  EXPECT_EQ(row_text(screen.cells(), 25, 1, 8), "slot 24 ");
}

TEST_F(ViewerScreenTest, ATabInRow25PushesTheRowAndScrolls) {
  state.page_rows = 24;
  // These are 80 bytes, but the tab alone fills 8 cells, so the row is full after the last "a".
  // The "b" then breaks the line and scrolls rows 1 to 24, bar included.
  window.store_line(24, "\t" + std::string(72, 'a') + "bcdefgh");
  ASSERT_EQ(draw(), 0);
  EXPECT_EQ(row(25), std::string(8, ' ') + std::string(72, 'a'));
  EXPECT_EQ(row_text(screen.cells(), 24, 1, 8), "bcdefgh ");
  EXPECT_EQ(row_text(screen.cells(), 1, 1, 6), "slot 1");  // the bar has scrolled away
}

TEST_F(ViewerScreenTest, AnEmptyFileDrawsOnlyRow1) {
  // Text left on row 2 beforehand shows that a draw with no page rows neither writes nor clears
  // below the bar.
  screen.move_to(2, 1);
  screen.write_text("echo");
  state.page_rows = 0;
  state.line_count = 0;
  ASSERT_EQ(draw(), 0);
  EXPECT_EQ(row_text(screen.cells(), 1, 1, 21), "Line 1 of  0  Pos  1 ");
  EXPECT_EQ(row_text(screen.cells(), 2, 1, 4), "echo");
}

}  // namespace
}  // namespace pagorin
