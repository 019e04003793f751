// The console shown in a real terminal, through ncurses.
//
// Each cell is drawn as its code page 437 glyph (UTF-8 locales) or with the terminal's
// line-drawing set and ASCII stand-ins (other locales), always in explicit colours.
// Keys come in keypad mode and are turned into the console's keys; Esc alone acts at
// once. There is no alternate screen: what the console shows at the end stays on the
// terminal. A resize redraws; a terminal smaller than 80x25 shows a notice until it is
// large enough again. SIGINT, SIGTERM, SIGHUP and SIGQUIT end the wait for input with
// ConsoleInterrupted; Ctrl-Z stops the program with the terminal restored, and it
// redraws when continued. The curses headers are included by terminal_device.cpp alone.
#pragma once

#include <memory>
#include <stdexcept>
#include <string>

#include "screen/console_device.h"

namespace pagorin {

// There is no terminal to run in: the message says why, in one line.
class TerminalUnavailable : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class TerminalDevice : public ConsoleDevice {
 public:
  // Takes over the terminal on the standard input and output. Throws
  // TerminalUnavailable, having written nothing to the terminal, when they are not a
  // terminal or the terminal type is unknown.
  explicit TerminalDevice(bool utf8);
  ~TerminalDevice() override;
  TerminalDevice(const TerminalDevice&) = delete;
  TerminalDevice& operator=(const TerminalDevice&) = delete;

  void show(const CellGrid& cells, int cursor_row, int cursor_column) override;
  void bell() override;
  int take_input(std::deque<Key>& keys) override;
  int wait_input(std::deque<Key>& keys) override;
  void end() override;
  void write_plain(std::string_view text) override;
  bool plain_is_console() override;
  void wait_plain_key() override;

 private:
  struct Curses;
  void draw();
  bool handle_signals();  // whether a resize or a stop made it redraw
  int take_keys(std::deque<Key>& keys, bool chords);
  void suspend();
  static Key function_key(int code);
  void place_cursor_after_console();

  std::unique_ptr<Curses> curses_;
  CellGrid frame_{};
  int cursor_row_ = 1;
  int cursor_column_ = 1;
  bool ended_ = false;
};

}  // namespace pagorin
