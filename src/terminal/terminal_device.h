// The console shown in a real terminal, through ncurses.
//
// Each cell is drawn as its code page 437 glyph (UTF-8 locales) or with the terminal's
// line-drawing set and ASCII stand-ins (other locales), always in explicit colours, in
// the style cell_style gives for what the terminal's description can show. Only the rows
// that changed since the last frame are handed to curses, and a frame reaches the
// terminal in one write. Keys are read from the terminal directly, without an unbounded
// queue, and decoded by KeyDecoder; Esc alone acts after a short delay.
//
// There is no alternate screen, and nothing at the end clears or repaints: what the
// console shows at the end stays on the terminal, in the console's colours. Where the
// cursor cannot be hidden it is parked in the bottom right cell. The terminal's own size
// holds (LINES and COLUMNS are not taken); while it is smaller than 80x25 a notice says
// so, and a resize redraws. Signals are handled as process/signals.h says; Ctrl-Z gives
// the terminal back to the shell and the console is redrawn when continued.
//
// The curses headers are included by terminal_device.cpp alone.
#pragma once

#include <array>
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
  // terminal, or its type is unknown or cannot place the cursor.
  explicit TerminalDevice(bool utf8);
  ~TerminalDevice() override;
  TerminalDevice(const TerminalDevice&) = delete;
  TerminalDevice& operator=(const TerminalDevice&) = delete;

  void show(const CellGrid& cells, int cursor_row, int cursor_column) override;
  void bell() override;
  int take_input(std::deque<Key>& keys, std::size_t limit) override;
  int wait_input(std::deque<Key>& keys, std::size_t limit) override;
  void end() override;
  void write_plain(std::string_view text) override;
  bool plain_is_console() override;
  void wait_plain_key() override;

 private:
  struct Curses;
  void draw();
  void redraw_all();
  void scroll_text_rows_if_moved();
  bool handle_signals();  // whether a stop or a resize made it redraw
  int take_keys(std::deque<Key>& keys, std::size_t limit);
  bool read_more(int timeout_ms);
  void suspend();
  void give_terminal_back();
  void take_terminal_again();
  void place_cursor_after_console();

  std::unique_ptr<Curses> curses_;
  CellGrid frame_{};
  int cursor_row_ = 1;
  int cursor_column_ = 1;
  bool ended_ = false;

  // Bytes read from the terminal and not yet decoded. Reading stops while it is full, so
  // keys typed ahead wait in the terminal's own buffer, not in ours.
  std::array<char, 256> input_{};
  std::size_t input_length_ = 0;
  // Whether the bytes in input_ arrived together after an idle wait (Alt chords count).
  bool input_fresh_ = false;
};

}  // namespace pagorin
