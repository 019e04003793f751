// How a console cell looks on a terminal: PC colours and blink turned into the
// terminal's colour numbers and attributes, for each kind of terminal description.
//
// PC colour c is terminal colour {0,4,2,6,1,5,3,7}[c mod 8], plus 8 for c from 8 up; a
// foreground of 16 to 31 is colour c - 16, blinking; a background of 8 to 15 shows as
// c - 8. Colours are always explicit, never the terminal's default.
// - kSixteen: the terminal shows colours 8 to 15 as the bright colours (its 16-colour,
//   88-colour and 256-colour descriptions, and the 8-colour ones whose colour strings
//   are the standard SGR 30-37/40-47, which the program widens to SGR 90-97/100-107).
// - kEightBold: only 8 colours can be named: the bright foregrounds are shown as bold
//   in their base colour, the one way left.
// - kMonochrome: no colours: a cell on a background other than black is reversed.
//
// Colour pairs come from a formula of (foreground, background), so every combination
// has its own pair and none is ever shared or reused.
#pragma once

#include <string_view>

#include "screen/console_cells.h"

namespace pagorin {

enum class ColourDepth { kMonochrome, kEightBold, kSixteen };

struct CellStyle {
  int fg = -1;  // terminal colour number; -1 on a monochrome terminal
  int bg = -1;
  bool bold = false;
  bool blink = false;
  bool reverse = false;
  bool operator==(const CellStyle&) const = default;
};

CellStyle cell_style(const Cell& cell, ColourDepth depth);

// The colour pair of a terminal foreground (0 to 15) and background (0 to 7).
constexpr int colour_pair(int fg, int bg) { return 1 + fg * 8 + bg; }

// How many colour pairs (pair 0 included) the depth's formula needs.
constexpr int pairs_needed(ColourDepth depth) {
  return depth == ColourDepth::kSixteen     ? colour_pair(15, 7) + 1
         : depth == ColourDepth::kEightBold ? colour_pair(7, 7) + 1
                                            : 0;
}

// The depth a terminal can show with this many colours and pairs.
ColourDepth colour_depth(int colours, int pairs);

// Whether an 8-colour description sets its colours with the standard SGR sequences
// (ESC [ 3 n m and ESC [ 4 n m): every terminal that takes those takes the bright
// ones, SGR 90-97 and 100-107, as well.
bool sets_standard_sgr_colours(std::string_view setaf, std::string_view setab);

// The colour strings, in terminfo's language, that name all 16 colours with SGR 30-37
// and 90-97 (foreground) and 40-47 and 100-107 (background).
inline constexpr std::string_view kSixteenColourSetaf =
    "\x1b[%?%p1%{8}%<%t%p1%{30}%+%e%p1%{82}%+%;%dm";
inline constexpr std::string_view kSixteenColourSetab =
    "\x1b[%?%p1%{8}%<%t%p1%{40}%+%e%p1%{92}%+%;%dm";

}  // namespace pagorin
