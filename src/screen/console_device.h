// The console's one door to the outside.
//
// TextScreen keeps the 80x25 console as a model in memory; a ConsoleDevice shows that
// model somewhere and delivers the keyboard. Two devices exist: the terminal (a
// renderer of our own over terminfo) and a scripted one for tests. Nothing else in the
// program touches a terminal.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string_view>

#include "process/signals.h"
#include "screen/console_cells.h"
#include "screen/plain_report.h"

namespace pagorin {

// How far a long pass over the file is: the bytes read so far of the file's size.
struct FileProgress {
  uint64_t bytes_read = 0;
  int64_t file_size = -1;  // -1 when the file gives none (it is read as a stream)
  bool operator==(const FileProgress&) const = default;
};

class ConsoleDevice {
 public:
  virtual ~ConsoleDevice() = default;

  // Shows this frame. cursor_column is 81 when the cursor is pending past column 80.
  // The device keeps the frame to redraw it (after a resize, at the end).
  virtual void show(const CellGrid& cells, int cursor_row, int cursor_column) = 0;

  // Rings the bell.
  virtual void bell() = 0;

  // Appends at most `limit` of the keys that are waiting, without blocking; the rest stay
  // where they are (in the terminal's own buffer), in order, for a later call. Returns
  // the number of key presses taken, which counts presses of a modifier key alone that
  // deliver no key. With a limit of 0 it only looks at what happened meanwhile (a
  // signal, a resize). Throws RunInterrupted when a signal has asked the run to end.
  virtual int take_input(std::deque<Key>& keys, std::size_t limit) = 0;

  // Blocks until at least one new key press arrives, then appends keys as take_input
  // does and returns the number of presses (one or more). Throws RunInterrupted when a
  // signal that ends the run arrives while waiting, or the terminal goes away.
  virtual int wait_input(std::deque<Key>& keys, std::size_t limit) = 0;

  // Work that runs long outside the wait for a key (a pass over the file) calls this
  // between its steps. The device acts on what came meanwhile, as take_input does, at
  // once: Ctrl-Z gives the terminal back and returns once continued, a resize redraws.
  // With `progress` it also shows how far the work is, in a notice drawn over the
  // console: the notice comes back after a stop or a resize, and the next frame takes
  // it down, the console untouched all along. Without, nothing new is drawn. When and
  // how often to pass a progress is the caller's choice. Throws RunInterrupted when a
  // signal has asked the run to end.
  virtual void between_steps(const FileProgress* progress) = 0;

  // Gives the console back: the last frame stays visible, the cursor is shown where
  // the console's cursor stands. Safe to call more than once.
  virtual void end() = 0;

  // After end(): where the report of a failure that could not be shown on the console
  // goes (plain_report.h).
  virtual PlainReport& plain_report() = 0;
};

}  // namespace pagorin
