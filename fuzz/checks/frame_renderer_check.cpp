// The frame renderer against the reference terminal: whatever frames and whatever
// terminal, of whatever size, the bytes it sends make the terminal show the console
// exactly at its top left, with the cursor where the console has it, every cell outside
// the console blank as the clear left it, and the screen never scrolls as a whole.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "checks/byte_source.h"
#include "checks/checks.h"
#include "reference/terminal_interpreter.h"
#include "screen/console_cells.h"
#include "screen/cp437.h"
#include "terminal/cell_style.h"
#include "terminal/frame_renderer.h"
#include "terminal/terminal_caps.h"

namespace pagorin::fuzz {
namespace {

using reference::Charset;
using reference::ScreenCell;
using reference::TerminalColour;
using reference::TerminalInterpreter;
using reference::TerminalKind;

constexpr int kTextTop = 2;  // rows 2 to 25 scroll; row 1 is the bar
constexpr int kPendingColumn = kScreenColumns + 1;
constexpr std::size_t kMostFrames = 8;
constexpr std::size_t kShownBytes = 3000;
// A notice is shown on a terminal smaller than the console, so it is small too.
constexpr int kNoticeRows = 10;
constexpr std::size_t kNoticeWidth = 40;
// The sizes of terminals larger than the console that the check draws.
constexpr int kMostColumns = 200;
constexpr int kMostRows = 60;

// The PC palette in the terminal's colour numbers (cell_style's), as 0xRRGGBB.
constexpr std::array<int, 16> kPalette = {
    0x000000, 0xaa0000, 0x00aa00, 0xaa5500, 0x0000aa, 0xaa00aa, 0x00aaaa, 0xaaaaaa,
    0x555555, 0xff5555, 0x55ff55, 0xffff55, 0x5555ff, 0xff55ff, 0x55ffff, 0xffffff};

// The VT100 line-drawing letters a description's acsc may name.
constexpr std::string_view kAcscLetters = "+,-.0`afghijklmnopqrstuvwxyz{|}~";

// --- Terminals --------------------------------------------------------------------

enum class Family : uint8_t {
  kXterm,       // scroll region, ind/ri, rmam/smam, am+xenl, 16 colours, civis
  kAnsi,        // no scroll region: dl1/il1; am without xenl; ich1; no civis
  kMinimal,     // no scrolling at all, no rmam, no insert; a cursor address of its own shape
  kEightBold,   // 8 colours, the bright ones as bold
  kMonochrome,  // attributes only
  kDirect,      // the PC palette as RGB
  kNotUtf8,     // another locale: ASCII or 8-bit, line drawing from the alternate set
  kCount,
};

const char* family_name(Family f) {
  static const char* const kNames[] = {"xterm-like", "ansi-like",     "minimal",  "8-colour bold",
                                       "monochrome", "direct-colour", "not UTF-8"};
  return kNames[static_cast<int>(f)];
}

struct Terminal {
  Family family;
  TerminalCaps caps;
  TerminalKind kind;
  ScreenSize size;
  bool rgb = false;  // colours go out as RGB values
  // Where the locale is not UTF-8: its byte for each glyph, as caps.glyphs was made from.
  LocaleBytes locale = ascii_bytes();
  bool swap = false;  // ...and shows the full block as a blank in swapped colours
  // What an earlier program left behind: bytes the terminal took before ours.
  std::string leftovers;
};

std::string sgr(const std::string& params) { return "\x1b[" + params + "m"; }

// The colour strings of a 16-colour description (SGR 30-37 and 90-97, 40-47 and
// 100-107), or of a 256-colour one (38;5;n and 48;5;n).
void sixteen_colours(TerminalCaps& caps, bool indexed) {
  caps.depth = ColourDepth::kSixteen;
  for (int t = 0; t < 16; ++t) {
    if (indexed) {
      caps.foreground[t] = sgr("38;5;" + std::to_string(t));
      caps.background[t] = sgr("48;5;" + std::to_string(t));
    } else {
      caps.foreground[t] = sgr(std::to_string(t < 8 ? 30 + t : 90 + t - 8));
      caps.background[t] = sgr(std::to_string(t < 8 ? 40 + t : 100 + t - 8));
    }
  }
}

// An 8-colour description whose bright foregrounds are bold.
void eight_colours(TerminalCaps& caps) {
  caps.depth = ColourDepth::kEightBold;
  caps.foreground = {};
  caps.background = {};
  for (int c = 0; c < 8; ++c) {
    caps.foreground[c] = sgr(std::to_string(30 + c));
    caps.background[c] = sgr(std::to_string(40 + c));
  }
}

void no_colours(TerminalCaps& caps) {
  caps.depth = ColourDepth::kMonochrome;
  caps.foreground = {};
  caps.background = {};
}

void rgb_colours(TerminalCaps& caps, bool colons) {
  caps.depth = ColourDepth::kSixteen;
  const char* const sep = colons ? ":" : ";";
  for (int t = 0; t < 16; ++t) {
    const int v = kPalette[t];
    const std::string rgb = std::to_string(v >> 16) + sep + std::to_string((v >> 8) & 255) + sep +
                            std::to_string(v & 255);
    const std::string space = colons ? "2::" : "2;";
    caps.foreground[t] = sgr(std::string("38") + sep + space + rgb);
    caps.background[t] = sgr(std::string("48") + sep + space + rgb);
  }
}

// What every family shares: an ECMA-48 terminal with the ordinary cursor moves, and
// nothing else.
TerminalCaps ecma48_terminal() {
  TerminalCaps caps;
  caps.cursor_address.prefix = "\x1b[";
  caps.cursor_address.separator = ";";
  caps.cursor_address.suffix = "H";
  caps.cursor_down = "\n";
  caps.cursor_left = "\b";
  caps.cursor_right_by = {.prefix = "\x1b[", .suffix = "C"};
  caps.clear_screen = "\x1b[H\x1b[2J";
  caps.attributes_off = "\x1b(B\x1b[m";
  caps.bold = sgr("1");
  caps.blink = sgr("5");
  caps.reverse = sgr("7");
  caps.joinable_sgr = true;
  caps.cup_starts_with_csi = true;
  caps.keypad_on = "\x1b[?1h\x1b=";
  caps.keypad_off = "\x1b[?1l\x1b>";
  return caps;
}

// The xterm-like description the other families start from: a scroll region with ind
// and ri, dl1 and il1, am and xenl, rmam and smam, inserts, 16 colours, civis.
TerminalCaps xterm_terminal() {
  TerminalCaps caps = ecma48_terminal();
  caps.scroll_region_text_rows = "\x1b[2;25r";
  caps.scroll_region_all = "\x1b[r";  // the whole terminal, whatever its size
  caps.scroll_forward = "\n";
  caps.scroll_reverse = "\x1bM";
  caps.delete_line = "\x1b[M";
  caps.insert_line = "\x1b[L";
  caps.auto_margins = true;
  caps.eat_newline_glitch = true;
  caps.autowrap_off = "\x1b[?7l";
  caps.autowrap_on = "\x1b[?7h";
  caps.insert_character = "\x1b[1@";
  caps.delete_character = "\x1b[P";
  caps.insert_mode_on = "\x1b[4h";
  caps.insert_mode_off = "\x1b[4l";
  caps.cursor_invisible = "\x1b[?25l";
  caps.cursor_normal = "\x1b[?12l\x1b[?25h";
  sixteen_colours(caps, false);
  return caps;
}

// The alternate set's letters: each the byte the terminal draws it with, or none.
void alternate_set(TerminalCaps& caps, ByteSource& in) {
  const uint8_t how = in.byte();
  if ((how & 1) != 0) {  // the VT100's way: G1 holds the line set, SO and SI switch to it
    caps.enable_alt_charset = "\x1b)0";
    caps.enter_alt_charset = "\x0e";
    caps.exit_alt_charset = "\x0f";
  } else {
    caps.enter_alt_charset = "\x1b(0";
    caps.exit_alt_charset = "\x1b(B";
  }
  // A description may leave letters out: with bit 4 of `how`, those whose place (of
  // every eight) is a set bit of `missing`.
  const uint8_t places = in.byte();
  const uint8_t missing = (how & 4) != 0 ? places : 0;
  const bool own_bytes = (how & 2) != 0;
  for (std::size_t i = 0; i < kAcscLetters.size(); ++i) {
    const char letter = kAcscLetters[i];
    if ((missing & (1 << (i % 8))) != 0) continue;
    // A description may draw a letter with another byte of its set.
    caps.alt_charset[letter] = own_bytes ? static_cast<char>('!' + in.byte() % 94) : letter;
  }
}

// Whether an 8-bit terminal shows this byte as a glyph: not C0, DEL or C1.
bool printable_byte(int byte) {
  return byte >= 0x20 && byte < 0x100 && byte != 0x7f && !(byte >= 0x80 && byte < 0xa0);
}

// The bytes of an ISO-8859-1 locale, as the C library's conversion gives them: each
// glyph of code page 437 whose code point is one of Latin-1's own characters.
LocaleBytes latin1_bytes() {
  LocaleBytes bytes;
  for (int b = 0; b < 256; ++b) {
    const char32_t glyph = cp437_glyph(static_cast<uint8_t>(b));
    bytes[b] = printable_byte(static_cast<int>(glyph)) ? static_cast<int16_t>(glyph) : int16_t{-1};
  }
  return bytes;
}

// Latin-1 with the lines, blocks and shades of KOI8-R at its own bytes 0x80 to 0x92:
// a locale that names glyphs with bytes that an 8-bit terminal takes as C1 controls.
LocaleBytes latin1_with_c1_glyphs() {
  LocaleBytes bytes = latin1_bytes();
  constexpr std::array<uint8_t, 19> kAtC1 = {196, 179, 218, 191, 192, 217, 195, 180, 194, 193,
                                             197, 223, 220, 219, 221, 222, 176, 177, 178};
  for (std::size_t i = 0; i < kAtC1.size(); ++i) bytes[kAtC1[i]] = static_cast<int16_t>(0x80 + i);
  return bytes;
}

// A locale that is not UTF-8, from one byte: its character set (bits 0 and 1: ASCII,
// Latin-1, Latin-1 that names glyphs at C1 bytes, Latin-1), no alternate set (bit 2), a full
// block shown as a blank in swapped colours (bit 3), and the colours (bits 4 and 5: 16,
// 8 with bold, none).
void other_locale(Terminal& t, ByteSource& in) {
  TerminalCaps& caps = t.caps;
  const uint8_t how = in.byte();
  caps.utf8 = false;
  switch (how & 3) {
    case 1:
    case 3:
      t.locale = latin1_bytes();
      break;
    case 2:
      t.locale = latin1_with_c1_glyphs();
      break;
    default:
      t.locale = ascii_bytes();
      break;
  }
  t.kind.charset = (how & 3) == 0 ? Charset::kAscii : Charset::kLatin1;
  if ((how & 4) == 0) alternate_set(caps, in);
  if ((how >> 4 & 3) == 1) eight_colours(caps);
  if ((how >> 4 & 3) == 2) no_colours(caps);
  // Every family has a reverse string, so every one may swap.
  t.swap = (how & 8) != 0;
  caps.glyphs = make_glyph_set(
      t.locale, caps.enter_alt_charset.empty() ? nullptr : &caps.alt_charset, t.swap);
}

// The terminal's size from one byte and, for each way it is larger than the console,
// one more: 80x25 a quarter of the time, else wider (81 to 200 columns), taller (26 to
// 60 rows) or both.
ScreenSize terminal_size(ByteSource& in) {
  const uint8_t how = in.byte();
  ScreenSize size;
  if ((how & 1) != 0) {
    size.columns = kScreenColumns + 1 + in.byte() % (kMostColumns - kScreenColumns);
  }
  if ((how & 2) != 0) size.rows = kScreenRows + 1 + in.byte() % (kMostRows - kScreenRows);
  return size;
}

// Capabilities a description may lack, in pairs that come and go together.
using CapsString = std::string TerminalCaps::*;
constexpr std::pair<CapsString, CapsString> kDroppable[] = {
    {&TerminalCaps::cursor_invisible, &TerminalCaps::cursor_normal},
    {&TerminalCaps::autowrap_off, &TerminalCaps::autowrap_on},
    {&TerminalCaps::insert_character, &TerminalCaps::insert_character},
    {&TerminalCaps::insert_mode_on, &TerminalCaps::insert_mode_off},
    {&TerminalCaps::scroll_region_text_rows, &TerminalCaps::scroll_region_all},
    {&TerminalCaps::delete_line, &TerminalCaps::insert_line},
};

// The fuzzer's first bytes: the family, then capabilities taken away or changed.
Terminal choose_terminal(ByteSource& in) {
  Terminal t;
  t.family = static_cast<Family>(in.byte() % static_cast<int>(Family::kCount));
  TerminalCaps& caps = t.caps;
  caps = t.family == Family::kAnsi || t.family == Family::kMinimal ? ecma48_terminal()
                                                                   : xterm_terminal();
  switch (t.family) {
    case Family::kXterm:
      break;
    case Family::kAnsi:
      caps.scroll_forward = "\n";  // with no region they would scroll the whole screen
      caps.scroll_reverse = "\x1bM";
      caps.delete_line = "\x1b[M";
      caps.insert_line = "\x1b[L";
      caps.auto_margins = true;
      caps.insert_character = "\x1b[@";
      caps.delete_character = "\x1b[1P";
      caps.attributes_off = "\x1b[0;10m";
      caps.joinable_sgr = false;
      sixteen_colours(caps, false);
      break;
    case Family::kMinimal:
      // Its cursor address has a shape of its own (three digits each), kept as a table.
      for (int r = 0; r < kScreenRows; ++r) {
        for (int c = 0; c < kScreenColumns; ++c) {
          char text[16];
          std::snprintf(text, sizeof text, "\x1b[%03d;%03dH", r + 1, c + 1);
          caps.cursor_address.table.push_back(text);
        }
      }
      caps.cursor_down = "\x1b[B";
      caps.cursor_right_by = {};
      caps.clear_screen = "\x1b[H\x1b[J";
      caps.attributes_off = "\x1b[m";
      caps.auto_margins = true;
      caps.joinable_sgr = false;
      sixteen_colours(caps, false);
      break;
    case Family::kEightBold:
      eight_colours(caps);
      break;
    case Family::kMonochrome:
      no_colours(caps);
      break;
    case Family::kDirect:
      rgb_colours(caps, (in.byte() & 1) != 0);
      t.rgb = true;
      break;
    case Family::kNotUtf8:
      other_locale(t, in);
      break;
    case Family::kCount:
      break;
  }

  // Within the family: each bit takes a capability away or changes its form.
  const uint8_t drop = in.byte();
  for (std::size_t i = 0; i < std::size(kDroppable); ++i) {
    if ((drop & (1 << i)) != 0) {
      (caps.*kDroppable[i].first).clear();
      (caps.*kDroppable[i].second).clear();
    }
  }
  if ((drop & 0x40) != 0) caps.eat_newline_glitch = !caps.eat_newline_glitch;
  if ((drop & 0x80) != 0) caps.auto_margins = !caps.auto_margins;
  const uint8_t change = in.byte();
  if ((change & 0x01) != 0) caps.joinable_sgr = !caps.joinable_sgr;
  if ((change & 0x02) != 0) caps.cursor_down = caps.cursor_down == "\n" ? "\x1b[B" : "\n";
  if ((change & 0x04) != 0) caps.cursor_left = "\x1b[D";
  if ((change & 0x08) != 0) caps.cursor_right_by = {};
  if ((change & 0x10) != 0) caps.scroll_forward = "\033D";
  if ((change & 0x20) != 0 && caps.depth == ColourDepth::kSixteen && !t.rgb) {
    sixteen_colours(caps, true);
  }
  if ((change & 0x40) != 0) caps.clear_screen = "\x1b[2J\x1b[H";
  if ((change & 0x80) != 0) caps.attributes_off = "\x1b[0m";
  const uint8_t lacks = in.byte();
  if ((lacks & 0x01) != 0) caps.cursor_down.clear();
  if ((lacks & 0x02) != 0) caps.cursor_left.clear();
  if ((lacks & 0x04) != 0) {
    caps.scroll_forward.clear();
    caps.scroll_reverse.clear();
  }
  if ((lacks & 0x08) != 0) caps.clear_screen.clear();
  if ((lacks & 0x20) != 0) caps.delete_character.clear();
  // A description whose cup is not ESC [ ...: no private modes, no SI and SO.
  if ((lacks & 0x10) != 0) caps.cup_starts_with_csi = false;
  if (!caps.auto_margins) caps.eat_newline_glitch = false;
  caps.terminal_reset = terminal_reset_of(caps);

  t.kind.auto_margins = caps.auto_margins;
  t.kind.eat_newline_glitch = caps.eat_newline_glitch;

  // What an earlier program may have left, as far as the description can undo it.
  const uint8_t left = in.byte();
  std::string& l = t.leftovers;
  l = "\x1b[9;9Hleft over";
  if ((left & 0x01) != 0 && !caps.scroll_region_all.empty()) l += "\x1b[5;20r";
  if ((left & 0x02) != 0 && !caps.insert_mode_off.empty()) l += "\x1b[4h";
  if ((left & 0x04) != 0 && !caps.autowrap_on.empty()) l += "\x1b[?7l";
  if ((left & 0x08) != 0) l += sgr("1;5;7;31;42");
  if (caps.cup_starts_with_csi) {
    if ((left & 0x10) != 0) l += "\x1b[?6h\x1b[20h";
    if ((left & 0x20) != 0) l += "\x1b(0";
    if ((left & 0x40) != 0) l += "\x1b)0\x0e";
    if ((left & 0x80) != 0) l += "\x1b[?5h";
  }
  t.size = terminal_size(in);
  t.kind.rows = t.size.rows;
  t.kind.columns = t.size.columns;
  return t;
}

// Whether the console's bottom right cell can be written without scrolling: it is not
// the terminal's own last cell, or the description has no automatic margins, or a wrap
// that waits for the next glyph (xenl), or autowrap turned off around it, or an insert
// to push it there.
bool bottom_right_required(const Terminal& t) {
  const TerminalCaps& caps = t.caps;
  if (t.size.columns > kScreenColumns || t.size.rows > kScreenRows) return true;
  return !caps.auto_margins || caps.eat_newline_glitch || !caps.autowrap_off.empty() ||
         !caps.insert_character.empty() ||
         (!caps.insert_mode_on.empty() && !caps.insert_mode_off.empty());
}

// --- Frames -----------------------------------------------------------------------

Cell colour_cell(uint8_t byte, ByteSource& in) {
  const uint8_t fg = in.byte() % 32;
  const uint8_t bg = in.byte() % 16;
  return {byte, fg, bg};
}

int row_from(ByteSource& in) { return in.byte() % kScreenRows; }
int column_from(ByteSource& in) { return in.byte() % kScreenColumns; }

// A text in one colour from (row, column) on, as far as the row goes.
void put_text(CellRow& row, int column, ByteSource& in) {
  const Cell colours = colour_cell(' ', in);
  for (char c : in.text(kScreenColumns)) {
    if (column >= kScreenColumns) break;
    row[column++] = {static_cast<uint8_t>(c), colours.fg, colours.bg};
  }
}

// A row of the console: blank in a colour, then a text on it.
CellRow new_row(ByteSource& in) {
  CellRow row;
  row.fill(colour_cell(' ', in));
  put_text(row, column_from(in), in);
  return row;
}

// A frame in the PC's line drawing, blank inside, as the help box is drawn.
void draw_box(CellGrid& cells, ByteSource& in) {
  const int top = row_from(in);
  const int left = column_from(in);
  const int bottom = std::min(kScreenRows - 1, top + 1 + in.byte() % kScreenRows);
  const int right = std::min(kScreenColumns - 1, left + 1 + in.byte() % kScreenColumns);
  const Cell colours = colour_cell(' ', in);
  for (int r = top; r <= bottom; ++r) {
    for (int c = left; c <= right; ++c) {
      uint8_t b = ' ';
      if (r == top || r == bottom) b = static_cast<uint8_t>(glyph::kHorizontal);
      if (c == left || c == right) b = static_cast<uint8_t>(glyph::kVertical);
      if (r == top && c == left) b = static_cast<uint8_t>(glyph::kTopLeft);
      if (r == top && c == right) b = static_cast<uint8_t>(glyph::kTopRight);
      if (r == bottom && c == left) b = static_cast<uint8_t>(glyph::kBottomLeft);
      if (r == bottom && c == right) b = static_cast<uint8_t>(glyph::kBottomRight);
      cells[r][c] = {b, colours.fg, colours.bg};
    }
  }
}

void change_cells(CellGrid& cells, ByteSource& in) {
  const int n = 1 + in.byte() % 8;
  for (int i = 0; i < n; ++i) {
    const int r = row_from(in);
    const int c = column_from(in);
    cells[r][c] = colour_cell(in.byte(), in);
  }
}

// The text rows moved sideways by a column, as Left and Right move them: left (by 1)
// with a new column 80, or right (by -1) with a new column 1, its glyphs from the bytes.
void shift_text_rows(CellGrid& cells, int by, ByteSource& in) {
  const Cell colours = colour_cell(' ', in);
  for (int r = kTextTop - 1; r < kScreenRows; ++r) {
    CellRow& row = cells[r];
    if (by > 0) {
      std::move(row.begin() + 1, row.end(), row.begin());
      row[kScreenColumns - 1] = {in.byte(), colours.fg, colours.bg};
    } else {
      std::move_backward(row.begin(), row.end() - 1, row.end());
      row[0] = {in.byte(), colours.fg, colours.bg};
    }
  }
}

void place_cursor(Frame& frame, ByteSource& in) {
  frame.cursor_row = 1 + row_from(in);
  frame.cursor_column = 1 + in.byte() % kPendingColumn;
}

// A whole console from the bytes: the bar and the text rows each in their colours,
// then runs of text, cells of any byte and colour, and boxes.
Frame new_frame(ByteSource& in) {
  Frame frame;
  frame.cells[0].fill(colour_cell(static_cast<uint8_t>(glyph::kFullBlock), in));
  const Cell text = colour_cell(' ', in);
  for (int r = 1; r < kScreenRows; ++r) frame.cells[r].fill(text);
  const int pieces = in.byte() % 16;
  for (int i = 0; i < pieces; ++i) {
    switch (in.byte() % 4) {
      case 0: {
        const int row = row_from(in);
        put_text(frame.cells[row], column_from(in), in);
        break;
      }
      case 1: {  // a row of cells of their own, a byte for each
        CellRow& row = frame.cells[row_from(in)];
        for (Cell& cell : row) {
          const uint8_t b = in.byte();
          const uint8_t colours = in.byte();
          cell = {b, static_cast<uint8_t>(colours & 31), static_cast<uint8_t>(colours >> 4)};
        }
        break;
      }
      case 2:
        draw_box(frame.cells, in);
        break;
      default:
        change_cells(frame.cells, in);
        break;
    }
  }
  place_cursor(frame, in);
  return frame;
}

// The next frame, mostly as the viewer makes one from the last: the text rows moved by
// a line with a new one coming in, a few cells or a row changed, a box drawn over it.
// `how` picks the change (its low four bits, and the sideways moves of bits 6 and 7).
Frame next_frame(const Frame& shown, uint8_t how, ByteSource& in) {
  Frame next = shown;
  CellGrid& cells = next.cells;
  switch (how % 8) {
    case 0:  // the text rows up a line
    case 1:  // ... and the bar's read-out changed with them
      std::move(cells.begin() + kTextTop, cells.end(), cells.begin() + kTextTop - 1);
      cells[kScreenRows - 1] = new_row(in);
      if (how % 8 == 1) put_text(cells[0], column_from(in), in);
      break;
    case 2:  // the text rows down a line
      std::move_backward(cells.begin() + kTextTop - 1, cells.end() - 1, cells.end());
      cells[kTextTop - 1] = new_row(in);
      break;
    case 3:
      change_cells(cells, in);
      break;
    case 4: {
      const int row = row_from(in);
      cells[row] = new_row(in);
      break;
    }
    case 5:
      draw_box(cells, in);
      break;
    case 6:
      next = new_frame(in);
      break;
    default:
      break;  // the same frame again
  }
  if ((how & 0x08) != 0) change_cells(cells, in);
  if ((how & 0x40) != 0) shift_text_rows(cells, 1, in);   // Right
  if ((how & 0x80) != 0) shift_text_rows(cells, -1, in);  // Left
  place_cursor(next, in);
  return next;
}

// --- What the terminal must show ---------------------------------------------------

TerminalColour terminal_colour(int number, bool rgb) {
  if (number < 0) return {};
  if (rgb) return {TerminalColour::kRgb, kPalette[number]};
  return {TerminalColour::kIndexed, number};
}

ScreenCell expected_cell(const Cell& cell, const Terminal& t) {
  const CellStyle style = cell_style(cell, t.caps.depth);
  ScreenCell shown;
  shown.fg = terminal_colour(style.fg, t.rgb);
  shown.bg = terminal_colour(style.bg, t.rgb);
  shown.bold = style.bold;
  shown.blink = style.blink;
  shown.reverse = style.reverse;
  if (t.caps.utf8) {
    shown.glyph = cp437_glyph(cell.byte);
    return shown;
  }
  // The locale's own byte, which the 8-bit terminal shows as that Latin-1 character.
  if (const int own = t.locale[cell.byte]; printable_byte(own)) {
    shown.glyph = static_cast<char32_t>(own);
    return shown;
  }
  if (cell.byte == static_cast<uint8_t>(glyph::kFullBlock) && t.swap) {
    // A blank in the cell's colours swapped: on a 16-colour terminal by its colours, the
    // foreground (bright or not, never blinking) as the background; elsewhere reversed.
    shown.glyph = U' ';
    if (t.caps.depth == ColourDepth::kSixteen) {
      const CellStyle plain =
          cell_style(Cell{cell.byte, static_cast<uint8_t>(cell.fg % 16), cell.bg}, t.caps.depth);
      shown.fg = terminal_colour(plain.bg, t.rgb);
      shown.bg = terminal_colour(plain.fg, t.rgb);
      shown.bold = shown.blink = shown.reverse = false;
    } else {
      shown.reverse = !shown.reverse;
    }
    return shown;
  }
  const char letter = cp437_line_drawing(cell.byte);
  const char drawn = letter == 0 ? 0 : t.caps.alt_charset[static_cast<unsigned char>(letter)];
  if (drawn != 0 && !t.caps.enter_alt_charset.empty()) {
    shown.glyph = static_cast<unsigned char>(drawn);
    shown.alternate = true;
  } else {
    shown.glyph = static_cast<unsigned char>(cp437_ascii_stand_in(cell.byte));
  }
  return shown;
}

std::string colour_text(const TerminalColour& c) {
  if (c.kind == TerminalColour::kDefault) return "default";
  if (c.kind == TerminalColour::kIndexed) return std::to_string(c.value);
  char text[16];
  std::snprintf(text, sizeof text, "#%06x", c.value);
  return text;
}

std::string cell_text(const ScreenCell& c) {
  std::string text = c.alternate ? "line-drawing letter " : "U+";
  char number[16];
  std::snprintf(number, sizeof number, c.alternate ? "'%c'" : "%04X",
                static_cast<unsigned>(c.glyph));
  text += number;
  text += " in " + colour_text(c.fg) + "/" + colour_text(c.bg);
  if (c.bold) text += " bold";
  if (c.blink) text += " blink";
  if (c.reverse) text += " reverse";
  return text;
}

// The bytes as C would write them, cut at kShownBytes.
std::string escaped(std::string_view bytes) {
  std::string text;
  for (char ch : bytes.substr(0, kShownBytes)) {
    const auto b = static_cast<unsigned char>(ch);
    if (b == 0x1b) {
      text += "\\e";
    } else if (b >= 0x20 && b < 0x7f && b != '\\') {
      text += ch;
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02x", b);
      text += hex;
    }
  }
  if (bytes.size() > kShownBytes) text += "...";
  return text;
}

std::string position(int row, int column) {
  return "row " + std::to_string(row) + " column " + std::to_string(column);
}

// The first cell outside the console (right of column 80, below row 25) that is not a
// blank in the terminal's default colours without attributes, as the clear left it.
std::string outside_the_console(const TerminalInterpreter& term) {
  for (int r = 1; r <= term.rows(); ++r) {
    for (int c = r > kScreenRows ? 1 : kScreenColumns + 1; c <= term.columns(); ++c) {
      if (!(term.cell(r, c) == ScreenCell{})) {
        return position(r, c) + ", outside the console, shows " + cell_text(term.cell(r, c)) +
               ", expected a blank in default colours";
      }
    }
  }
  return {};
}

// The first way the terminal differs from what `frame` must leave on it; row 1 has
// moved `moves_before` times before the frame (by a closing sequence).
std::string compare(const TerminalInterpreter& term, int moves_before, const Frame& frame,
                    const Terminal& t) {
  if (!term.error().empty()) return term.error();
  if (term.top_row_moves() != moves_before) {
    return "row 1 moved " + std::to_string(term.top_row_moves() - moves_before) +
           " times: the screen scrolled";
  }
  const bool bottom_right = bottom_right_required(t);
  for (int r = 1; r <= kScreenRows; ++r) {
    for (int c = 1; c <= kScreenColumns; ++c) {
      if (r == kScreenRows && c == kScreenColumns && !bottom_right) continue;
      const ScreenCell want = expected_cell(frame.cells[r - 1][c - 1], t);
      const ScreenCell& got = term.cell(r, c);
      if (!(got == want)) {
        return position(r, c) + " shows " + cell_text(got) + ", expected " + cell_text(want);
      }
    }
  }
  if (std::string outside = outside_the_console(term); !outside.empty()) return outside;
  const bool hidden = !t.caps.cursor_invisible.empty();
  const int row = hidden ? frame.cursor_row : kScreenRows;
  const int column = hidden ? std::min(frame.cursor_column, kScreenColumns) : kScreenColumns;
  if (term.cursor_row() != row || term.cursor_column() != column) {
    return "the cursor is at " + position(term.cursor_row(), term.cursor_column()) + ", expected " +
           position(row, column);
  }
  if (hidden && term.cursor_visible()) return "the cursor shows";
  const int region_top = t.caps.scroll_region_text_rows.empty() ? 1 : kTextTop;
  const int region_bottom = t.caps.scroll_region_text_rows.empty() ? t.size.rows : kScreenRows;
  if (term.region_top() != region_top || term.region_bottom() != region_bottom) {
    return "the scroll region is rows " + std::to_string(term.region_top()) + " to " +
           std::to_string(term.region_bottom()) + ", expected " + std::to_string(region_top) +
           " to " + std::to_string(region_bottom);
  }
  if (term.insert_mode()) return "insert mode is left on";
  if (term.newline_mode()) return "newline mode is left on";
  if (term.origin_mode()) return "origin mode is left on";
  if (term.screen_reversed()) return "the whole screen is left reversed";
  if (term.alternate_set_in_use()) return "the alternate character set is left on";
  return {};
}

// After the closing sequence the cursor is at the start of a row that holds nothing the
// console wrote: the console cursor's own row when it is in column 1, else the row below
// (a new one when that is past the last row); the terminal is back in its ordinary modes.
std::string compare_closed(const TerminalInterpreter& term, const Frame& last, const Terminal& t) {
  if (!term.error().empty()) return term.error();
  const int row = std::min(last.cursor_row + (last.cursor_column != 1 ? 1 : 0), t.size.rows);
  if (term.cursor_row() != row || term.cursor_column() != 1) {
    return "the cursor is at " + position(term.cursor_row(), term.cursor_column()) + ", expected " +
           position(row, 1);
  }
  if (!(term.pen() == ScreenCell{})) return "attributes are left on: " + cell_text(term.pen());
  if (std::string outside = outside_the_console(term); !outside.empty()) return outside;
  if (term.region_top() != 1 || term.region_bottom() != t.size.rows) {
    return "the scroll region is left at rows " + std::to_string(term.region_top()) + " to " +
           std::to_string(term.region_bottom());
  }
  if (!t.caps.cursor_normal.empty() && !term.cursor_visible()) return "the cursor stays hidden";
  if (term.insert_mode()) return "insert mode is left on";
  if (term.alternate_set_in_use()) return "the alternate character set is left on";
  return {};
}

}  // namespace

std::string check_frame_renderer(std::string_view input) {
  ByteSource in(input);
  const Terminal t = choose_terminal(in);
  const std::string where = std::string(family_name(t.family)) + " terminal " +
                            std::to_string(t.size.columns) + "x" + std::to_string(t.size.rows) +
                            ", ";
  TerminalInterpreter term(t.kind);
  term.feed(t.leftovers);
  if (!term.error().empty()) return where + "left over: " + term.error();

  const std::string opening = opening_sequence(t.caps);
  term.feed(opening);
  if (!term.error().empty()) {
    return where + "opening sequence: " + term.error() + "; it was \"" + escaped(opening) + "\"";
  }
  // The first frame on a terminal of unknown content, then each next one: over the
  // last, or from nothing again as after a resize, a notice, or a suspend and resume.
  Frame shown = new_frame(in);
  std::string before;
  std::string bytes;
  render_frame(nullptr, shown, t.caps, bytes, t.size);
  for (std::size_t n = 1;; ++n) {
    term.feed(before);
    const int moves_before = term.top_row_moves();
    term.feed(bytes);
    const std::string failure = compare(term, moves_before, shown, t);
    if (!failure.empty()) {
      return where + "frame " + std::to_string(n) + ": " + failure + "; the renderer sent \"" +
             escaped(before) + "\" then \"" + escaped(bytes) + "\"";
    }
    if (in.empty() || n == kMostFrames) break;
    const uint8_t how = in.byte();
    const Frame next = next_frame(shown, how, in);
    before.clear();
    bytes.clear();
    switch (how >> 4 & 3) {
      case 0:
        render_frame(&shown, next, t.caps, bytes, t.size);
        break;
      case 1:  // a resize
        render_frame(nullptr, next, t.caps, bytes, t.size);
        break;
      case 2: {  // a notice while the terminal was too small
        std::vector<std::string> lines(1 + in.byte() % kNoticeRows);
        for (std::string& line : lines) line = in.text(kNoticeWidth);
        before = render_notice(lines, t.caps);
        render_frame(nullptr, next, t.caps, bytes, t.size);
        break;
      }
      default:  // suspended and resumed
        before = closing_sequence(t.caps, &shown) + opening_sequence(t.caps);
        render_frame(nullptr, next, t.caps, bytes, t.size);
        break;
    }
    shown = next;
  }
  const std::string closing = closing_sequence(t.caps, &shown);
  term.feed(closing);
  const std::string failure = compare_closed(term, shown, t);
  if (!failure.empty()) {
    return where + "closing sequence: " + failure + "; it was \"" + escaped(closing) + "\"";
  }
  return {};
}

}  // namespace pagorin::fuzz
