/*
 * Keeps a grid of cells, a cursor and the current colours, and changes them one byte at a time.
 * Text and numbers both pass through write_text, which hands each byte to byte(); what is not a
 * control byte ends in glyph(). Line ends go to line_break(), which scrolls rows 1 to 24 when the
 * cursor can go no lower. A full row leaves the cursor pending in column 81, and the break waits
 * for the next glyph.
 */
#include "reference/console_model.h"

#include <string>

namespace pagorin::reference {
namespace {

constexpr int kRows = 25;
constexpr int kColumns = 80;
constexpr int kPending = 81;
constexpr int kLastScrollingRow = 24;

bool is_tab_stop(int column) {
  switch (column) {
    case 9:
    case 17:
    case 25:
    case 33:
    case 41:
    case 49:
    case 57:
    case 65:
    case 73:
      return true;
    default:
      return false;
  }
}

}  // namespace

ConsoleModel::ConsoleModel() {
  for (int r = 1; r <= kRows; ++r) blank(r);
}

bool ConsoleModel::set_colors(int fg, int bg) {
  if (fg < 0 || fg > 31 || bg < 0 || bg > 15) return false;
  fg_ = fg;
  bg_ = bg;
  return true;
}

bool ConsoleModel::move_to(int row, int column) {
  if (row < 1 || row > kRows || column < 1 || column > kColumns) return false;
  row_ = row;
  column_ = column;
  return true;
}

void ConsoleModel::clear_screen() {
  // Row 25 is blanked here too, while byte 12 leaves it alone.
  for (int r = 1; r <= kRows; ++r) blank(r);
  row_ = 1;
  column_ = 1;
}

void ConsoleModel::write_text(std::string_view text) {
  const int cells_left = column_ == kPending ? 0 : kColumns + 1 - column_;
  // The text is measured whole, control bytes included, before any of it is written. At column 78
  // three cells are left, so three bytes stay and four start on the next row. From column 1 a long
  // text is not moved but wraps in glyph().
  if (column_ > 1 && text.size() > static_cast<std::size_t>(cells_left)) line_break();
  for (char c : text) byte(static_cast<unsigned char>(c));
}

void ConsoleModel::write_line(std::string_view text) {
  write_text(text);
  line_break();
}

// A number is written as a sign place (a blank, or "-" when it is negative), its decimal
// digits without leading zeros, and one blank after them.
void ConsoleModel::write_number(int16_t n) {
  int magnitude = n < 0 ? -n : n;  // int: -32768 has no 16-bit magnitude
  std::string digits;
  do {
    digits.insert(digits.begin(), static_cast<char>('0' + magnitude % 10));
    magnitude /= 10;
  } while (magnitude > 0);
  write_text((n < 0 ? "-" : " ") + digits + " ");
}

void ConsoleModel::write_number_line(int16_t n) {
  write_number(n);
  line_break();
}

void ConsoleModel::byte(unsigned char b) {
  switch (b) {
    case 7:
      ++bells_;
      return;
    case 9:
      // At least one blank is written, so a tab on a stop goes to the next: 9 to 17. From 73 on it
      // fills the row and stops at pending.
      do {
        glyph(' ');
      } while (column_ != kPending && !is_tab_stop(column_));
      return;
    case 10:
    case 13:
      line_break();
      return;
    case 11:
      row_ = 1;
      column_ = 1;
      return;
    case 12:
      for (int r = 1; r <= kLastScrollingRow; ++r) blank(r);
      row_ = 1;
      column_ = 1;
      return;
    case 28:  // right, coming back in at the row's start
      column_ = column_ >= kColumns ? 1 : column_ + 1;
      return;
    case 29:  // left, coming back in at the row's end
      column_ = (column_ == 1 || column_ == kPending) ? kColumns : column_ - 1;
      return;
    case 30:  // up, within rows 1 to 24; row 25 moves only sideways
      if (row_ > 1 && row_ <= kLastScrollingRow) --row_;
      return;
    case 31:  // down, within rows 1 to 24
      if (row_ < kLastScrollingRow) ++row_;
      return;
    default:
      glyph(b);
  }
}

void ConsoleModel::glyph(unsigned char b) {
  if (column_ == kPending) line_break();
  cells_[row_ - 1][column_ - 1] = Cell{b, static_cast<uint8_t>(fg_), static_cast<uint8_t>(bg_)};
  ++column_;
}

void ConsoleModel::line_break() {
  column_ = 1;
  if (row_ < kLastScrollingRow) {
    ++row_;
    return;
  }
  // Ascending order matters, as each row is copied up before it is overwritten. A break on row 25
  // also scrolls and lands on row 24.
  for (int r = 1; r < kLastScrollingRow; ++r) cells_[r - 1] = cells_[r];
  blank(kLastScrollingRow);
  row_ = kLastScrollingRow;
  ++scrolls_;
}

void ConsoleModel::blank(int row) {
  cells_[row - 1].fill(Cell{' ', static_cast<uint8_t>(fg_), static_cast<uint8_t>(bg_)});
}

}  // namespace pagorin::reference
