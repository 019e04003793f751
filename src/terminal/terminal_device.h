// The console shown in a real terminal.
//
// The device owns the terminal while the program runs: its modes (termios), the signals
// that concern it, the keys it sends and the one write of each frame. What a frame looks
// like in bytes is the renderer's business (frame_renderer.h), from the capabilities read
// once from the terminal's description (terminal_caps.h); keys are decoded by KeyDecoder,
// read from the terminal directly and without an unbounded queue, Esc alone acting after
// a short delay.
//
// There is no alternate screen, and nothing at the end clears or repaints: what the
// console shows at the end stays on the terminal. The terminal's own size holds; while it
// is smaller than 80x25 a notice says so, and a resize redraws. Signals are handled as
// process/signals.h says. Ctrl-Z gives the terminal back to the shell, and after any
// continue (from Ctrl-Z, STOP, bg and fg) the program's modes and the terminal's state
// are applied again and the frame is redrawn. A terminal that is slow to take output is
// waited for; one that stops reading never holds up a signal that ends the run.
#pragma once

#include <sys/types.h>

#include <array>
#include <memory>
#include <stdexcept>
#include <string>

#include "screen/console_device.h"
#include "screen/plain_report.h"

namespace pagorin {

// There is no terminal to run in: the message says why, in one line.
class TerminalUnavailable : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class TerminalSystem;

class TerminalDevice : public ConsoleDevice, public PlainReport {
 public:
  // Takes over the terminal on the standard input and output. Throws
  // TerminalUnavailable, having written nothing to the terminal, when they are not a
  // terminal, or its type is unknown or cannot place the cursor. A program started in
  // the background waits here until it is brought to the foreground.
  explicit TerminalDevice(bool utf8);
  // The same through `system` (terminal_system.h), which outlives the device: a test's
  // scripted one, or the real one.
  TerminalDevice(TerminalSystem& system, bool utf8);
  ~TerminalDevice() override;
  TerminalDevice(const TerminalDevice&) = delete;
  TerminalDevice& operator=(const TerminalDevice&) = delete;

  void show(const CellGrid& cells, int cursor_row, int cursor_column) override;
  void bell() override;
  int take_input(std::deque<Key>& keys, std::size_t limit) override;
  int wait_input(std::deque<Key>& keys, std::size_t limit) override;
  void between_steps(const FileProgress* progress) override;
  void end() override;
  PlainReport& plain_report() override;
  void write_plain(std::string_view text) override;
  bool at_terminal() override;
  void wait_plain_key() override;

 private:
  struct State;
  void draw();
  bool handle_signals();  // whether a stop, a continue or a resize made it redraw
  void suspend();
  void give_terminal_back();
  void take_terminal_again();
  int take_keys(std::deque<Key>& keys, std::size_t limit);
  bool raise_signal_of(const Key& key);
  bool read_more(int timeout_ms);
  ssize_t read_input();

  std::unique_ptr<State> state_;
  bool ended_ = false;

  // Bytes read from the terminal and not yet decoded. Reading stops while it is full, so
  // keys typed ahead wait in the terminal's own buffer, not in ours.
  std::array<char, 256> input_{};
  std::size_t input_length_ = 0;
  // Whether the bytes in input_ arrived together after an idle wait (Alt chords count).
  bool input_arrived_together_ = false;
};

}  // namespace pagorin
