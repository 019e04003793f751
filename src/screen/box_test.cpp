#include "screen/frame.h"

#include <gtest/gtest.h>

#include "screen/cp437.h"

namespace pagorin {
namespace {

const std::string kV(1, glyph::kVertical);

TEST(Frame, RulesRunBetweenTheirCorners) {
  const std::string top = frame_top(3);
  const std::string bottom = frame_bottom(0);
  EXPECT_EQ(top, glyph::kTopLeft + std::string(3, glyph::kHorizontal) + glyph::kTopRight);
  EXPECT_EQ(bottom, std::string(1, glyph::kBottomLeft) + glyph::kBottomRight);
}

TEST(Frame, RowsAreFilledUpAndCentredWithTheOddBlankAfterTheText) {
  struct Case {
    const char* name;
    std::string row;
    std::string expected;
  };
  const Case cases[] = {
      {"empty row", framed("", 4), kV + "    " + kV},
      {"text filled up", framed("ab", 5), kV + "ab   " + kV},
      {"text that fills it", framed("abcd", 4), kV + "abcd" + kV},
      {"even share", framed(centred("ab", 6), 6), kV + "  ab  " + kV},
      {"odd blank after", framed(centred("ab", 7), 7), kV + "  ab   " + kV},
      {"as wide as the box", centred("abc", 3), "abc"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.row, c.expected) << c.name;
}

}  // namespace
}  // namespace pagorin
