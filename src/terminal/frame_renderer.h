// Turns frames of the console into the bytes a terminal needs to show them.
//
// A pure function: given what the terminal shows now (the last frame sent, or nothing
// known), the next frame and the terminal's capabilities, it returns the bytes that turn
// the one into the other, and touches nothing else. Only cells that changed are sent;
// every cell sent is written in its own colours (an erase is never trusted to colour a
// cell); a file's bytes only ever go out as glyphs.
//
// Between frames the terminal is in a state the renderer knows: the scroll region covers
// the text rows (2 to 25) when the terminal has one, attributes are unknown, the
// alternate character set is off, and the cursor is where the last frame left it (at
// the console's cursor, or parked in the bottom right cell when it cannot be hidden).
// render_frame with no shown frame establishes that state from nothing.
//
// How a frame is drawn:
// - When the text rows (2 to 25) moved up or down by one line, the terminal scrolls
//   them: the scroll region with ind/ri, else dl1/il1 at row 2, else they are redrawn.
// - Cursor moves take the cheapest of cup and CR, LF, BS and cursor-right.
// - The pending wrap after column 80 is known from am/xenl; the bottom right cell is
//   written without scrolling the screen (autowrap off around it, or written in column
//   79 and pushed right by an insert, or left alone when the terminal can do neither).
// - On a terminal larger than the console, a move of a row by a column (or of the text
//   rows by a line, without a scroll region) also moves cells outside the console: they
//   are moved back at column 81 (row 26), with the pen reset, so they stay blank.
// - Glyphs go out as UTF-8, or, where the locale is not UTF-8, in the locale's own
//   character set as glyph_set.h says.
#pragma once

#include <string>
#include <vector>

#include "screen/console_cells.h"
#include "terminal/terminal_caps.h"

namespace pagorin {

// One whole console as the terminal should show it.
struct Frame {
  CellGrid cells{};
  int cursor_row = 1;     // 1 to 25
  int cursor_column = 1;  // 1 to 81; 81 while the console's cursor is pending past 80
  bool operator==(const Frame&) const = default;
};

// The terminal's own size, at least the console's. The console stands at its top left;
// the cells outside it stay as the clear left them.
struct ScreenSize {
  int columns = kScreenColumns;
  int rows = kScreenRows;
};

// Appends to `out` what turns a terminal showing `shown` into one showing `next`. With
// no shown frame (the first frame, after a resize or a continue, or after a notice) the
// screen is cleared and every cell is written. No cell outside the console changes.
void render_frame(const Frame* shown, const Frame& next, const TerminalCaps& caps, std::string& out,
                  const ScreenSize& size = ScreenSize{});

// What the program sends once it has the terminal, before the first frame: the
// capabilities' reset of what an earlier program may have left (scroll region, insert
// mode, autowrap off, origin mode, newline mode, a shifted or redefined character set,
// attributes, screen-wide reverse video: TerminalCaps::terminal_reset), then the keypad
// in its application mode, the cursor hidden and the screen cleared. It uses no
// alternate screen.
std::string opening_sequence(const TerminalCaps& caps);

// What gives the terminal back after `last` was shown: attributes, scroll region,
// keypad and cursor restored, the cursor at the start of the row below the console's
// cursor, or of its own row when it stands in column 1 (a new row below the console
// when that would be past the last row). Nothing clears or
// repaints, so the last frame stays on the terminal. With no frame shown but a notice of
// `notice_rows` rows, the cursor goes to a new row below the notice; with neither, it
// stays where it is.
std::string closing_sequence(const TerminalCaps& caps, const Frame* last, int notice_rows = 0);

// The notice for a terminal smaller than 80x25, `lines` from the top left, in the
// terminal's own colours. The next frame must then be rendered with no shown frame.
std::string render_notice(const std::vector<std::string>& lines, const TerminalCaps& caps);

}  // namespace pagorin
