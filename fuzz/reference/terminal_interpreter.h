// A small reference terminal: what a terminal of a given size (80x25 unless told) shows
// after a stream of bytes, for the sequences a renderer may send, written from ECMA-48 and the DEC
// private modes xterm documents. It shares nothing with the renderer, so the two can be compared.
//
// It is strict on purpose. Everything it does not know, every byte of C0 that is not CR,
// LF, BS, BEL, SI or SO, every byte 0x80 to 0x9F of an 8-bit terminal (C1 controls
// there) and every byte from 0x80 up of an ASCII one, is an error: a renderer must never let a
// file's bytes reach the terminal as controls. Where real terminals disagree it is an error too,
// because a renderer cannot count on either answer:
// - a relative move (BS, LF, cursor up/down/left/right, IND, RI), or an insert or a
//   delete of characters, while the wrap is pending after the last column (xenl
//   terminals differ there: some ignore the next newline, some put the cursor in column
//   79 or 80);
// - a relative move that would pass the screen's or the scroll region's edge, where
//   terminals stop (a renderer whose idea of the cursor is right never asks for it);
// - anything that depends on the cursor's column after IL or DL (some terminals move it
//   to column 1, others leave it) until a CR or a cursor address sets it again.
// After the first error the interpreter takes no more bytes.
//
// Rows and columns are counted from 1.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace pagorin::reference {

// A colour as the terminal was told it: its default, an index (0 to 255), or an RGB
// value (0xRRGGBB).
struct TerminalColour {
  enum Kind : uint8_t { kDefault, kIndexed, kRgb };
  Kind kind = kDefault;
  int value = 0;
  bool operator==(const TerminalColour&) const = default;
};

// What one cell shows.
struct ScreenCell {
  // The code point, or, when `alternate`, the byte that was sent while the alternate
  // (DEC line-drawing) character set was in use.
  char32_t glyph = U' ';
  bool alternate = false;
  TerminalColour fg, bg;
  bool bold = false;
  bool blink = false;
  bool reverse = false;
  bool operator==(const ScreenCell&) const = default;
};

// The bytes a terminal takes as its glyphs.
enum class Charset : uint8_t {
  kUtf8,    // UTF-8 text
  kLatin1,  // one byte a glyph, ISO 8859-1; 0x80 to 0x9F are C1 controls
  kAscii,   // 0x20 to 0x7E only
};

// What kind of terminal it is.
struct TerminalKind {
  bool auto_margins = true;        // am: a glyph in the last column wraps, while DECAWM is on
  bool eat_newline_glitch = true;  // xenl: ...only when the next glyph comes (pending wrap)
  Charset charset = Charset::kUtf8;
  int rows = 25;
  int columns = 80;
};

class TerminalInterpreter {
 public:
  explicit TerminalInterpreter(TerminalKind kind);

  // Takes the next bytes; a sequence may be cut between two calls.
  void feed(std::string_view bytes);

  // The first error, with the offset of its byte in everything fed; empty while none.
  const std::string& error() const { return error_; }

  int rows() const { return kind_.rows; }
  int columns() const { return kind_.columns; }
  const ScreenCell& cell(int row, int column) const {
    return cells_[static_cast<std::size_t>(row - 1)][static_cast<std::size_t>(column - 1)];
  }
  int cursor_row() const { return row_; }
  int cursor_column() const { return column_; }
  bool wrap_pending() const { return wrap_pending_; }
  bool cursor_visible() const { return cursor_visible_; }
  int region_top() const { return region_top_; }
  int region_bottom() const { return region_bottom_; }
  bool autowrap() const { return autowrap_; }
  bool insert_mode() const { return insert_mode_; }
  // LNM: a line feed returns to column 1 as well.
  bool newline_mode() const { return newline_mode_; }
  bool origin_mode() const { return origin_mode_; }
  bool screen_reversed() const { return screen_reversed_; }
  // Whether printable ASCII now shows as line drawing (the set in use, G0 or G1 after
  // SI/SO, is the DEC special graphics set).
  bool alternate_set_in_use() const;
  // The attributes and colours the next glyph gets.
  const ScreenCell& pen() const { return pen_; }
  // How often row 1 moved: a scroll of a region that starts at row 1, or a line
  // inserted or deleted at row 1.
  int top_row_moves() const { return top_row_moves_; }
  int bells() const { return bells_; }

 private:
  enum class State : uint8_t { kGround, kEscape, kDesignate, kCsi, kUtf8 };
  // A control sequence's parameters: groups cut by ';', each made of sub-parameters cut
  // by ':'; -1 where a number was left out.
  using Parameters = std::vector<std::vector<int>>;

  void take(unsigned char b);
  void control(unsigned char b);
  void escape(unsigned char b);
  void designate(unsigned char b);
  void control_sequence(unsigned char final_byte);
  void fail(const std::string& what);

  void print(char32_t glyph, bool alternate);
  void move_relative(int rows, int columns, const char* name);
  void index_down();
  void index_up();
  void carriage_return();
  void cursor_address(int row, int column);
  void set_region(int top, int bottom);
  void insert_or_delete_lines(int count, bool insert);
  void insert_blanks(int count);
  void delete_characters(int count);
  void erase(bool whole_screen, int how);
  void select_graphic_rendition(const Parameters& p);
  bool take_colour(const Parameters& p, std::size_t& i, TerminalColour& colour);
  void set_ansi_mode(int mode, bool on);
  void set_dec_mode(int mode, bool on);

  void scroll_up(int top, int bottom);
  void scroll_down(int top, int bottom);
  void blank_cells(int row, int from, int to);
  ScreenCell blank() const;
  bool in_region() const { return row_ >= region_top_ && row_ <= region_bottom_; }
  // False, with an error, while a wrap is pending (terminals differ on what `what` does).
  bool no_wrap_pending(const char* what);
  // False, with an error, unless the cursor's column is known and no wrap is pending.
  bool column_settled(const char* what);

  TerminalKind kind_;
  std::vector<std::vector<ScreenCell>> cells_;  // rows of cells
  int row_ = 1;
  int column_ = 1;
  bool wrap_pending_ = false;
  bool column_known_ = true;
  bool cursor_visible_ = true;
  int region_top_ = 1;
  int region_bottom_;
  bool autowrap_;
  bool insert_mode_ = false;
  bool newline_mode_ = false;
  bool origin_mode_ = false;
  bool screen_reversed_ = false;
  bool g0_graphics_ = false;
  bool g1_graphics_ = false;
  bool shifted_out_ = false;
  ScreenCell pen_{};
  int top_row_moves_ = 0;
  int bells_ = 0;

  // The parser.
  State state_ = State::kGround;
  std::size_t offset_ = 0;
  std::string error_;
  char designated_set_ = 0;  // '(' for G0, ')' for G1
  std::string sequence_;     // the bytes of the control sequence so far
  char32_t utf8_code_ = 0;
  int utf8_left_ = 0;
  char32_t utf8_least_ = 0;  // the smallest code point its length may carry
};

}  // namespace pagorin::reference
