// The program's colour policy, in one place: how a console cell's PC colours and blink
// show on a terminal, and which depth each kind of description is given. terminal_caps
// only reads a description's strings for the depth and the colours named here.
//
// PC colour c is terminal colour {0,4,2,6,1,5,3,7}[c mod 8], plus 8 for c from 8 up; a
// foreground of 16 to 31 is colour c - 16, blinking; a background of 8 to 15 shows as
// c - 8. Colours are always explicit, never the terminal's default.
// - kSixteen: the terminal shows colours 8 to 15 as the bright colours. So do the
//   descriptions that name 16 or more colours (16, 88, 256); the 8-colour ones whose
//   colour strings are the standard SGR 30-37/40-47, which also take SGR 90-97/100-107
//   (and blink with SGR 5 where they name no blink); and the direct-colour ones (the RGB
//   flag), which are given the PC palette's own RGB values.
// - kEightBold: any other 8-colour description: the bright foregrounds are shown as bold
//   in their base colour, the one way left.
// - kMonochrome: no colours: a cell on a background other than black is reversed.
//
#pragma once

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

// The terminal colour of PC colour c (0 to 15). The order is its own inverse: it is also
// the PC colour that terminal colour c shows.
int terminal_colour(int pc_colour);

// The PC palette's own colour of terminal colour t (0 to 15), as 0xRRGGBB: what a
// direct-colour description is given.
int pc_palette_rgb(int terminal_colour);

}  // namespace pagorin
