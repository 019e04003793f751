// How a console cell looks on a terminal: PC colours and blink turned into the
// terminal's colour numbers and attributes, for each kind of terminal description.
//
// PC colour c is terminal colour {0,4,2,6,1,5,3,7}[c mod 8], plus 8 for c from 8 up; a
// foreground of 16 to 31 is colour c - 16, blinking; a background of 8 to 15 shows as
// c - 8. Colours are always explicit, never the terminal's default.
// - kSixteen: the terminal shows colours 8 to 15 as the bright colours (its 16-colour,
//   88-colour and 256-colour descriptions, and the 8-colour ones whose colour strings
//   are the standard SGR 30-37/40-47, which also take SGR 90-97/100-107).
// - kEightBold: only 8 colours can be named: the bright foregrounds are shown as bold
//   in their base colour, the one way left.
// - kMonochrome: no colours: a cell on a background other than black is reversed.
//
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

// The depth a terminal shows with this many colours: 16 or more (its colours 8 to 15
// are the bright ones), 8, or none.
ColourDepth colour_depth(int colours);

// Whether an 8-colour description sets its colours with the standard SGR sequences
// (ESC [ 3 n m and ESC [ 4 n m): every terminal that takes those takes the bright
// ones, SGR 90-97 and 100-107, as well.
bool sets_standard_sgr_colours(std::string_view setaf, std::string_view setab);

}  // namespace pagorin
