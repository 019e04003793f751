// The text console: 80 columns by 25 rows of cells, counted from 1, and its keyboard.
//
// TextScreen is pure logic. It holds the cells, the current colours and the cursor,
// applies every writing rule of the console (the line break before a text that does not
// fit on the row, the pending position after column 80, the control bytes, the scrolling
// of rows 1 to 24) and keeps the queue of keys. It hands finished frames to a
// ConsoleDevice only when the program is about to wait for a key.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string_view>

#include "screen/console_cells.h"
#include "screen/console_device.h"

namespace pagorin {

// Rows 1 to 24 scroll; row 25 never does.
constexpr int kScrollRows = 24;
// The most keys the console holds taken from the device: what a wait for a new key
// press must set aside first. The terminal's own buffer holds no more than this (the
// kernel's 4 KiB), and beyond it keys stay where they are.
constexpr std::size_t kKeyQueueCapacity = 4096;
// Tab stops lie at columns 9, 17, ..., 73.
constexpr int kTabWidth = 8;
constexpr int kLastTabStop = 73;

// The PC text palette.
enum PcColour : int {
  kBlack = 0,
  kBlue = 1,
  kRed = 4,
  kLightGrey = 7,
  kYellow = 14,
  kWhite = 15,
};

// Whether the console acts on this byte when it is written (the bell, tab, line feed,
// home, form feed, carriage return and the four cursor moves) instead of showing its
// glyph.
bool console_acts_on(uint8_t byte);

class TextScreen {
 public:
  explicit TextScreen(ConsoleDevice& device);

  // Selects the 80x25 colour text mode; the console is always in it, so nothing changes.
  void set_text_mode();
  // Blanks every cell in the current colours; cursor to row 1, column 1.
  void clear_screen();
  // Colours for what is written or cleared next. ViewerError 5 for a foreground outside
  // 0 to 31 or a background outside 0 to 15, and nothing changes.
  void set_colors(int fg, int bg);
  // Places the cursor. ViewerError 5 for a row outside 1 to 25 or a column outside 1 to 80.
  void move_to(int row, int column);
  // Writes s from the cursor in the current colours. A text longer than the cells left
  // on the row starts on the next row (unless the cursor is in column 1).
  void write_text(std::string_view s);
  // write_text, then a line break.
  void write_line(std::string_view s);
  // The console's number format: a blank (or "-"), the decimal digits, one blank.
  void write_number(int16_t n);
  void write_number_line(int16_t n);

  // Takes the oldest waiting key; empty when none waits. Never blocks.
  Key poll_key();
  // Waits for a new key press: keys already waiting do not end it, and nothing is
  // taken, so the next poll_key gets the oldest waiting key.
  void wait_key();
  // Waits until a key waits (one typed ahead counts) and takes it.
  Key read_key();
  // Shows the frame and blocks until some key press arrives; takes nothing.
  void wait_for_input();
  // Hands the current frame to the device.
  void present();
  // Between the steps of long work: passes the progress to show, or none, to the device,
  // which acts on a stop or a resize meanwhile (ConsoleDevice::between_steps). The
  // console does not change.
  void between_steps(const FileProgress* progress) { device_.between_steps(progress); }

  const CellGrid& cells() const { return cells_; }
  // Puts back the cells of a rectangle (rows and columns from 1) from a saved grid.
  void restore_cells(const CellGrid& saved, int top, int left, int bottom, int right);
  int cursor_row() const { return row_; }
  // 81 while the cursor is pending past column 80.
  int cursor_column() const { return pending_wrap_ ? kScreenColumns + 1 : column_; }

  // The way out for a failure that the console itself cannot show: gives the console
  // back to the terminal, where its last frame stays, and gives the device's plain
  // report (give_plain_report in plain_report.h). The console is not used again.
  void end_with_plain_report(std::string_view report, std::string_view prompt);

 private:
  std::size_t queue_room() const;
  void put_glyph(uint8_t byte);
  void act_on(uint8_t byte);
  void line_break();
  void scroll_text_rows();
  void blank_row(int row);

  ConsoleDevice& device_;
  CellGrid cells_{};
  uint8_t fg_ = 7;
  uint8_t bg_ = 0;
  int row_ = 1;
  int column_ = 1;
  // A glyph written in column 80 leaves the cursor here, past the row's end, and the
  // next glyph first breaks the line: so a full row, row 25 too, never scrolls.
  bool pending_wrap_ = false;
  std::deque<Key> keys_;
};

}  // namespace pagorin
