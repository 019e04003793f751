/*
 * Checks the help box's rows byte for byte, then opens it on a scripted screen to see that it is
 * drawn in place and leaves the covered cells and the waiting keys as they were.
 */
#include "screen/help_box.h"

#include <gtest/gtest.h>

#include "screen/scripted_device.h"
#include "screen/text_screen.h"
#include "test_support.h"

namespace pagorin {
namespace {

TEST(HelpBox, RowsAreFramedAndQuotedByteForByte) {
  const auto& rows = help_box_rows();
  for (const std::string& row : rows) EXPECT_EQ(row.size(), 68u) << row;
  const std::string h(66, static_cast<char>(196));
  const std::string v(1, static_cast<char>(179));
  EXPECT_EQ(rows[0], static_cast<char>(218) + h + static_cast<char>(191));
  EXPECT_EQ(rows[1], v + std::string(26, ' ') + "OLM READER 1.1" + std::string(26, ' ') + v);
  EXPECT_EQ(rows[3], v + std::string(66, ' ') + v);
  EXPECT_EQ(rows[7], v + "    Controls: Cursor Up/Down -- Move 1 line Up/Down               " + v);
  EXPECT_EQ(rows[8], v + "              Cursor Left/Right -- Move 1 column Left/Right       " + v);
  EXPECT_EQ(rows[9], v + "              Home/End -- Goto column 1/Move 80 columns Right     " + v);
  EXPECT_EQ(rows[10], v + "              PgUp/PgDn -- Move Up a page/Down a page             " + v);
  EXPECT_EQ(rows[12], static_cast<char>(192) + h + static_cast<char>(217));
  // Of rows 4 and 5 just the indent of four blanks after the line is compared, besides their
  // width.
  EXPECT_EQ(rows[4].substr(1, 4), "    ");
  EXPECT_EQ(rows[5].substr(1, 4), "    ");
}

TEST(HelpBox, DrawsInBlackOnGreyWaitsForANewPressAndPutsTheScreenBack) {
  // The first key is already waiting when the box opens and must not close it; the second arrives
  // during the wait and does. Both must still be there afterwards, in order.
  ScriptedDevice device({{{"typed ahead"}}, {{"closing"}}});
  TextScreen screen(device);
  screen.move_to(7, 8);
  screen.write_text("under the box");
  // This is a copy, taken with text under the box's top left corner, so merely blanking the area
  // on closing would fail the comparison.
  const CellGrid before = screen.cells();

  show_help_box(screen);

  ASSERT_EQ(device.frames().size(), 1u);
  const CellGrid& shown = device.frames()[0];
  for (int i = 0; i < kHelpRows; ++i) {
    EXPECT_EQ(testing::row_text(shown, 7 + i, 8, 75), help_box_rows()[i]) << "row " << 7 + i;
    EXPECT_TRUE(testing::row_has_colours(shown, 7 + i, 8, 75, 0, 7)) << "row " << 7 + i;
  }
  EXPECT_EQ(testing::row_text(shown, 20), std::string(80, ' '));  // nothing scrolled
  // The cursor and the pen are not put back: they stay just below the box and in its colours.
  EXPECT_EQ(screen.cursor_row(), 20);
  EXPECT_EQ(testing::pen_colours(screen), "0/7");
  EXPECT_EQ(screen.cells(), before);
  EXPECT_EQ(screen.poll_key(), "typed ahead");
  EXPECT_EQ(screen.poll_key(), "closing");
}

}  // namespace
}  // namespace pagorin
