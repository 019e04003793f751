/*
 * Turns the PC colours of a cell into the style a terminal of a given colour depth can show.
 * colour_depth picks the depth from the terminal's colour count, and cell_style splits blink from
 * the foreground before it maps the rest.
 */
#include "terminal/cell_style.h"

namespace pagorin {
namespace {

// PC colours 0 to 7 in the terminal's ANSI order; the order is its own inverse.
constexpr int kAnsiColour[8] = {0, 4, 2, 6, 1, 5, 3, 7};
constexpr int kBlinkOffset = 16;
constexpr int kBrightOffset = 8;

// The PC palette, by PC colour.
constexpr int kPcPalette[16] = {0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA,
                                0xAA5500, 0xAAAAAA, 0x555555, 0x5555FF, 0x55FF55, 0x55FFFF,
                                0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};

}  // namespace

CellStyle cell_style(const Cell& cell, ColourDepth depth) {
  CellStyle style;
  int fg = cell.fg;
  if (fg >= kBlinkOffset) {
    style.blink = true;
    fg -= kBlinkOffset;
  }
  // Backgrounds lose their bright half: 12 is drawn as 4.
  const int bg = cell.bg % kBrightOffset;
  switch (depth) {
    case ColourDepth::kSixteen:
      style.fg = terminal_colour(fg);
      style.bg = kAnsiColour[bg];
      break;
    case ColourDepth::kEightBold:
      // With eight colours bold stands for the bright half: yellow, 14, becomes terminal colour 3
      // in bold.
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

int terminal_colour(int pc_colour) {
  return kAnsiColour[pc_colour % kBrightOffset] + (pc_colour >= kBrightOffset ? kBrightOffset : 0);
}

// The swap is its own inverse, so terminal_colour also leads back: terminal 3 is PC colour 6,
// AA5500.
int pc_palette_rgb(int terminal_colour_number) {
  return kPcPalette[terminal_colour(terminal_colour_number)];
}

}  // namespace pagorin
