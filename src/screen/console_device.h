// The console's one door to the outside.
//
// TextScreen keeps the 80x25 console as a model in memory; a ConsoleDevice shows that
// model somewhere and delivers the keyboard. Two devices exist: the terminal (ncurses)
// and a scripted one for tests. Nothing else in the program touches a terminal.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>

namespace pagorin {

constexpr int kScreenRows = 25;
constexpr int kScreenColumns = 80;

// One character cell: a code page 437 byte and its PC colours (foreground 0 to 31,
// where 16 to 31 blink; background 0 to 15).
struct Cell {
  uint8_t byte = ' ';
  uint8_t fg = 7;
  uint8_t bg = 0;
  bool operator==(const Cell&) const = default;
};

using CellRow = std::array<Cell, kScreenColumns>;
using CellGrid = std::array<CellRow, kScreenRows>;

// A key as the console delivers it: one character for an ordinary key (Esc is "\x1b"),
// or character 0 followed by the scan code for an extended key.
using Key = std::string;

// Raised by a device while it waits for input when the process got SIGINT, SIGTERM,
// SIGHUP or SIGQUIT (or the terminal went away). It is not a ViewerError: the run ends
// at once, without the error screen, with status 128 + signal.
struct ConsoleInterrupted {
  int signal;
};

class ConsoleDevice {
 public:
  virtual ~ConsoleDevice() = default;

  // Shows this frame. cursor_column is 81 when the cursor is pending past column 80.
  // The device keeps the frame to redraw it (after a resize, at the end).
  virtual void show(const CellGrid& cells, int cursor_row, int cursor_column) = 0;

  // Rings the bell.
  virtual void bell() = 0;

  // Appends the keys that are waiting, without blocking. Returns the number of key
  // presses seen, which counts presses of a modifier key alone that deliver no key.
  virtual int take_input(std::deque<Key>& keys) = 0;

  // Blocks until at least one new key press arrives, then appends the keys as
  // take_input does and returns the number of presses (one or more). Throws
  // ConsoleInterrupted when a terminating signal arrives while waiting.
  virtual int wait_input(std::deque<Key>& keys) = 0;

  // Gives the console back: the last frame stays visible, the cursor is shown where
  // the console's cursor stands. Safe to call more than once.
  virtual void end() = 0;

  // After end(): plain text on the standard output, for the report of a failure that
  // could not be shown on the console.
  virtual void write_plain(std::string_view text) = 0;

  // After end(): whether the standard input and output are both the terminal.
  virtual bool plain_is_console() = 0;

  // After end(): a short pause, the keyboard emptied, then one key waited for and taken
  // (not shown).
  virtual void wait_plain_key() = 0;
};

}  // namespace pagorin
