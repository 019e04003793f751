// What a terminal can do, read once from its terminfo description into plain data.
//
// read_terminal_caps takes the strings and flags the console needs from a description
// (terminfo_description.h), expands every string that takes parameters for the values
// the renderer uses (the 16 colours, the scroll region of the text rows, the cursor
// address), and strips the padding: a pure function of the description, which a test
// fills by hand. Its other form opens the real description of a terminal type, and lets
// it go again once read. Nothing is written to disk and no environment variable is
// changed. Everything else in the terminal layer works from a TerminalCaps, which a
// test also fills by hand.
//
// Colours follow cell_style.h's policy; here the description's strings for them are
// read: setaf/setab (or the older setf/setb, which number red and blue the other way
// round) expanded for the 16 colours, SGR 90-97/100-107 for an 8-colour description
// whose strings are the standard ones, and the PC palette's RGB values for a
// direct-colour one.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "screen/console_cells.h"
#include "terminal/cell_style.h"
#include "terminal/glyph_set.h"
#include "terminal/terminfo_description.h"

namespace pagorin {

// How a description moves the cursor to a row and column (both counted from 0).
// Nearly every description spells it as text around two decimal numbers (ESC [ r ; c H):
// that shape is kept as its pieces. Any other shape is kept as the whole table of
// positions of the 80x25 console, expanded once.
struct CursorAddress {
  std::string prefix, separator, suffix;
  int row_base = 1;     // added to the row, counted from 0
  int column_base = 1;  // added to the column, counted from 0
  bool column_first = false;
  // Row-major, kScreenRows * kScreenColumns entries; empty when the pieces above serve.
  std::vector<std::string> table;

  // Appends the sequence for (row, column), counted from 0, to out.
  void append(std::string& out, int row, int column) const;
  // How many bytes that sequence has.
  std::size_t length(int row, int column) const;
};

// A sequence that takes one count (cursor right by n: ESC [ n C), kept as the text
// around the count. Empty when the description has none of that shape.
struct CountedSequence {
  std::string prefix, suffix;
  bool empty() const { return prefix.empty() && suffix.empty(); }
  void append(std::string& out, int count) const;
};

struct TerminalCaps {
  // --- Cursor movement -------------------------------------------------------------
  CursorAddress cursor_address;        // cup (a description without one is refused)
  std::string carriage_return = "\r";  // cr
  std::string cursor_down;             // cud1: one row down, no scrolling above the bottom
  std::string cursor_left;             // cub1
  CountedSequence cursor_right_by;     // cuf
  std::string cursor_invisible;        // civis; empty: the cursor is parked bottom right
  std::string cursor_normal;           // cnorm

  // --- The screen ------------------------------------------------------------------
  std::string clear_screen;  // clear: blanks the screen and homes the cursor
  // csr expanded for the text rows (2 to 25), and the region put back to the whole
  // terminal: whatever its size as ESC [ r where cup starts with CSI, else csr for the
  // rows the description names. Empty without csr.
  std::string scroll_region_text_rows;
  std::string scroll_region_all;
  std::string scroll_forward;  // ind: at the region's bottom row, scrolls it up a line
  std::string scroll_reverse;  // ri: at the region's top row, scrolls it down a line
  std::string delete_line;     // dl1
  std::string insert_line;     // il1
  // A row's cells moved left (Right) or right (Left) by one: dch1 and ich1 (or dch and
  // ich expanded for 1) at its first column; the cell that comes in is then written.
  std::string delete_character;

  // --- The right edge --------------------------------------------------------------
  bool auto_margins = false;        // am: a glyph in the last column wraps
  bool eat_newline_glitch = false;  // xenl: ...only with the next glyph (pending wrap)
  std::string autowrap_off;         // rmam
  std::string autowrap_on;          // smam
  std::string insert_character;     // ich1, or ich expanded for 1 (also for a row's move)
  std::string insert_mode_on;       // smir
  std::string insert_mode_off;      // rmir

  // --- Attributes and colours ------------------------------------------------------
  ColourDepth depth = ColourDepth::kMonochrome;
  std::string attributes_off;  // sgr0
  std::string bold, blink;
  std::string reverse;  // rev, or standout (smso) where the description has no rev
  // The strings for terminal colours 0 to 15 (cell_style's numbers): setaf/setab
  // expanded, SGR 90-97/100-107 for a widened description, or the PC palette's RGB
  // values on a direct-colour one (black too, where its setaf would take small values
  // for palette colours). Backgrounds 8 to 15 serve only a blank in swapped colours.
  std::array<std::string, 16> foreground{};
  std::array<std::string, 16> background{};
  // Every attribute and colour string above is ESC [ params m, so that several of them
  // can go out as one sequence with their parameters joined by ';'.
  bool joinable_sgr = false;
  // The reset of the attributes as such a sequence (SGR 0): its parameters start a
  // joined sequence that resets first. (sgr0 itself may also reset the character set.)
  std::string joined_attributes_off = "\x1b[0m";

  // --- Glyphs ----------------------------------------------------------------------
  bool utf8 = true;  // cells go out as UTF-8 glyphs; otherwise as `glyphs` says
  // Where the locale is not UTF-8: how each glyph goes out in the locale's character set.
  GlyphSet glyphs = make_glyph_set(ascii_bytes(), nullptr, false);
  std::string enter_alt_charset;   // smacs
  std::string exit_alt_charset;    // rmacs
  std::string enable_alt_charset;  // enacs
  // acsc: for each VT100 line-drawing letter ('q' horizontal, 'x' vertical, ...), the
  // byte the terminal draws it with while the alternate set is on; 0 where it has none.
  std::array<char, 128> alt_charset{};
  // Its cup begins with ESC [ (CSI): the terminal is taken to follow ECMA-48, with the
  // private DEC modes and SI/SO, so the reset below may put back origin mode,
  // screen-wide reverse video and the shifted character set, which terminfo has no
  // names for.
  bool cup_starts_with_csi = false;

  // --- The reset of the opening ----------------------------------------------------
  // What undoes the state an earlier program may have left: screen-wide reverse
  // video, origin mode, newline mode and the character sets (from ECMA-48, where the
  // cup begins with CSI), attributes, the alternate set, insert mode, autowrap and the
  // scroll region; the description's strings where it has them, else ECMA-48's. Built
  // from the fields above by terminal_reset_of.
  std::string terminal_reset;

  // --- Keys and the rest -----------------------------------------------------------
  std::string keypad_on;   // smkx
  std::string keypad_off;  // rmkx
  std::string bell = "\a";
  // The description's own strings for keys (kf1, kcud1, ...), each with the console's
  // key it stands for, for the key decoder.
  std::vector<std::pair<std::string, Key>> key_strings;
};

// The capabilities a description gives, or nothing when it cannot place the cursor (it
// has no cup). Where `utf8` is false, the glyphs are those of the locale's character set
// (glyph_set.h).
std::optional<TerminalCaps> read_terminal_caps(const TerminalDescription& description, bool utf8);

// Reads the description of `term` for the terminal on `fd`, as above. Returns the caps, or
// nothing with `failure` set to the one line that says why the terminal cannot be used
// (a type that is not known, a hard-copy terminal, no database, too few files, or a
// description that cannot place the cursor).
std::optional<TerminalCaps> read_terminal_caps(const std::string& term, int fd, bool utf8,
                                               std::string& failure);

// The reset of the opening for these capabilities (TerminalCaps::terminal_reset).
std::string terminal_reset_of(const TerminalCaps& caps);

// A capability string with its padding ($<5>, $<2*/>) taken out.
std::string strip_padding(std::string_view s);

// Whether an 8-colour description sets its colours with the standard SGR sequences
// (ESC [ 3 n m and ESC [ 4 n m): every terminal that takes those takes the bright
// ones, SGR 90-97 and 100-107, as well.
bool sets_standard_sgr_colours(std::string_view setaf, std::string_view setab);

}  // namespace pagorin
