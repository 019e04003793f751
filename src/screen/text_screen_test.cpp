/*
 * Drives a TextScreen against a scripted device and checks the cells, colours and cursor it
 * leaves, then which key presses its key calls wait for and take. The fixture gives each test a
 * new screen, read back as text through row and cells. The control bytes that move the cursor
 * share one parameterised body. The key tests build their own device, because its constructor
 * takes the script of presses.
 */
#include "screen/text_screen.h"

#include <gtest/gtest.h>

#include "model/viewer_error.h"
#include "test_support.h"

namespace pagorin {
namespace {

using testing::row_text;
using testing::screen_dump;

class TextScreenTest : public ::testing::Test {
 protected:
  // Declared before the screen, which keeps a reference to it: members are built in this order and
  // destroyed in reverse, so the device outlives the screen.
  ScriptedDevice device;
  TextScreen screen{device};

  std::string row(int r) { return row_text(screen.cells(), r); }
  std::string cells(int r, int first, int last) { return row_text(screen.cells(), r, first, last); }
  // Gives each row a text of its own, so a scroll shows as a shifted number. The cursor is placed
  // anew for each row and no line is broken, so filling row 25 scrolls nothing.
  void fill_rows_with_their_numbers() {
    for (int r = 1; r <= kScreenRows; ++r) {
      screen.move_to(r, 1);
      screen.write_text("row" + std::to_string(r));
    }
  }
};

TEST_F(TextScreenTest, WritesAtTheCursorInTheCurrentColours) {
  screen.set_colors(14, 1);
  screen.move_to(3, 10);
  screen.write_text("abc");
  EXPECT_EQ(cells(3, 10, 12), "abc");
  EXPECT_EQ(testing::colours_at(screen.cells(), 3, 11), "14/1");
  EXPECT_EQ(testing::colours_at(screen.cells(), 3, 13), "7/0");
  EXPECT_EQ(screen.cursor_row(), 3);
  EXPECT_EQ(screen.cursor_column(), 13);
}

TEST_F(TextScreenTest, TextThatDoesNotFitStartsOnTheNextRow) {
  screen.move_to(5, 78);
  // Four glyphs do not fit in columns 78 to 80, so the break comes before the first one and those
  // cells stay blank.
  screen.write_text("abcd");  // 3 cells left
  EXPECT_EQ(cells(5, 78, 80), "   ");
  EXPECT_EQ(cells(6, 1, 4), "abcd");

  screen.move_to(7, 78);
  screen.write_text("abc");  // fits exactly, leaves the cursor pending
  EXPECT_EQ(cells(7, 78, 80), "abc");
  EXPECT_EQ(screen.cursor_row(), 7);
  EXPECT_EQ(screen.cursor_column(), 81);
  // The break held back at column 81 happens only now, which puts the glyph at row 8, column 1.
  screen.write_text("d");
  EXPECT_EQ(cells(8, 1, 1), "d");
}

TEST_F(TextScreenTest, ALongTextFromColumnOneWrapsWithoutABreakFirst) {
  screen.move_to(2, 1);
  // 85 glyphs are more than a row holds, but from column 1 a break first would only leave row 2
  // empty: 80 go there and 5 on row 3.
  screen.write_text(std::string(85, 'x'));
  EXPECT_EQ(row(2), std::string(80, 'x'));
  EXPECT_EQ(cells(3, 1, 6), "xxxxx ");
}

TEST_F(TextScreenTest, AFullRowNeverScrollsNotEvenRow25) {
  fill_rows_with_their_numbers();
  screen.move_to(25, 1);
  screen.write_text(std::string(80, 'z'));
  EXPECT_EQ(row(25), std::string(80, 'z'));
  EXPECT_EQ(cells(1, 1, 4), "row1") << screen_dump(screen.cells());
  EXPECT_EQ(screen.cursor_column(), 81);
}

TEST_F(TextScreenTest, LineBreaksFromRows24And25ScrollRows1To24Only) {
  fill_rows_with_their_numbers();
  screen.set_colors(2, 4);
  screen.move_to(25, 5);
  // The empty text writes no glyph, so what follows is the work of the break alone: rows 1 to 24
  // move up by one, row 24 is blanked in 2/4 and the cursor goes there.
  screen.write_line("");
  EXPECT_EQ(cells(1, 1, 4), "row2");
  EXPECT_EQ(cells(23, 1, 5), "row24");
  EXPECT_EQ(row(24), std::string(80, ' '));
  EXPECT_EQ(testing::colours_at(screen.cells(), 24, 1), "2/4");
  EXPECT_EQ(cells(25, 1, 5), "row25");
  EXPECT_EQ(screen.cursor_row(), 24);
  EXPECT_EQ(screen.cursor_column(), 1);

  screen.move_to(24, 1);
  // From row 24 the text is written first and then scrolled with the rest, so it ends on row 23.
  screen.write_line("last");
  EXPECT_EQ(cells(23, 1, 4), "last");
  EXPECT_EQ(cells(25, 1, 5), "row25");
}

TEST_F(TextScreenTest, AGlyphAfterColumn80OnRow25ScrollsAndContinuesOnRow24) {
  fill_rows_with_their_numbers();
  screen.move_to(25, 1);
  // The first 80 glyphs leave the cursor pending on row 25. The "b" then breaks the line, which
  // scrolls the rows above and continues on row 24.
  screen.write_text(std::string(80, 'a') + "bc");
  EXPECT_EQ(row(25), std::string(80, 'a'));
  EXPECT_EQ(cells(24, 1, 3), "bc ");
  EXPECT_EQ(cells(23, 1, 5), "row24");
}

TEST_F(TextScreenTest, WriteLineFromThePendingPositionBreaksOnce) {
  screen.move_to(1, 1);
  // The bar leaves the cursor pending on row 1. Were the pending break and the line's own break
  // both carried out, the cursor would end on row 3.
  screen.write_line(std::string(80, '#'));
  EXPECT_EQ(screen.cursor_row(), 2);
  EXPECT_EQ(screen.cursor_column(), 1);
}

// One start position, the bytes written there and the cursor expected after them. The name also
// becomes part of the test's name, so it must be unique and hold only letters and digits.
struct ControlCase {
  const char* name;
  int row, column;
  std::string text;
  int want_row, want_column;
};

// gtest finds this by argument-dependent lookup, so it must stay in the namespace of ControlCase;
// failures then show the name.
void PrintTo(const ControlCase& c, std::ostream* os) { *os << c.name; }

class ControlByteTest : public TextScreenTest, public ::testing::WithParamInterface<ControlCase> {};

TEST_P(ControlByteTest, MovesTheCursor) {
  const ControlCase& c = GetParam();
  screen.move_to(c.row, c.column);
  screen.write_text(c.text);
  EXPECT_EQ(screen.cursor_row(), c.want_row);
  EXPECT_EQ(screen.cursor_column(), c.want_column);
}

// An expected column of 81 is the pending position: from column 74 on no tab stop is left, so the
// tab runs to the row's end. In the last case the up and down bytes do nothing on row 25 and only
// the third byte moves, from column 40 to 41.
INSTANTIATE_TEST_SUITE_P(
    Cursor, ControlByteTest,
    ::testing::Values(ControlCase{"TabFromColumn1", 3, 1, "\t", 3, 9},
                      ControlCase{"TabFromATabStop", 3, 9, "\t", 3, 17},
                      ControlCase{"TabFromColumn12", 3, 12, "\t", 3, 17},
                      ControlCase{"TabAfterTheLastStopFillsTheRow", 3, 74, "\t", 3, 81},
                      ControlCase{"TabInColumn80", 3, 80, "\t", 3, 81},
                      ControlCase{"LineFeed", 3, 40, "\n", 4, 1},
                      ControlCase{"CarriageReturn", 3, 40, "\r", 4, 1},
                      ControlCase{"HomeByte11", 9, 40, "\x0b", 1, 1},
                      ControlCase{"Right", 3, 40, "\x1c", 3, 41},
                      ControlCase{"RightWrapsAtTheRowsEnd", 3, 80, "\x1c", 3, 1},
                      ControlCase{"Left", 3, 40, "\x1d", 3, 39},
                      ControlCase{"LeftWrapsAtTheRowsStart", 3, 1, "\x1d", 3, 80},
                      ControlCase{"Up", 3, 40, "\x1e", 2, 40},
                      ControlCase{"UpStopsAtRow1", 1, 40, "\x1e", 1, 40},
                      ControlCase{"Down", 3, 40, "\x1f", 4, 40},
                      ControlCase{"DownStopsAtRow24", 24, 40, "\x1f", 24, 40},
                      ControlCase{"Row25MovesSidewaysOnly", 25, 40, "\x1e\x1f\x1c", 25, 41}),
    [](const ::testing::TestParamInfo<ControlCase>& info) { return info.param.name; });

TEST_F(TextScreenTest, TabWritesBlanksInTheCurrentColours) {
  screen.move_to(4, 1);
  screen.write_text("xxxxxxxxxx");
  screen.set_colors(0, 3);
  screen.move_to(4, 2);
  // The tab from column 2 blanks columns 2 to 8 and stops at 9, where the "A" lands; column 10
  // keeps its old "x".
  screen.write_text("\tA");
  EXPECT_EQ(cells(4, 1, 10), "x       Ax");
  EXPECT_EQ(testing::colours_at(screen.cells(), 4, 5), "0/3");
}

TEST_F(TextScreenTest, FormFeedBlanksRows1To24AndHomes) {
  fill_rows_with_their_numbers();
  screen.set_colors(7, 1);
  screen.move_to(10, 10);
  screen.write_text("\x0cZ");
  EXPECT_EQ(cells(1, 1, 4), "Z   ");
  EXPECT_EQ(row(24), std::string(80, ' '));
  EXPECT_EQ(testing::colours_at(screen.cells(), 24, 80), "7/1");
  EXPECT_EQ(cells(25, 1, 5), "row25");
}

TEST_F(TextScreenTest, BellRingsAndWritesNothing) {
  screen.move_to(2, 1);
  // The literal is split because "b" is a hex digit: unsplit, the escape would take it in and give
  // one byte, 7B.
  screen.write_text(
      "a\x07"
      "b");
  EXPECT_EQ(device.bells(), 1);
  EXPECT_EQ(cells(2, 1, 3), "ab ");
}

TEST_F(TextScreenTest, OtherControlBytesAreGlyphs) {
  screen.move_to(2, 1);
  // The length is given because the first byte is 0, where a construction from the bare literal
  // would end.
  const std::string glyphs = std::string("\x00\x01\x08\x1a\x1b\x7f\xff", 7);
  screen.write_text(glyphs);
  EXPECT_EQ(cells(2, 1, 7), glyphs);
}

TEST_F(TextScreenTest, ClearScreenUsesTheCurrentColoursAndHomes) {
  screen.set_colors(1, 1);
  screen.move_to(9, 9);
  screen.clear_screen();
  // Row 25 is the one to check, since a form feed would have left it as it was.
  EXPECT_TRUE(testing::row_has_colours(screen.cells(), 25, 1, 80, 1, 1));
  EXPECT_EQ(screen.cursor_row(), 1);
  EXPECT_EQ(screen.cursor_column(), 1);
}

TEST_F(TextScreenTest, NumbersTakeASignPlaceAndATrailingBlank) {
  screen.move_to(1, 1);
  screen.write_number(5);
  screen.write_number(-32768);
  screen.write_number(32767);
  // The numbers take 3, 7 and 7 cells; the 18th is a blank that none of them wrote.
  EXPECT_EQ(cells(1, 1, 18), " 5 -32768  32767  ");
}

TEST_F(TextScreenTest, RefusedColoursAndPositionsRaise5AndChangeNothing) {
  screen.set_colors(3, 2);
  screen.move_to(4, 4);
  // Each pair breaks one limit by one and keeps the other value valid, so each of the four limits
  // is tested alone.
  for (auto [fg, bg] : {std::pair{32, 0}, {-1, 0}, {0, 16}, {0, -1}}) {
    try {
      screen.set_colors(fg, bg);
      ADD_FAILURE() << "colours " << fg << "/" << bg << " were accepted";
    } catch (const ViewerError& e) {
      EXPECT_EQ(e.code(), 5);
    }
  }
  for (auto [r, c] : {std::pair{0, 1}, {26, 1}, {1, 0}, {1, 81}}) {
    try {
      screen.move_to(r, c);
      ADD_FAILURE() << "position " << r << "," << c << " was accepted";
    } catch (const ViewerError& e) {
      EXPECT_EQ(e.code(), 5);
    }
  }
  EXPECT_EQ(testing::pen_colours(screen), "3/2");
  EXPECT_EQ(screen.cursor_row(), 4);
  EXPECT_EQ(screen.cursor_column(), 4);
  screen.set_colors(31, 15);  // the largest accepted
}

TEST(TextScreenKeys, PollKeyTakesTypedAheadKeysInOrderAndNeverBlocks) {
  ScriptedDevice device({{{key::kDown, "a"}}});
  TextScreen screen(device);
  EXPECT_EQ(screen.poll_key(), key::kDown);
  EXPECT_EQ(screen.poll_key(), "a");
  EXPECT_EQ(screen.poll_key(), "");
  EXPECT_EQ(device.waits(), 0);
}

TEST(TextScreenKeys, WaitKeyNeedsANewPressAndTakesNothing) {
  // The first group of keys is there before any wait and the second arrives during one. So
  // wait_key has to pass over "a" and "b" and end with "c", leaving all three in order.
  ScriptedDevice device({{{"a", "b"}}, {{"c"}}});
  TextScreen screen(device);
  screen.wait_key();
  EXPECT_EQ(device.waits(), 1);
  EXPECT_EQ(screen.poll_key(), "a");
  EXPECT_EQ(screen.poll_key(), "b");
  EXPECT_EQ(screen.poll_key(), "c");
}

TEST(TextScreenKeys, AModifierAloneEndsWaitKeyButNotReadKey) {
  // An entry with no keys but a count of 1 is a press that yields no key. The first ends wait_key;
  // read_key waits through the second and gets "x" on the third wait.
  ScriptedDevice device({{}, {{}, 1}, {{}, 1}, {{"x"}}});
  TextScreen screen(device);
  screen.wait_key();
  EXPECT_EQ(device.waits(), 1);
  EXPECT_EQ(screen.read_key(), "x");
  EXPECT_EQ(device.waits(), 3);
}

TEST(TextScreenKeys, ReadKeyTakesATypedAheadKeyAtOnce) {
  ScriptedDevice device({{{"q"}}});
  TextScreen screen(device);
  EXPECT_EQ(screen.read_key(), "q");
  EXPECT_EQ(device.waits(), 0);
}

}  // namespace
}  // namespace pagorin
