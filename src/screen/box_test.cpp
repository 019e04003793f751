/*
 * Compares whole rows with strings put together from the glyph constants.
 */
#include "screen/box.h"

#include <gtest/gtest.h>

#include "screen/cp437.h"

namespace pagorin {
namespace {

// A string, not a char, so that + with a literal joins text instead of moving a pointer.
const std::string kV(1, glyph::kVertical);

TEST(Box, RulesRunBetweenTheirCorners) {
  const std::string top = box_top(3);
  const std::string bottom = box_bottom(0);
  EXPECT_EQ(top, glyph::kTopLeft + std::string(3, glyph::kHorizontal) + glyph::kTopRight);
  // With no inner cells the corners meet; the first is made a string because two chars would add
  // up to an int.
  EXPECT_EQ(bottom, std::string(1, glyph::kBottomLeft) + glyph::kBottomRight);
}

TEST(Box, RowsAreFilledUpAndCentredWithTheOddBlankAfterTheText) {
  struct Case {
    const char* name;
    std::string row;
    std::string expected;
  };
  // In the odd case centred returns 4 bytes, 2 blanks and "ab", and boxed_row adds the 3 blanks
  // that fill 7.
  const Case cases[] = {
      {"empty row", boxed_row("", 4), kV + "    " + kV},
      {"text filled up", boxed_row("ab", 5), kV + "ab   " + kV},
      {"text that fills it", boxed_row("abcd", 4), kV + "abcd" + kV},
      {"even share", boxed_row(centred("ab", 6), 6), kV + "  ab  " + kV},
      {"odd blank after", boxed_row(centred("ab", 7), 7), kV + "  ab   " + kV},
      {"as wide as the box", centred("abc", 3), "abc"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.row, c.expected) << c.name;
}

}  // namespace
}  // namespace pagorin
