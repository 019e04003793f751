/*
 * Checks the colour policy by building single cells and comparing the style or number that comes
 * back with values written out by hand. The style tests go through one helper that turns plain
 * numbers into a cell; the depth and palette tests call their functions directly. No state is
 * shared, so the tests can run in any order.
 */
#include "terminal/cell_style.h"

#include <gtest/gtest.h>

#include <set>

namespace pagorin {
namespace {

// The casts keep the low eight bits, so colours must be 0 to 255; the blinking foregrounds 16 to
// 31 pass unchanged.
CellStyle style(int fg, int bg, ColourDepth depth) {
  return cell_style(Cell{'x', static_cast<uint8_t>(fg), static_cast<uint8_t>(bg)}, depth);
}

TEST(CellStyle, PcColoursToTerminalColours) {
  // PC 0 black, 1 blue, 2 green, 3 cyan, 4 red, 5 magenta, 6 brown, 7 light grey; the
  // terminal orders them black, red, green, yellow, blue, magenta, cyan, white.
  const int terminal[16] = {0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15};
  for (int c = 0; c < 16; ++c) {
    // The background stays in 0 to 7, as higher ones would show dark. For c = 14 the cell is 14 on
    // 6, expected as 11 on 3.
    const CellStyle s = style(c, c % 8, ColourDepth::kSixteen);
    EXPECT_EQ(s.fg, terminal[c]) << "foreground " << c;
    EXPECT_EQ(s.bg, terminal[c % 8]) << "background " << c % 8;
    // At this depth brightness is carried by the colour number alone, so bold must stay off even
    // for 8 to 15.
    EXPECT_FALSE(s.bold || s.blink || s.reverse) << c;
  }
}

// Wanted values are in the order fg, bg, bold, blink, reverse. Foreground 31 at eight colours: 31
// - 16 = 15 blinks, and 15 is bright, so it becomes base colour 7 with bold.
TEST(CellStyle, TableOfDepths) {
  struct {
    const char* name;
    int fg, bg;
    ColourDepth depth;
    CellStyle want;
    // clang-format off
  } cases[] = {
      {"yellow on blue, 16 colours", 14, 1, ColourDepth::kSixteen, {11, 4, false, false, false}},
      {"yellow on blue, 8 colours", 14, 1, ColourDepth::kEightBold, {3, 4, true, false, false}},
      {"brown stays brown", 6, 0, ColourDepth::kEightBold, {3, 0, false, false, false}},
      {"blinking light grey", 23, 0, ColourDepth::kSixteen, {7, 0, false, true, false}},
      {"blinking white", 31, 4, ColourDepth::kSixteen, {15, 1, false, true, false}},
      {"blinking white, 8 colours", 31, 4, ColourDepth::kEightBold, {7, 1, true, true, false}},
      {"a bright background shows dark", 0, 15, ColourDepth::kSixteen, {0, 7, false, false, false}},
      {"bright red background", 7, 12, ColourDepth::kSixteen, {7, 1, false, false, false}},
      {"monochrome on black", 14, 0, ColourDepth::kMonochrome, {-1, -1, false, false, false}},
      {"monochrome on blue", 15, 1, ColourDepth::kMonochrome, {-1, -1, false, false, true}},
      {"monochrome, bar on grey", 0, 7, ColourDepth::kMonochrome, {-1, -1, false, false, true}},
      {"monochrome, bright black bg", 7, 8, ColourDepth::kMonochrome, {-1, -1, false, false, false}},
      {"monochrome blink", 18, 0, ColourDepth::kMonochrome, {-1, -1, false, true, false}},
  };
  // clang-format on
  for (const auto& c : cases) EXPECT_EQ(style(c.fg, c.bg, c.depth), c.want) << c.name;
}

TEST(CellStyle, EveryPcColourHasATerminalColourOfItsOwn) {
  std::set<int> foregrounds, backgrounds;
  for (int c = 0; c < 16; ++c) {
    foregrounds.insert(style(c, 0, ColourDepth::kSixteen).fg);
    backgrounds.insert(style(7, c, ColourDepth::kSixteen).bg);
  }
  // A set drops duplicates, so 16 entries mean that no two foregrounds share a terminal colour.
  EXPECT_EQ(foregrounds.size(), 16u);
  EXPECT_EQ(backgrounds.size(), 8u);  // backgrounds 8 to 15 show as 0 to 7
}

// Both sides of each threshold are tried: 15 falls back to eight colours, 7 to none, and a
// negative count is taken as no colours.
TEST(CellStyle, DepthFromTheNumberOfColours) {
  EXPECT_EQ(colour_depth(256), ColourDepth::kSixteen);
  EXPECT_EQ(colour_depth(88), ColourDepth::kSixteen);
  EXPECT_EQ(colour_depth(16), ColourDepth::kSixteen);
  EXPECT_EQ(colour_depth(15), ColourDepth::kEightBold);
  EXPECT_EQ(colour_depth(8), ColourDepth::kEightBold);
  EXPECT_EQ(colour_depth(7), ColourDepth::kMonochrome);
  EXPECT_EQ(colour_depth(-1), ColourDepth::kMonochrome);
}

// The argument is a terminal colour, not a PC one: 3 leads to PC colour 6, whose brown has half
// the green of a dark yellow.
TEST(CellStyle, ThePcPalette) {
  EXPECT_EQ(pc_palette_rgb(0), 0x000000);
  EXPECT_EQ(pc_palette_rgb(1), 0xAA0000);   // terminal red is PC colour 4
  EXPECT_EQ(pc_palette_rgb(3), 0xAA5500);   // terminal yellow is PC brown
  EXPECT_EQ(pc_palette_rgb(11), 0xFFFF55);  // bright yellow is PC colour 14
  EXPECT_EQ(pc_palette_rgb(15), 0xFFFFFF);
}

}  // namespace
}  // namespace pagorin
