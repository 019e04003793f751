#include "terminal/frame_renderer.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <type_traits>

#include "screen/cp437.h"
#include "terminal/cell_style.h"

namespace pagorin {
namespace {

constexpr int kLastRow = kScreenRows - 1;  // rows and columns count from 0 in here
constexpr int kLastColumn = kScreenColumns - 1;
constexpr int kFirstTextRow = 1;
// Unchanged cells between two changed ones are written again when there are at most
// this many: moving over them costs about as much.
constexpr int kLongestRewrittenGap = 4;

// Rows are compared as the bytes they are: a cell is three bytes with no padding.
static_assert(sizeof(Cell) == 3 && std::has_unique_object_representations_v<Cell>);
bool same_row(const CellRow& a, const CellRow& b) {
  return std::memcmp(a.data(), b.data(), sizeof(CellRow)) == 0;
}

// The UTF-8 form of every byte's glyph, worked out once.
struct Utf8Glyphs {
  std::array<std::array<char, 4>, 256> bytes{};
  std::array<uint8_t, 256> size{};
};
const Utf8Glyphs& utf8_glyphs() {
  static const Utf8Glyphs glyphs = [] {
    Utf8Glyphs g;
    for (int b = 0; b < 256; ++b) {
      std::string s;
      append_glyph_utf8(s, static_cast<uint8_t>(b));
      std::copy(s.begin(), s.end(), g.bytes[b].begin());
      g.size[b] = static_cast<uint8_t>(s.size());
    }
    return g;
  }();
  return glyphs;
}

// How the bottom right cell is written without the screen scrolling.
enum class BottomRight {
  kPlain,            // no automatic margins: a glyph there stays there
  kAutowrapOff,      // rmam before it, smam after it
  kPendingWrap,      // xenl: the wrap waits for a next glyph, which never comes
  kInsertCharacter,  // written in column 79, then pushed right by ich1
  kInsertMode,       // the same with smir/rmir
  kOutsideRegion,    // a taller terminal: with the region reset, it wraps into row 26
  kLeftAlone,        // none of these: the cell is never written
};

// Only a last cell that wraps into a scroll is a problem: the terminal's own, or that of
// the text rows' scroll region. On a wider terminal the console's bottom right cell does
// not wrap; on a taller one without a region it wraps into row 26, which does not scroll.
BottomRight bottom_right_way(const TerminalCaps& caps, const ScreenSize& size) {
  if (!caps.auto_margins || size.columns > kScreenColumns ||
      (size.rows > kScreenRows && caps.scroll_region_text_rows.empty())) {
    return BottomRight::kPlain;
  }
  if (!caps.autowrap_off.empty() && !caps.autowrap_on.empty()) return BottomRight::kAutowrapOff;
  if (caps.eat_newline_glitch) return BottomRight::kPendingWrap;
  if (!caps.insert_character.empty()) return BottomRight::kInsertCharacter;
  if (!caps.insert_mode_on.empty() && !caps.insert_mode_off.empty()) {
    return BottomRight::kInsertMode;
  }
  if (size.rows > kScreenRows && !caps.scroll_region_all.empty()) {
    return BottomRight::kOutsideRegion;
  }
  return BottomRight::kLeftAlone;
}

bool is_insert_way(BottomRight way) {
  return way == BottomRight::kInsertCharacter || way == BottomRight::kInsertMode;
}

// Where the cursor rests after a frame: at the console's cursor while it is hidden,
// else in the bottom right cell, where it covers the least.
struct Place {
  int row, column;
};
Place resting_place(const Frame& frame, const TerminalCaps& caps) {
  if (caps.cursor_invisible.empty()) return {kLastRow, kLastColumn};
  return {frame.cursor_row - 1, std::min(frame.cursor_column, kScreenColumns) - 1};
}

// The state of a glyph just written in the last column.
enum class Wrap { kNone, kPending };
enum class AltCharset { kOff, kOn, kUnknown };

// Writes cells and moves the cursor, keeping track of what the terminal's cursor,
// attributes and character set are, so that nothing is sent twice.
class Painter {
 public:
  Painter(const TerminalCaps& caps, const ScreenSize& size, std::string& out)
      : caps_(caps),
        out_(out),
        bottom_right_(bottom_right_way(caps, size)),
        wider_(size.columns > kScreenColumns),
        taller_(size.rows > kScreenRows) {}

  void cursor_at(int row, int column, Wrap wrap) {
    cursor_known_ = true;
    row_ = row;
    column_ = column;
    wrap_ = wrap;
  }
  void cursor_lost() { cursor_known_ = false; }
  void attributes_lost() {
    pen_known_ = false;
    if (!caps_.utf8) alt_ = AltCharset::kUnknown;  // sgr0 may change the set as well
  }

  void move(int row, int column);
  // Moves there unless the cursor already shows in that cell. A cursor pending past the
  // last column shows in a place of the terminal's choosing: it is moved.
  void leave_cursor_at(Place place) {
    if (cursor_known_ && wrap_ == Wrap::kNone && row_ == place.row && column_ == place.column) {
      return;
    }
    move(place.row, place.column);
  }
  // Cells from..to of `row` (counted from 0) on screen row r.
  void write_cells(int r, const CellRow& row, int from, int to);
  // Scrolls the text rows by one line: up (by > 0, as for Down) or down. Whether the
  // terminal could.
  bool scroll_text_rows(int by);
  // The attributes reset, so that what an erase or an insert brings in is blank.
  void reset_pen() {
    out_ += caps_.attributes_off;
    attributes_lost();
  }
  void reset_pen_outside() {
    if (wider_ || taller_) reset_pen();
  }
  // Moves the cells of row r one column left (by > 0, as for Right) or right, from its
  // first column. Whether the terminal could.
  bool shift_row(int r, int by);
  // Puts back the blank cells outside the console that the moves above pushed or pulled
  // in: the column right of the console, and the row below it.
  void mend_outside();
  void finish() {
    if (alt_ != AltCharset::kOff) out_ += caps_.exit_alt_charset;
    alt_ = AltCharset::kOff;
  }

 private:
  void write_cell(int r, int column, const Cell& cell);
  void cursor_after_glyph(int r, int column);
  void write_utf8_run(const CellRow& row, int from, int last);
  void write_bottom_right(const CellRow& row);
  // The pen for this cell; `swapped`: for a blank that shows the cell's colours swapped.
  void set_style(const Cell& cell, bool swapped = false);
  void put_glyph(uint8_t byte);
  std::size_t horizontal_cost(int from, int to) const;
  void horizontal_move(int from, int to);

  const TerminalCaps& caps_;
  std::string& out_;
  const BottomRight bottom_right_;
  // The terminal has columns right of the console, rows below it.
  const bool wider_, taller_;
  // What the moves of this frame did outside the console, for mend_outside: for each row
  // its cells moved (+1 left, -1 right), and the text rows moved by lines.
  std::array<int8_t, kScreenRows> row_shifted_{};
  bool line_pushed_out_ = false;
  bool cursor_known_ = false;
  int row_ = 0, column_ = 0;
  Wrap wrap_ = Wrap::kNone;
  bool autowrap_off_ = false;
  bool pen_known_ = false;
  CellStyle pen_{};
  uint8_t pen_fg_ = 0, pen_bg_ = 0;  // the cell colours the pen was last set for
  bool pen_swapped_ = false;
  AltCharset alt_ = AltCharset::kOff;
};

constexpr std::size_t kImpossible = static_cast<std::size_t>(-1) / 4;

std::size_t Painter::horizontal_cost(int from, int to) const {
  if (to == from) return 0;
  if (to > from) {
    if (caps_.cursor_right_by.empty()) return kImpossible;
    const int n = to - from;
    return caps_.cursor_right_by.prefix.size() + caps_.cursor_right_by.suffix.size() +
           (n >= 10 ? 2 : 1);
  }
  if (caps_.cursor_left.empty()) return kImpossible;
  return static_cast<std::size_t>(from - to) * caps_.cursor_left.size();
}

void Painter::horizontal_move(int from, int to) {
  if (to > from) {
    caps_.cursor_right_by.append(out_, to - from);
  } else {
    for (int i = to; i < from; ++i) out_ += caps_.cursor_left;
  }
}

// The cheapest of the cursor address and the relative moves: carriage return, rows down
// (never at the bottom of the scroll region, so nothing scrolls), backspace and cursor
// right. A cursor pending past the last column only takes a carriage return or an
// address.
void Painter::move(int row, int column) {
  std::size_t best = caps_.cursor_address.length(row, column);
  enum { kAddress, kRelative, kReturn } how = kAddress;
  if (cursor_known_ && row >= row_ && (row == row_ || !caps_.cursor_down.empty())) {
    const std::size_t down = static_cast<std::size_t>(row - row_) * caps_.cursor_down.size();
    if (wrap_ == Wrap::kNone) {
      const std::size_t relative = down + horizontal_cost(column_, column);
      if (relative < best) {
        best = relative;
        how = kRelative;
      }
    }
    const std::size_t by_return = caps_.carriage_return.size() + down + horizontal_cost(0, column);
    if (by_return < best) {
      best = by_return;
      how = kReturn;
    }
  }
  switch (how) {
    case kAddress:
      caps_.cursor_address.append(out_, row, column);
      break;
    case kRelative:
      for (int r = row_; r < row; ++r) out_ += caps_.cursor_down;
      horizontal_move(column_, column);
      break;
    case kReturn:
      out_ += caps_.carriage_return;
      for (int r = row_; r < row; ++r) out_ += caps_.cursor_down;
      horizontal_move(0, column);
      break;
  }
  cursor_at(row, column, Wrap::kNone);
}

void Painter::set_style(const Cell& cell, bool swapped) {
  if (pen_known_ && cell.fg == pen_fg_ && cell.bg == pen_bg_ && swapped == pen_swapped_) return;
  CellStyle want = cell_style(cell, caps_.depth);
  if (swapped) {
    if (caps_.depth == ColourDepth::kSixteen) {
      // The cell's foreground, bright ones too, as the background.
      std::swap(want.fg, want.bg);
      want.blink = false;
    } else {
      want.reverse = !want.reverse;
    }
  }
  // An attribute the terminal has no string for is not shown, and is not asked for.
  want.bold = want.bold && !caps_.bold.empty();
  want.blink = want.blink && !caps_.blink.empty();
  want.reverse = want.reverse && !caps_.reverse.empty();
  pen_fg_ = cell.fg;
  pen_bg_ = cell.bg;
  pen_swapped_ = swapped;
  if (pen_known_ && want == pen_) return;
  const bool reset = !pen_known_ || (pen_.bold && !want.bold) || (pen_.blink && !want.blink) ||
                     (pen_.reverse && !want.reverse);
  const bool colours = caps_.depth != ColourDepth::kMonochrome;
  const bool set_fg = colours && (reset || want.fg != pen_.fg);
  const bool set_bg = colours && (reset || want.bg != pen_.bg);
  if (caps_.joinable_sgr) {
    // One ESC [ ... m with the parameters of every string that is due.
    const std::size_t start = out_.size();
    out_ += "\x1b[";
    bool first = true;
    auto add = [&](std::string_view sgr) {
      if (sgr.size() < 3) return;
      if (!first) out_ += ';';
      out_.append(sgr.substr(2, sgr.size() - 3));
      first = false;
    };
    if (reset) add(caps_.joined_attributes_off);
    if (want.bold && (reset || !pen_.bold)) add(caps_.bold);
    if (want.blink && (reset || !pen_.blink)) add(caps_.blink);
    if (want.reverse && (reset || !pen_.reverse)) add(caps_.reverse);
    if (set_fg) add(caps_.foreground[want.fg]);
    if (set_bg) add(caps_.background[want.bg]);
    if (first) {
      out_.resize(start);  // nothing due: a bare ESC [ m would reset everything
    } else {
      out_ += 'm';
    }
  } else {
    if (reset) {
      out_ += caps_.attributes_off;
      if (!caps_.utf8) alt_ = AltCharset::kUnknown;
    }
    if (want.bold && (reset || !pen_.bold)) out_ += caps_.bold;
    if (want.blink && (reset || !pen_.blink)) out_ += caps_.blink;
    if (want.reverse && (reset || !pen_.reverse)) out_ += caps_.reverse;
    if (set_fg) out_ += caps_.foreground[want.fg];
    if (set_bg) out_ += caps_.background[want.bg];
  }
  pen_known_ = true;
  pen_ = want;
}

void Painter::put_glyph(uint8_t byte) {
  if (caps_.utf8) {
    const Utf8Glyphs& glyphs = utf8_glyphs();
    out_.append(glyphs.bytes[byte].data(), glyphs.size[byte]);
    return;
  }
  const bool line_drawing = caps_.glyphs.way[byte] == GlyphWay::kLineDrawing;
  if (line_drawing && alt_ != AltCharset::kOn) {
    out_ += caps_.enter_alt_charset;
    alt_ = AltCharset::kOn;
  } else if (!line_drawing && alt_ != AltCharset::kOff) {
    out_ += caps_.exit_alt_charset;
    alt_ = AltCharset::kOff;
  }
  out_ += caps_.glyphs.byte[byte];
}

// Cells from..last of a row as UTF-8 glyphs, gathered and appended a run of one style
// at a time: this is most of what a frame costs.
void Painter::write_utf8_run(const CellRow& row, int from, int last) {
  const Utf8Glyphs& glyphs = utf8_glyphs();
  char run[kScreenColumns * 4];
  std::size_t length = 0;
  for (int column = from; column <= last; ++column) {
    const Cell& cell = row[column];
    if (!pen_known_ || cell.fg != pen_fg_ || cell.bg != pen_bg_) {
      out_.append(run, length);
      length = 0;
      set_style(cell);
    }
    std::memcpy(run + length, glyphs.bytes[cell.byte].data(), 4);
    length += glyphs.size[cell.byte];
  }
  out_.append(run, length);
}

void Painter::write_cell(int r, int column, const Cell& cell) {
  set_style(cell, !caps_.utf8 && caps_.glyphs.way[cell.byte] == GlyphWay::kSwappedBlank);
  put_glyph(cell.byte);
  cursor_after_glyph(r, column);
}

// Where the cursor is after a glyph was written in that column.
void Painter::cursor_after_glyph(int r, int column) {
  if (column < kLastColumn || wider_) {
    cursor_at(r, column + 1, Wrap::kNone);  // on a wider terminal, right of the console
  } else if (!caps_.auto_margins || autowrap_off_) {
    cursor_at(r, column, Wrap::kNone);
  } else if (caps_.eat_newline_glitch) {
    cursor_at(r, column, Wrap::kPending);
  } else {
    cursor_lost();  // wrapped to the next row, as far as the description can be trusted
  }
}

void Painter::write_bottom_right(const CellRow& row) {
  constexpr int r = kLastRow;
  switch (bottom_right_) {
    case BottomRight::kPlain:
    case BottomRight::kPendingWrap:
      move(r, kLastColumn);
      write_cell(r, kLastColumn, row[kLastColumn]);
      break;
    case BottomRight::kAutowrapOff:
      move(r, kLastColumn);
      out_ += caps_.autowrap_off;
      autowrap_off_ = true;
      write_cell(r, kLastColumn, row[kLastColumn]);
      out_ += caps_.autowrap_on;
      autowrap_off_ = false;
      break;
    case BottomRight::kInsertCharacter:
    case BottomRight::kInsertMode:
      // The last glyph goes into column 79 first; the one of column 79, inserted in front
      // of it, pushes it into column 80.
      move(r, kLastColumn - 1);
      write_cell(r, kLastColumn - 1, row[kLastColumn]);
      move(r, kLastColumn - 1);
      if (bottom_right_ == BottomRight::kInsertCharacter) {
        out_ += caps_.insert_character;
        write_cell(r, kLastColumn - 1, row[kLastColumn - 1]);
      } else {
        out_ += caps_.insert_mode_on;
        write_cell(r, kLastColumn - 1, row[kLastColumn - 1]);
        out_ += caps_.insert_mode_off;
      }
      cursor_at(r, kLastColumn, Wrap::kNone);
      break;
    case BottomRight::kOutsideRegion:
      // Setting a region moves the cursor on most terminals: it is placed again after.
      out_ += caps_.scroll_region_all;
      cursor_lost();
      move(r, kLastColumn);
      write_cell(r, kLastColumn, row[kLastColumn]);
      out_ += caps_.scroll_region_text_rows;
      cursor_lost();
      break;
    case BottomRight::kLeftAlone:
      break;
  }
}

void Painter::write_cells(int r, const CellRow& row, int from, int to) {
  int last = to;
  if (r == kLastRow && to == kLastColumn) {
    last = is_insert_way(bottom_right_) ? kLastColumn - 2 : kLastColumn - 1;
  }
  if (from <= last) {
    move(r, from);
    if (caps_.utf8) {
      write_utf8_run(row, from, last);
      cursor_after_glyph(r, last);
    } else {
      for (int column = from; column <= last; ++column) write_cell(r, column, row[column]);
    }
  }
  if (last != to) write_bottom_right(row);
}

// A line that comes in takes the pen's background on terminals with back colour erase,
// across the whole width of the terminal: on a larger terminal the pen is reset first
// (reset_pen_outside), so that the cells outside the console that come in with it are
// blank.
bool Painter::scroll_text_rows(int by) {
  const std::string& by_region = by > 0 ? caps_.scroll_forward : caps_.scroll_reverse;
  if (!caps_.scroll_region_text_rows.empty() && !by_region.empty()) {
    // The region holds the text rows: a line feed at its bottom (a reverse one at its
    // top) moves them and leaves the top bar alone.
    move(by > 0 ? kLastRow : kFirstTextRow, 0);
    reset_pen_outside();
    out_ += by_region;
    return true;
  }
  const std::string& by_lines = by > 0 ? caps_.delete_line : caps_.insert_line;
  // Without a region, a line deleted (or inserted) at row 2 moves every row below it,
  // also those below the console: a line inserted pushes row 25 into row 26, and
  // mend_outside deletes it there again.
  const bool can_mend = !caps_.delete_line.empty() && caps_.cursor_address.table.empty() &&
                        caps_.scroll_region_text_rows.empty();
  if (by_lines.empty() || (taller_ && by < 0 && !can_mend)) return false;
  move(kFirstTextRow, 0);
  reset_pen_outside();
  out_ += by_lines;
  cursor_lost();
  if (taller_ && by < 0) line_pushed_out_ = true;
  return true;
}

bool Painter::shift_row(int r, int by) {
  const std::string& how = by > 0 ? caps_.delete_character : caps_.insert_character;
  // A row moved along brings in a cell at one end, which must then be written: on the
  // last row that may be the cell that cannot be.
  if (how.empty() || (r == kLastRow && bottom_right_ == BottomRight::kLeftAlone)) return false;
  // On a wider terminal the whole row moves, the cells right of the console too: they
  // are moved back by the other one of the pair, where the cursor can get there.
  if (wider_ && (caps_.delete_character.empty() || caps_.insert_character.empty() ||
                 !caps_.cursor_address.table.empty())) {
    return false;
  }
  move(r, 0);
  out_ += how;
  if (wider_) row_shifted_[static_cast<std::size_t>(r)] = static_cast<int8_t>(by);
  return true;
}

// A character deleted at the start of a row pulls in a blank at the terminal's right
// edge, and terminals with back colour erase give it the pen's background; one inserted
// pushes the console's last cell out into column 81. The other move of the pair at
// column 81, with the pen reset, puts back the blanks there as the clear left them. A
// line inserted at row 2 is deleted again at row 26.
void Painter::mend_outside() {
  const bool rows_shifted =
      std::any_of(row_shifted_.begin(), row_shifted_.end(), [](int8_t by) { return by != 0; });
  if (!rows_shifted && !line_pushed_out_) return;
  reset_pen();
  for (int r = 0; r < kScreenRows; ++r) {
    const int by = row_shifted_[static_cast<std::size_t>(r)];
    if (by == 0) continue;
    move(r, kScreenColumns);
    out_ += by > 0 ? caps_.insert_character : caps_.delete_character;
  }
  if (line_pushed_out_) {
    move(kScreenRows, 0);
    out_ += caps_.delete_line;
    cursor_lost();
  }
}

// A cell that no frame holds (no foreground is 255): a cell of the terminal that is not
// known, and is written whatever the frame has there.
constexpr Cell kUnknownCell{0, 255, 255};

// Moving a row's cells costs a few bytes: it is done only when more cells than this
// would be written otherwise.
constexpr int kCellsWorthAShift = 8;

// +1 when the cells of a row moved one column left (Right), -1 when they moved right
// (Left), else 0: all but the cell that came in, compared as bytes, and enough of them
// changed in place for the move to pay.
int row_moved(const CellRow& next, const CellRow& old) {
  constexpr std::size_t kAllButOne = sizeof(Cell) * (kScreenColumns - 1);
  int by = 0;
  if (std::memcmp(next.data(), old.data() + 1, kAllButOne) == 0) {
    by = 1;
  } else if (std::memcmp(next.data() + 1, old.data(), kAllButOne) == 0) {
    by = -1;
  } else {
    return 0;
  }
  int changed = 0;
  for (int c = 0; c < kScreenColumns; ++c) changed += next[c] == old[c] ? 0 : 1;
  return changed > kCellsWorthAShift ? by : 0;
}

// How many text rows of `next` stand in `shown` `shift` rows further down.
int rows_matching(const Frame& shown, const Frame& next, int shift) {
  int matching = 0;
  for (int r = kFirstTextRow; r <= kLastRow; ++r) {
    const int from = r + shift;
    if (from >= kFirstTextRow && from <= kLastRow && same_row(next.cells[r], shown.cells[from])) {
      ++matching;
    }
  }
  return matching;
}

// +1 when the text rows moved up a line (Down), -1 when they moved down, else 0.
int text_rows_moved(const Frame& shown, const Frame& next) {
  const int in_place = rows_matching(shown, next, 0);
  const int up = rows_matching(shown, next, 1);
  const int down = rows_matching(shown, next, -1);
  if (up > in_place + 1 && up >= down) return 1;
  if (down > in_place + 1) return -1;
  return 0;
}

}  // namespace

void render_frame(const Frame* shown, const Frame& next, const TerminalCaps& caps, std::string& out,
                  const ScreenSize& size) {
  Painter painter(caps, size, out);
  // What each row of the terminal shows now: a row of `shown`, or nothing known.
  std::array<const CellRow*, kScreenRows> on_screen{};
  CellRow above_last;  // row 24 after a scroll, when the last cell was never written
  if (shown == nullptr) {
    out += caps.scroll_region_text_rows;
    out += caps.attributes_off;
    painter.attributes_lost();
    out += caps.clear_screen;
    if (caps.clear_screen.empty()) {
      painter.cursor_lost();
    } else {
      painter.cursor_at(0, 0, Wrap::kNone);
    }
  } else {
    // The last frame left the cursor in its resting place, never pending.
    const Place place = resting_place(*shown, caps);
    painter.cursor_at(place.row, place.column, Wrap::kNone);
    for (int r = 0; r < kScreenRows; ++r) on_screen[r] = &shown->cells[r];
    const int lines_moved = text_rows_moved(*shown, next);
    if (lines_moved != 0 && painter.scroll_text_rows(lines_moved)) {
      if (lines_moved > 0) {
        for (int r = kFirstTextRow; r < kLastRow; ++r) on_screen[r] = &shown->cells[r + 1];
        on_screen[kLastRow] = nullptr;
        if (bottom_right_way(caps, size) == BottomRight::kLeftAlone) {
          // The bottom right cell was never written: what moved up from it is not known.
          above_last = shown->cells[kLastRow];
          above_last[kLastColumn] = kUnknownCell;
          on_screen[kLastRow - 1] = &above_last;
        }
      } else {
        for (int r = kLastRow; r > kFirstTextRow; --r) on_screen[r] = &shown->cells[r - 1];
        on_screen[kFirstTextRow] = nullptr;
      }
    }
  }

  CellRow row_after_shift;  // a row of the terminal after its cells moved along
  for (int r = 0; r < kScreenRows; ++r) {
    const CellRow& row = next.cells[r];
    const CellRow* old = on_screen[r];
    if (old == nullptr) {
      painter.write_cells(r, row, 0, kLastColumn);
      continue;
    }
    if (same_row(row, *old)) continue;
    if (const int by = row_moved(row, *old); by != 0 && painter.shift_row(r, by)) {
      if (by > 0) {
        std::copy(old->begin() + 1, old->end(), row_after_shift.begin());
        row_after_shift[kLastColumn] = kUnknownCell;
      } else {
        std::copy(old->begin(), old->end() - 1, row_after_shift.begin() + 1);
        row_after_shift[0] = kUnknownCell;
      }
      old = &row_after_shift;
    }
    auto changed = [&](int column) { return !(row[column] == (*old)[column]); };
    int column = 0;
    while (column < kScreenColumns) {
      if (!changed(column)) {
        ++column;
        continue;
      }
      const int start = column;
      int end = column;
      int k = column + 1;
      while (k < kScreenColumns) {
        if (changed(k)) {
          end = k++;
          continue;
        }
        int gap_end = k;
        while (gap_end < kScreenColumns && !changed(gap_end)) ++gap_end;
        if (gap_end == kScreenColumns || gap_end - k > kLongestRewrittenGap) break;
        end = gap_end;
        k = gap_end + 1;
      }
      painter.write_cells(r, row, start, end);
      column = end + 1;
    }
  }
  painter.mend_outside();
  painter.finish();
  painter.leave_cursor_at(resting_place(next, caps));
}

std::string opening_sequence(const TerminalCaps& caps) {
  return caps.terminal_reset + caps.keypad_on + caps.cursor_invisible + caps.clear_screen;
}

std::string closing_sequence(const TerminalCaps& caps, const Frame* last, int notice_rows) {
  std::string out;
  out += caps.attributes_off;
  out += caps.exit_alt_charset;
  out += caps.scroll_region_all;
  out += caps.keypad_off;
  out += caps.cursor_normal;
  // The cursor goes to the start of the row below what the console shows, so what the
  // shell writes next covers nothing.
  if (last != nullptr) {
    const int row = last->cursor_row - 1 + (last->cursor_column != 1 ? 1 : 0);
    if (row <= kLastRow) {
      caps.cursor_address.append(out, row, 0);
      return out;
    }
    caps.cursor_address.append(out, kLastRow, 0);
  } else if (notice_rows > 0) {
    caps.cursor_address.append(out, std::min(notice_rows, kScreenRows) - 1, 0);
  } else {
    return out;
  }
  // From the last row, a line feed makes the row below (scrolling when there is none).
  out += caps.carriage_return;
  out += '\n';
  return out;
}

std::string render_notice(const std::vector<std::string>& lines, const TerminalCaps& caps) {
  std::string out;
  out += caps.scroll_region_all;
  out += caps.attributes_off;
  out += caps.exit_alt_charset;
  out += caps.clear_screen;
  const int rows = std::min(static_cast<int>(lines.size()), kScreenRows);
  for (int r = 0; r < rows; ++r) {
    caps.cursor_address.append(out, r, 0);
    for (const char c : lines[static_cast<std::size_t>(r)]) {
      const auto byte = static_cast<unsigned char>(c);
      out += byte < 0x20 || byte >= 0x7f ? '?' : c;
    }
  }
  return out;
}

}  // namespace pagorin
