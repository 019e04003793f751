/*
 * Plays a terminal's output byte by byte onto a grid of cells and stops at the first thing it does
 * not accept. feed hands each byte to take, which either carries on the sequence that state_ says
 * is under way or treats the byte as a control or a glyph. Finished sequences change the cursor,
 * pen, modes, scroll region or cells, and those changes decide where and how print puts later
 * glyphs. Rows and columns count from 1 and become indexes only where cells_ is touched.
 */
#include "reference/terminal_interpreter.h"

#include <algorithm>
#include <vector>

namespace pagorin::reference {
namespace {

constexpr unsigned char kEsc = 0x1b;
// Longer numbers stick at this value, so the step n * 10 + digit reaches 99999 at most and cannot
// overflow, however many digits arrive.
constexpr int kLargestParameter = 9999;

using Parameters = std::vector<std::vector<int>>;

// Splits at ';' into groups and at ':' into numbers within a group, with -1 for a number left out:
// "5;;38:2" gives {5}, {-1}, {38, 2}. Empty text gives one group {-1}, so p[0][0] and the first
// number of each group can be read unchecked. Any other byte, such as a space before the final
// byte, makes it return false.
bool parse_parameters(std::string_view text, Parameters& out) {
  out.assign(1, {-1});
  for (char c : text) {
    if (c == ';') {
      out.push_back({-1});
    } else if (c == ':') {
      out.back().push_back(-1);
    } else if (c >= '0' && c <= '9') {
      int& n = out.back().back();
      n = std::min(kLargestParameter, (n < 0 ? 0 : n * 10) + (c - '0'));
    } else {
      return false;
    }
  }
  return true;
}

// The first number of group i, or `fallback` when it is missing or 0 (ECMA-48's
// default for counts and positions).
int count_at(const Parameters& p, std::size_t i, int fallback) {
  if (i >= p.size() || p[i][0] <= 0) return fallback;
  return p[i][0];
}

std::string byte_name(unsigned char b) {
  static const char* const kHex = "0123456789abcdef";
  return std::string("0x") + kHex[b >> 4] + kHex[b & 15];
}

}  // namespace

// The scroll region starts as the whole screen. autowrap_ can be switched later by DECAWM, but
// print also asks kind_.auto_margins before it wraps at the last column, so switching it on gives
// no wrapping to a terminal without margins.
TerminalInterpreter::TerminalInterpreter(TerminalKind kind)
    : kind_(kind),
      cells_(static_cast<std::size_t>(kind.rows),
             std::vector<ScreenCell>(static_cast<std::size_t>(kind.columns))),
      region_bottom_(kind.rows),
      autowrap_(kind.auto_margins) {}

bool TerminalInterpreter::alternate_set_in_use() const {
  return shifted_out_ ? g1_graphics_ : g0_graphics_;
}

// The state is kept between calls, so a sequence may be split across two feeds. offset_ goes up
// after take, so a failure names the index, from 0, of the byte that caused it.
void TerminalInterpreter::feed(std::string_view bytes) {
  for (char c : bytes) {
    if (!error_.empty()) return;
    take(static_cast<unsigned char>(c));
    ++offset_;
  }
}

// Keeps the first failure and ignores later ones, since what follows a failure may be just its
// consequence.
void TerminalInterpreter::fail(const std::string& what) {
  if (error_.empty()) error_ = "byte " + std::to_string(offset_) + ": " + what;
}

void TerminalInterpreter::take(unsigned char b) {
  switch (state_) {
    case State::kGround:
      break;
    case State::kEscape:
      escape(b);
      return;
    case State::kDesignate:
      designate(b);
      return;
    case State::kCsi:
      // A final byte runs the sequence. Bytes 0x20 to 0x3f are gathered without judging them here;
      // parse_parameters refuses those that are no digits or separators.
      if (b >= 0x40 && b <= 0x7e) {
        control_sequence(b);
        state_ = State::kGround;
      } else if (b >= 0x20 && b <= 0x3f) {
        sequence_ += static_cast<char>(b);
      } else {
        fail("byte " + byte_name(b) + " inside the control sequence ESC [" + sequence_);
      }
      return;
    case State::kUtf8:
      if ((b & 0xc0) != 0x80) {
        fail("UTF-8 sequence cut short by " + byte_name(b));
        return;
      }
      // Each continuation byte adds six bits: C3 A9 starts as 3 and becomes 3 * 64 + 0x29 = 0xE9.
      utf8_code_ = (utf8_code_ << 6) | (b & 0x3f);
      if (--utf8_left_ > 0) return;
      state_ = State::kGround;
      // utf8_least_ catches overlong forms: E0 80 AF decodes to 0x2F, below the 0x800 that a
      // three-byte sequence must reach. Surrogates and codes past the end of Unicode are refused
      // too.
      if (utf8_code_ < utf8_least_ || utf8_code_ > 0x10ffff ||
          (utf8_code_ >= 0xd800 && utf8_code_ <= 0xdfff)) {
        fail("malformed UTF-8");
      } else if (utf8_code_ >= 0x80 && utf8_code_ < 0xa0) {
        fail("a C1 control sent as UTF-8");
      } else {
        print(utf8_code_, false);
      }
      return;
  }
  if (b < 0x20 || b == 0x7f) {
    control(b);
  } else if (b < 0x80) {
    print(b, alternate_set_in_use());
  } else if (kind_.charset == Charset::kAscii) {
    fail("byte " + byte_name(b) + " on an ASCII terminal");
  } else if (kind_.charset == Charset::kLatin1) {
    if (b < 0xa0) {
      fail("C1 control " + byte_name(b));
    } else {
      print(b, false);
    }
  } else if (b >= 0xc2 && b <= 0xf4) {
    // The lead byte sets how many bytes follow, the least code that length may carry and the first
    // bits of the code; the mask leaves 5, 4 or 3 bits for 1, 2 or 3 bytes to follow.
    utf8_left_ = b < 0xe0 ? 1 : b < 0xf0 ? 2 : 3;
    utf8_least_ = b < 0xe0 ? 0x80 : b < 0xf0 ? 0x800 : 0x10000;
    utf8_code_ = b & (0x3f >> utf8_left_);
    state_ = State::kUtf8;
  } else {
    fail("byte " + byte_name(b) + " cannot begin UTF-8");
  }
}

void TerminalInterpreter::control(unsigned char b) {
  switch (b) {
    case '\r':
      carriage_return();
      return;
    case '\n':
      if (!no_wrap_pending("LF")) return;
      index_down();
      if (newline_mode_) carriage_return();
      return;
    case '\b':
      // In column 1 this fails, because move_relative refuses to pass the edge.
      if (column_settled("BS")) move_relative(0, -1, "BS");
      return;
    case '\a':
      ++bells_;
      return;
    case 0x0e:  // SO
      shifted_out_ = true;
      return;
    case 0x0f:  // SI
      shifted_out_ = false;
      return;
    case kEsc:
      state_ = State::kEscape;
      // The text of the last control sequence is still here; without clearing it, the next one
      // would be parsed with the old parameters in front.
      sequence_.clear();
      return;
    default:
      fail("control byte " + byte_name(b));
  }
}

void TerminalInterpreter::escape(unsigned char b) {
  // Back to ground first, so that two-byte escapes end here; the cases that need more bytes set
  // their own state over it.
  state_ = State::kGround;
  switch (b) {
    case '[':
      state_ = State::kCsi;
      return;
    case '(':
    case ')':
      designated_set_ = static_cast<char>(b);
      state_ = State::kDesignate;
      return;
    case 'D':
      if (no_wrap_pending("IND")) index_down();
      return;
    case 'M':
      if (no_wrap_pending("RI")) index_up();
      return;
    case '=':
    case '>':
      return;  // the keypad's modes: nothing on the screen
    default:
      fail("unknown escape sequence ESC " +
           (b > 0x20 && b < 0x7f ? std::string(1, static_cast<char>(b)) : byte_name(b)));
  }
}

void TerminalInterpreter::designate(unsigned char b) {
  state_ = State::kGround;
  if (b != '0' && b != 'B') {
    fail(std::string("unknown character set ESC ") + designated_set_ + " " + byte_name(b));
    return;
  }
  (designated_set_ == '(' ? g0_graphics_ : g1_graphics_) = b == '0';
}

void TerminalInterpreter::control_sequence(unsigned char final_byte) {
  std::string_view text = sequence_;
  char marker = 0;
  // A leading '<', '=', '>' or '?' marks a private sequence and is cut off before parsing: "?25"
  // becomes marker '?' and parameter 25.
  if (!text.empty() && text[0] >= '<' && text[0] <= '?') {
    marker = text[0];
    text.remove_prefix(1);
  }
  const std::string shown = "ESC [" + sequence_ + static_cast<char>(final_byte);
  Parameters p;
  if (!parse_parameters(text, p)) {
    fail("unknown control sequence " + shown);
    return;
  }
  const bool sub_parameters =
      std::any_of(p.begin(), p.end(), [](const auto& group) { return group.size() > 1; });
  // Outside SGR the handlers look at the first number of a group alone, so sub-parameters would be
  // dropped unnoticed if they were let through.
  if (sub_parameters && final_byte != 'm') {
    fail("sub-parameters in " + shown);
    return;
  }
  const std::string before = error_;
  if (marker == '?' && (final_byte == 'h' || final_byte == 'l')) {
    for (const auto& group : p) set_dec_mode(group[0], final_byte == 'h');
  } else if (marker != 0) {
    fail("unknown control sequence " + shown);
  } else {
    switch (final_byte) {
      case 'H':  // CUP
      case 'f':  // HVP
        cursor_address(count_at(p, 0, 1), count_at(p, 1, 1));
        break;
      case 'A':  // CUU
        if (no_wrap_pending("CUU")) move_relative(-count_at(p, 0, 1), 0, "CUU");
        break;
      case 'B':  // CUD
        if (no_wrap_pending("CUD")) move_relative(count_at(p, 0, 1), 0, "CUD");
        break;
      case 'C':  // CUF
        if (column_settled("CUF")) move_relative(0, count_at(p, 0, 1), "CUF");
        break;
      case 'D':  // CUB
        if (column_settled("CUB")) move_relative(0, -count_at(p, 0, 1), "CUB");
        break;
      case 'r':  // DECSTBM
        set_region(count_at(p, 0, 1), count_at(p, 1, kind_.rows));
        break;
      case 'L':  // IL
      case 'M':  // DL
        insert_or_delete_lines(count_at(p, 0, 1), final_byte == 'L');
        break;
      case '@':  // ICH
        if (column_settled("ICH")) insert_blanks(count_at(p, 0, 1));
        break;
      case 'P':  // DCH
        if (column_settled("DCH")) delete_characters(count_at(p, 0, 1));
        break;
      case 'J':  // ED
      case 'K':  // EL
        // A parameter left out is -1, which passes this test and is raised to 0 below.
        if (p.size() > 1 || p[0][0] > 2) {
          fail("unknown control sequence " + shown);
        } else {
          erase(final_byte == 'J', std::max(0, p[0][0]));
        }
        break;
      case 'm':  // SGR
        select_graphic_rendition(p);
        break;
      case 'h':  // SM
      case 'l':  // RM
        for (const auto& group : p) set_ansi_mode(group[0], final_byte == 'h');
        break;
      default:
        fail("unknown control sequence " + shown);
    }
  }
  // error_ only grows when a handler fails, so a changed length means this sequence caused the
  // failure, and its text is added to the message.
  if (error_.size() != before.size()) error_ += " (in " + shown + ")";
}

// Guards the moves and edits whose result depends on whether the cursor still counts as being in
// the last column. CR and a cursor address clear the pending wrap instead of asking here.
bool TerminalInterpreter::no_wrap_pending(const char* what) {
  if (!wrap_pending_) return true;
  fail(std::string(what) + " while the wrap is pending after the last column");
  return false;
}

// Tests the pending wrap first, then whether the column is known; after IL or DL, a CR or a cursor
// address makes it known again.
bool TerminalInterpreter::column_settled(const char* what) {
  if (!no_wrap_pending(what)) return false;
  if (column_known_) return true;
  fail(std::string(what) + " in a column that IL or DL left unknown");
  return false;
}

void TerminalInterpreter::print(char32_t glyph, bool alternate) {
  if (!column_known_) {
    fail("a glyph in a column that IL or DL left unknown");
    return;
  }
  // The wrap put off by the last glyph happens now. On 80 columns the 80th glyph leaves column_ at
  // 80 with the wrap pending, and the 81st goes to column 1 of the next row. If autowrap was
  // switched off in between, the 81st overwrites column 80.
  if (wrap_pending_) {
    wrap_pending_ = false;
    if (autowrap_) {
      column_ = 1;
      index_down();
    }
  }
  auto& row = cells_[static_cast<std::size_t>(row_ - 1)];
  // Moves the cells from the cursor on one place right, dropping the last one; this has to come
  // before the new glyph is stored.
  if (insert_mode_) std::move_backward(row.begin() + column_ - 1, row.end() - 1, row.end());
  ScreenCell& cell = row[static_cast<std::size_t>(column_ - 1)];
  // The pen brings colours and attributes; glyph and alternate must be set after this copy, or it
  // would overwrite them.
  cell = pen_;
  cell.glyph = glyph;
  cell.alternate = alternate;
  // Past the last column there are three outcomes: the wrap is left pending, it happens at once,
  // or, without wrapping, the cursor stays and the next glyph lands on the same cell.
  if (column_ < kind_.columns) {
    ++column_;
  } else if (autowrap_ && kind_.auto_margins) {
    if (kind_.eat_newline_glitch) {
      wrap_pending_ = true;
    } else {
      column_ = 1;
      index_down();
    }
  }
}

void TerminalInterpreter::move_relative(int rows, int columns, const char* name) {
  // Up and down stop at the scroll region's edge when the cursor is inside it.
  const int top = in_region() ? region_top_ : 1;
  const int bottom = in_region() ? region_bottom_ : kind_.rows;
  const int row = row_ + rows;
  const int column = column_ + columns;
  // A move past the edge is a failure, not a clamp: with a region of rows 5 to 10, one row down
  // from row 10 fails even though row 11 exists.
  if (row < top || row > bottom || column < 1 || column > kind_.columns) {
    fail(std::string(name) + " from row " + std::to_string(row_) + " column " +
         std::to_string(column_) + " would pass the edge");
    return;
  }
  row_ = row;
  column_ = column;
}

// Scrolls only when the cursor is exactly on the region's bottom row. Below the region it moves
// down, and on the screen's last row there it stays put. The column is kept.
void TerminalInterpreter::index_down() {
  if (row_ == region_bottom_) {
    scroll_up(region_top_, region_bottom_);
  } else if (row_ < kind_.rows) {
    ++row_;
  }
}

void TerminalInterpreter::index_up() {
  if (row_ == region_top_) {
    scroll_down(region_top_, region_bottom_);
  } else if (row_ > 1) {
    --row_;
  }
}

void TerminalInterpreter::carriage_return() {
  column_ = 1;
  wrap_pending_ = false;
  column_known_ = true;
}

void TerminalInterpreter::cursor_address(int row, int column) {
  // In origin mode rows count from the region's top: with a region of rows 5 to 20, row 3 is
  // screen row 7 and the largest row allowed is 16.
  const int top = origin_mode_ ? region_top_ : 1;
  const int bottom = origin_mode_ ? region_bottom_ : kind_.rows;
  if (row > bottom - top + 1 || column > kind_.columns) {
    fail("cursor address " + std::to_string(row) + ";" + std::to_string(column) +
         " outside the screen");
    return;
  }
  row_ = top + row - 1;
  column_ = column;
  wrap_pending_ = false;
  column_known_ = true;
}

void TerminalInterpreter::set_region(int top, int bottom) {
  // A region needs at least two rows. The bounds are stored before the cursor is homed, because in
  // origin mode cursor_address reads them.
  if (top >= bottom || bottom > kind_.rows) {
    fail("scroll region " + std::to_string(top) + " to " + std::to_string(bottom));
    return;
  }
  region_top_ = top;
  region_bottom_ = bottom;
  cursor_address(1, 1);
}

void TerminalInterpreter::insert_or_delete_lines(int count, bool insert) {
  if (!no_wrap_pending(insert ? "IL" : "DL")) return;
  if (!in_region()) return;  // outside the scroll region both do nothing
  // No more lines than lie between the cursor and the region's bottom: on row 20 of a region
  // ending at 24, a count of 99 becomes 5.
  const int n = std::min(count, region_bottom_ - row_ + 1);
  for (int i = 0; i < n; ++i) {
    if (insert) {
      scroll_down(row_, region_bottom_);
    } else {
      scroll_up(row_, region_bottom_);
    }
  }
  // Terminals differ on whether IL and DL also move the cursor to column 1, so the column must be
  // set again before anything relies on it.
  column_known_ = false;
}

void TerminalInterpreter::insert_blanks(int count) {
  auto& row = cells_[static_cast<std::size_t>(row_ - 1)];
  // Limited to the cells from the cursor to the end of the row, which keeps the iterators in
  // range: in column 78 of 80, a count of 5 becomes 3, nothing is moved and columns 78 to 80 are
  // blanked.
  const int n = std::min(count, kind_.columns - column_ + 1);
  std::move_backward(row.begin() + column_ - 1, row.end() - n, row.end());
  std::fill(row.begin() + column_ - 1, row.begin() + column_ - 1 + n, blank());
}

// Closes the gap from the right: in column 10 of 80 with a count of 3, columns 13 to 80 move to 10
// to 77 and 78 to 80 become blank.
void TerminalInterpreter::delete_characters(int count) {
  auto& row = cells_[static_cast<std::size_t>(row_ - 1)];
  const int n = std::min(count, kind_.columns - column_ + 1);
  std::move(row.begin() + column_ - 1 + n, row.end(), row.begin() + column_ - 1);
  std::fill(row.end() - n, row.end(), blank());
}

// how is 0 for the cursor to the end, 1 for the start to the cursor, both including the cursor's
// cell, and 2 for everything, which needs no known column. ED 0 at row 5, column 10 blanks the
// rest of row 5 and all rows below it.
void TerminalInterpreter::erase(bool whole_screen, int how) {
  if (how != 2 && !column_settled(whole_screen ? "ED" : "EL")) return;
  const int first_row = whole_screen && how != 0 ? 1 : row_;
  const int last_row = whole_screen && how != 1 ? kind_.rows : row_;
  for (int r = first_row; r <= last_row; ++r) {
    const int from = r == row_ && how == 0 ? column_ : 1;
    const int to = r == row_ && how == 1 ? column_ : kind_.columns;
    blank_cells(r, from, to);
  }
}

// Reads the colour that follows group i. On success with semicolons, i moves to the last group
// used; on failure neither i nor colour changes.
bool TerminalInterpreter::take_colour(const Parameters& p, std::size_t& i, TerminalColour& colour) {
  // 38;5;n and 38;2;r;g;b, or with colons: 38:5:n, 38:2:r:g:b, 38:2:space:r:g:b.
  std::vector<int> values(p[i].begin() + 1, p[i].end());
  const bool colons = !values.empty();
  if (!colons) {
    for (std::size_t j = i + 1; j < p.size() && j <= i + 4; ++j) values.push_back(p[j][0]);
    // Cuts off what belongs to later attributes: 38;5;196;1 collects 5, 196, 1 and keeps 5, 196,
    // so the 1 is still read as bold. Missing numbers become -1 and fail the range test.
    if (!values.empty()) values.resize(values[0] == 5 ? 2 : values[0] == 2 ? 4 : 1, -1);
  } else if (values.size() == 5 && values[0] == 2) {
    values.erase(values.begin() + 1);  // the colour space, left out or not
  }
  const bool indexed = values.size() == 2 && values[0] == 5;
  const bool rgb = values.size() == 4 && values[0] == 2;
  if (!indexed && !rgb) return false;
  for (std::size_t j = 1; j < values.size(); ++j) {
    if (values[j] < 0 || values[j] > 255) return false;
  }
  if (!colons) i += values.size();
  colour = indexed ? TerminalColour{TerminalColour::kIndexed, values[1]}
                   : TerminalColour{TerminalColour::kRgb,
                                    (values[1] << 16) | (values[2] << 8) | values[3]};
  return true;
}

void TerminalInterpreter::select_graphic_rendition(const Parameters& p) {
  for (std::size_t i = 0; i < p.size(); ++i) {
    // A number left out counts as 0, so a bare ESC [m resets the pen.
    const int n = std::max(0, p[i][0]);
    if (p[i].size() > 1 && n != 38 && n != 48) {
      fail("sub-parameters after SGR " + std::to_string(n));
      return;
    }
    if (n == 0) {
      pen_ = ScreenCell{};
    } else if (n == 10) {
      // The primary font, which is the only one (the ansi description's sgr0 names it).
    } else if (n == 1 || n == 22) {
      pen_.bold = n == 1;
    } else if (n == 5 || n == 25) {
      pen_.blink = n == 5;
    } else if (n == 7 || n == 27) {
      pen_.reverse = n == 7;
    } else if (n >= 30 && n <= 37) {
      pen_.fg = {TerminalColour::kIndexed, n - 30};
    } else if (n >= 90 && n <= 97) {
      // The bright colours follow the first eight: 91 gives index 9.
      pen_.fg = {TerminalColour::kIndexed, n - 90 + 8};
    } else if (n >= 40 && n <= 47) {
      pen_.bg = {TerminalColour::kIndexed, n - 40};
    } else if (n >= 100 && n <= 107) {
      pen_.bg = {TerminalColour::kIndexed, n - 100 + 8};
    } else if (n == 39) {
      pen_.fg = {};
    } else if (n == 49) {
      pen_.bg = {};
    } else if (n == 38 || n == 48) {
      if (!take_colour(p, i, n == 38 ? pen_.fg : pen_.bg)) {
        fail("malformed colour after SGR " + std::to_string(n));
        return;
      }
    } else {
      fail("unknown SGR " + std::to_string(n));
      return;
    }
  }
}

void TerminalInterpreter::set_ansi_mode(int mode, bool on) {
  switch (mode) {
    case 4:  // IRM
      insert_mode_ = on;
      return;
    case 20:  // LNM
      newline_mode_ = on;
      return;
    default:
      fail("unknown mode " + std::to_string(mode));
  }
}

void TerminalInterpreter::set_dec_mode(int mode, bool on) {
  switch (mode) {
    case 1:   // DECCKM: the cursor keys' codes
    case 12:  // the cursor's blinking
      return;
    case 5:  // DECSCNM
      screen_reversed_ = on;
      return;
    case 6:  // DECOM: homes the cursor, into the region when on
      origin_mode_ = on;
      // origin_mode_ must already hold its new value, since it decides which row counts as 1.
      cursor_address(1, 1);
      return;
    case 7:  // DECAWM
      autowrap_ = on;
      return;
    case 25:  // DECTCEM
      cursor_visible_ = on;
      return;
    default:
      fail("unknown DEC private mode " + std::to_string(mode));
  }
}

void TerminalInterpreter::scroll_up(int top, int bottom) {
  // Counts each one-line scroll that takes in the screen's first row, in either direction.
  if (top == 1) ++top_row_moves_;
  // Rows are turned round, not moved, so that the one that comes in keeps its cells.
  std::rotate(cells_.begin() + top - 1, cells_.begin() + top, cells_.begin() + bottom);
  // After the rotation the old top row sits at the bottom with its old contents, so it has to be
  // blanked.
  blank_cells(bottom, 1, kind_.columns);
}

void TerminalInterpreter::scroll_down(int top, int bottom) {
  if (top == 1) ++top_row_moves_;
  // Turns the other way: the bottom row comes round to the top, the others go down one, and the
  // row that came round is blanked.
  std::rotate(cells_.begin() + top - 1, cells_.begin() + bottom - 1, cells_.begin() + bottom);
  blank_cells(top, 1, kind_.columns);
}

// Both ends are included, counted from 1.
void TerminalInterpreter::blank_cells(int row, int from, int to) {
  auto& cells = cells_[static_cast<std::size_t>(row - 1)];
  std::fill(cells.begin() + from - 1, cells.begin() + to, blank());
}

ScreenCell TerminalInterpreter::blank() const {
  // Erased cells take the current background and nothing else (xterm's bce).
  ScreenCell cell;
  cell.bg = pen_.bg;
  return cell;
}

}  // namespace pagorin::reference
