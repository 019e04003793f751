// A slow, plain model of the console's writing rules, kept apart from TextScreen so
// that the two can be compared cell by cell.
//
// The cursor column runs from 1 to 81, where 81 is the position pending past the end of
// the row. Each byte is handled on its own, in the order the rules give them.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "screen/console_device.h"

namespace pagorin::reference {

class ConsoleModel {
 public:
  ConsoleModel();

  // Both return false, changing nothing, for values the console refuses.
  bool set_colors(int fg, int bg);
  bool move_to(int row, int column);
  void clear_screen();
  void write_text(std::string_view text);
  void write_line(std::string_view text);
  void write_number(int16_t n);
  void write_number_line(int16_t n);

  const CellGrid& cells() const { return cells_; }
  int row() const { return row_; }
  int column() const { return column_; }
  int fg() const { return fg_; }
  int bg() const { return bg_; }
  int bells() const { return bells_; }
  // How many times rows 1 to 24 moved up.
  int scrolls() const { return scrolls_; }

 private:
  void byte(unsigned char b);
  void glyph(unsigned char b);
  void line_break();
  void blank(int row);

  CellGrid cells_{};
  int fg_ = 7;
  int bg_ = 0;
  int row_ = 1;
  int column_ = 1;
  int bells_ = 0;
  int scrolls_ = 0;
};

}  // namespace pagorin::reference
