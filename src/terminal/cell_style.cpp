/*
 * Splits a cell's colours into a base colour, brightness and blink, then lets the depth decide how
 * each is shown.
 */
#include "terminal/cell_style.h"

namespace pagorin {
namespace {

// PC colours 0 to 7 in the terminal's ANSI order.
constexpr int kAnsiColour[8] = {0, 4, 2, 6, 1, 5, 3, 7};
constexpr int kBlinkOffset = 16;
constexpr int kBrightOffset = 8;

}  // namespace

CellStyle cell_style(const Cell& cell, ColourDepth depth) {
  CellStyle style;
  int fg = cell.fg;
  if (fg >= kBlinkOffset) {
    style.blink = true;
    fg -= kBlinkOffset;
  }
  // Reduced before the switch, so on a monochrome terminal background 8 becomes 0 and is not
  // reversed.
  const int bg = cell.bg % kBrightOffset;
  switch (depth) {
    case ColourDepth::kSixteen:
      // Foreground 14 has base 6, which maps to 3; adding 8 gives terminal colour 11.
      style.fg = kAnsiColour[fg % 8] + (fg >= kBrightOffset ? kBrightOffset : 0);
      style.bg = kAnsiColour[bg];
      break;
    case ColourDepth::kEightBold:
      style.fg = kAnsiColour[fg % 8];
      style.bold = fg >= kBrightOffset;
      style.bg = kAnsiColour[bg];
      break;
    case ColourDepth::kMonochrome:
      style.reverse = bg != 0;
      break;
  }
  return style;
}

ColourDepth colour_depth(int colours) {
  if (colours >= 16) return ColourDepth::kSixteen;
  if (colours >= 8) return ColourDepth::kEightBold;
  return ColourDepth::kMonochrome;
}

// Both strings must match exactly; an equivalent spelling with other parameters is not recognised.
bool sets_standard_sgr_colours(std::string_view setaf, std::string_view setab) {
  return setaf == "\x1b[3%p1%dm" && setab == "\x1b[4%p1%dm";
}

}  // namespace pagorin
