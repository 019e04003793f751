#include "terminal/terminal_device.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <optional>
#include <string_view>
#include <utility>

#include "process/signals.h"
#include "terminal/frame_renderer.h"
#include "terminal/key_decoder.h"
#include "terminal/progress_notice.h"
#include "terminal/terminal_caps.h"
#include "terminal/terminal_messages.h"
#include "terminal/terminal_system.h"

namespace pagorin {
namespace {

// Esc alone acts after this many milliseconds without a following byte.
constexpr int kEscapeDelayMs = 100;
// The rest of a sequence that has begun (more than its Esc) is waited for this long: over
// a slow link its bytes may come apart.
constexpr int kSequenceDelayMs = 300;
// Once a signal has asked the run to end, what is left to write (the terminal given
// back) waits this long at most for a terminal that does not take output.
constexpr int kLastWriteWaitMs = 200;
// The plain report's wait for a key starts after this pause, and the keys typed during
// it are dropped: a key held down when the failure came does not answer it.
constexpr int kPlainKeyPauseMs = 250;

// Sets the terminal's modes. A program in the background is stopped by the call
// (SIGTTOU) until it is brought forward, and the call is made again then; a signal that
// ends the run gives up. Whether the modes were set.
bool set_modes(TerminalSystem& system, const termios& modes) {
  for (;;) {
    if (system.ending_signal() != 0) return false;
    if (system.set_modes(modes) == 0) return true;
    if (errno != EINTR) return false;
  }
}

// Puts the shell's modes back at once, whatever signal came. Only from the foreground:
// in the background the shell has the terminal, with modes of its own.
void restore_modes(TerminalSystem& system, const termios& modes) {
  if (!system.in_foreground()) return;
  constexpr int kTries = 3;  // a signal may cut the call short; it does not wait
  for (int i = 0; i < kTries; ++i) {
    if (system.set_modes(modes) == 0 || errno != EINTR) return;
  }
}

// How long one wait for a terminal that takes no output lasts before the program looks
// at its signals again.
constexpr int kSlowTerminalWaitMs = 100;

// Writes all of it to the terminal, waiting for a terminal that is slow to take it (also
// one left non-blocking by another program sharing it). Gives up when the terminal has
// gone (EIO, a hangup), and when a signal has asked the run to end and the terminal does
// not take the rest soon: from then on the writes do not block. Whether everything was
// written.
bool write_all(TerminalSystem& system, std::string_view data) {
  std::optional<int> blocking_flags;  // set while the writes are made not to block
  auto restore = [&] {
    if (blocking_flags) system.set_output_flags(*blocking_flags);
  };
  std::optional<TerminalSystem::Clock::time_point> give_up_at;
  while (!data.empty()) {
    if (!give_up_at && system.ending_signal() != 0) {
      give_up_at = system.now() + std::chrono::milliseconds(kLastWriteWaitMs);
      const int flags = system.output_flags();
      if (flags >= 0 && (flags & O_NONBLOCK) == 0 &&
          system.set_output_flags(flags | O_NONBLOCK) == 0) {
        blocking_flags = flags;
      }
    }
    const ssize_t done = system.write(data.data(), data.size());
    if (done > 0) {
      data.remove_prefix(static_cast<std::size_t>(done));
      continue;
    }
    if (done < 0 && errno == EINTR) continue;
    if (done == 0 || errno != EAGAIN) break;  // the terminal has gone
    int wait_ms = kSlowTerminalWaitMs;
    if (give_up_at) {
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(*give_up_at - system.now());
      if (left.count() <= 0) break;
      wait_ms = static_cast<int>(std::min<long long>(left.count(), wait_ms));
    }
    pollfd fd = {STDOUT_FILENO, POLLOUT, 0};
    if (system.poll(&fd, 1, wait_ms) > 0 && (fd.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) {
      break;
    }
  }
  restore();
  return data.empty();
}

}  // namespace

// The terminal's characters that raise a signal, each with its signal.
struct SignalCharacter {
  int index;  // into termios::c_cc
  int signal;
};
constexpr SignalCharacter kSignalCharacters[] = {
    {VINTR, SIGINT}, {VQUIT, SIGQUIT}, {VSUSP, SIGTSTP}};

struct TerminalDevice::State {
  explicit State(TerminalSystem& system) : system(system) {}

  TerminalSystem& system;
  TerminalCaps caps;
  std::optional<KeyDecoder> decoder;
  // The signal characters that reach the program as bytes: those the terminal sends in
  // a key of its own (dm1520's Right is ^\, the quit character), which the tty must
  // not take, and those kitty's keyboard protocol sends as sequences. Each raises its
  // signal when it comes alone.
  std::array<char, std::size(kSignalCharacters)> signal_bytes{};
  termios shell_modes{};
  termios program_modes{};
  bool have_modes = false;
  bool modes_applied = false;  // the program's modes are the terminal's
  bool holding = false;        // the terminal is the program's: the closing is due
  int height = kScreenRows;
  int width = kScreenColumns;
  // The frame the console wants shown, and the one the terminal shows (if known).
  Frame wanted;
  Frame shown;
  bool shown_valid = false;
  int notice_rows = 0;  // rows of the size notice on the terminal, 0 when none
  // The progress of a long pass over the file, drawn over the console until the next
  // frame; and whether the terminal shows it now.
  std::optional<FileProgress> progress;
  bool progress_drawn = false;
  std::string out;  // the bytes of one frame, kept to save allocations
  bool terminal_gone = false;

  void send(std::string_view bytes) {
    if (terminal_gone || bytes.empty()) return;
    if (!write_all(system, bytes)) {
      if (const int signo = system.ending_signal(); signo != 0) throw RunInterrupted{signo};
      terminal_gone = true;
    }
  }
  bool too_small() const { return height < kScreenRows || width < kScreenColumns; }
};

TerminalDevice::TerminalDevice(bool utf8) : TerminalDevice(real_terminal_system(), utf8) {}

TerminalDevice::TerminalDevice(TerminalSystem& system, bool utf8)
    : state_(std::make_unique<State>(system)) {
  if (!system.is_terminal(STDIN_FILENO) || !system.is_terminal(STDOUT_FILENO)) {
    throw TerminalUnavailable("standard input and output must be a terminal");
  }
  const char* term_variable = system.terminal_type();
  if (term_variable == nullptr || *term_variable == '\0') {
    throw TerminalUnavailable("TERM is not set");
  }

  system.install_signal_handlers();
  if (system.signal_wake_fd() < 0) {
    throw TerminalUnavailable(std::string("cannot start: ") + std::strerror(errno));
  }

  // The description is read and judged before anything is written, so that nothing
  // reaches a terminal the program cannot use.
  std::string failure;
  std::optional<TerminalCaps> caps = system.read_description(term_variable, utf8, failure);
  if (!caps) throw TerminalUnavailable(failure);
  State& s = *state_;
  s.caps = std::move(*caps);
  s.decoder.emplace(utf8);
  for (const auto& [bytes, key] : s.caps.key_strings) s.decoder->add_sequence(bytes, key);

  if (system.get_modes(s.shell_modes) == 0) {
    s.have_modes = true;
    termios& modes = s.program_modes;
    modes = s.shell_modes;
    // Keys as they are typed, not echoed; Ctrl-S and Ctrl-Q are keys like any other, not
    // flow control, which would freeze the view; Enter is 13. Ctrl-C, Ctrl-\ and Ctrl-Z
    // keep their signals.
    modes.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO | IEXTEN));
    modes.c_iflag &= static_cast<tcflag_t>(~(IXON | IXOFF | ICRNL | INLCR | IGNCR | ISTRIP));
    // The renderer moves the cursor with line feeds, which must arrive as they are.
    modes.c_oflag &= static_cast<tcflag_t>(~(ONLCR | OCRNL | ONLRET | TABDLY));
    modes.c_cc[VMIN] = 1;
    modes.c_cc[VTIME] = 0;
    // A key of the description's own that holds a signal character wins over the
    // signal: the tty passes that character on, and it raises the signal only alone.
    for (std::size_t i = 0; i < std::size(kSignalCharacters); ++i) {
      const cc_t c = modes.c_cc[kSignalCharacters[i].index];
      if (c == _POSIX_VDISABLE) continue;
      s.signal_bytes[i] = static_cast<char>(c);
      const bool in_a_key = std::any_of(
          s.caps.key_strings.begin(), s.caps.key_strings.end(), [c](const auto& described) {
            return described.first.find(static_cast<char>(c)) != std::string::npos;
          });
      if (in_a_key) modes.c_cc[kSignalCharacters[i].index] = _POSIX_VDISABLE;
    }
    // Started in the background, the program is stopped here until brought forward.
    s.modes_applied = set_modes(system, modes);
  }
  if (const int signo = system.ending_signal(); signo != 0) {
    if (s.modes_applied) restore_modes(system, s.shell_modes);
    throw RunInterrupted{signo};
  }
  system.window_size(s.height, s.width);
  s.holding = true;
  s.send(opening_sequence(s.caps));
}

TerminalDevice::~TerminalDevice() { end(); }

void TerminalDevice::show(const CellGrid& cells, int cursor_row, int cursor_column) {
  state_->wanted = Frame{cells, cursor_row, cursor_column};
  state_->progress.reset();  // a new frame takes the progress notice down
  if (!ended_) draw();
}

void TerminalDevice::between_steps(const FileProgress* progress) {
  handle_signals();
  if (progress == nullptr || ended_) return;
  state_->progress = *progress;
  draw();
}

void TerminalDevice::draw() {
  State& s = *state_;
  s.out.clear();
  // The progress notice goes over row 25 of the frame sent, never into the console's.
  Frame with_notice;
  const Frame* next = &s.wanted;
  if (s.too_small()) {
    std::vector<std::string> notice = size_notice(s.width, s.height);
    if (s.progress && static_cast<int>(notice.size()) < s.height) {
      notice.push_back(progress_notice_text(*s.progress, s.width));
    }
    s.out = render_notice(notice, s.caps);
    s.notice_rows = static_cast<int>(notice.size());
    s.shown_valid = false;
  } else {
    if (s.progress) {
      with_notice = s.wanted;
      CellRow& last = with_notice.cells[kScreenRows - 1];
      last = progress_notice_row(*s.progress, last);
      next = &with_notice;
    }
    render_frame(s.shown_valid ? &s.shown : nullptr, *next, s.caps, s.out,
                 ScreenSize{s.width, s.height});
    s.notice_rows = 0;
  }
  s.progress_drawn = s.progress.has_value();
  // Until the write is through the terminal shows nothing known: if it is cut short,
  // the next frame starts from nothing.
  s.shown_valid = false;
  s.send(s.out);
  if (s.notice_rows == 0 && !s.terminal_gone) {
    s.shown = *next;
    s.shown_valid = true;
  }
}

void TerminalDevice::bell() { state_->send(state_->caps.bell); }

bool TerminalDevice::handle_signals() {
  const PendingSignals pending = state_->system.take_signals();
  if (pending.ending != 0) throw RunInterrupted{pending.ending};
  if (pending.stopped) suspend();
  if (pending.continued && !pending.stopped) take_terminal_again();  // stopped from elsewhere
  const bool disturbed = pending.stopped || pending.resized || pending.continued;
  if (disturbed) {
    State& s = *state_;
    s.system.window_size(s.height, s.width);
    s.shown_valid = false;
    if (!ended_) draw();
    input_arrived_together_ = false;
  }
  return disturbed;
}

int TerminalDevice::take_input(std::deque<Key>& keys, std::size_t limit) {
  handle_signals();
  return take_keys(keys, limit);
}

// Reads once what the terminal has for us, into the free part of input_: the number of
// bytes, 0 when there were none after all (the read was interrupted, or another reader
// took them), -1 when the terminal has gone (the end of its input, an error).
ssize_t TerminalDevice::read_input() {
  const ssize_t got =
      state_->system.read(input_.data() + input_length_, input_.size() - input_length_);
  if (got > 0) {
    input_length_ += static_cast<std::size_t>(got);
    return got;
  }
  if (got < 0 && (errno == EINTR || errno == EAGAIN)) return 0;
  return -1;
}

// Reads what the terminal has for us, into the free part of input_, waiting at most
// timeout_ms for the first byte. Whether anything came.
bool TerminalDevice::read_more(int timeout_ms) {
  if (input_length_ == input_.size()) return false;
  TerminalSystem& system = state_->system;
  pollfd fd = {STDIN_FILENO, POLLIN, 0};
  // A signal (a resize) cuts the wait short: it goes on for the time that is left. One
  // that ends the run is seen by the caller's next look.
  const auto deadline = system.now() + std::chrono::milliseconds(timeout_ms);
  int ready;
  while ((ready = system.poll(&fd, 1, timeout_ms)) < 0 && errno == EINTR &&
         system.ending_signal() == 0) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - system.now());
    timeout_ms = static_cast<int>(std::max<long long>(0, left.count()));
  }
  if (ready <= 0 || (fd.revents & POLLIN) == 0) return false;
  return read_input() > 0;
}

// A signal character that reached the program as a key raises its signal, as the tty
// would have. Whether it was one.
bool TerminalDevice::raise_signal_of(const Key& key) {
  if (key.size() != 1 || key[0] == '\0') return false;
  State& s = *state_;
  for (std::size_t i = 0; i < std::size(kSignalCharacters); ++i) {
    if (s.signal_bytes[i] == key[0]) {
      s.system.raise_signal(kSignalCharacters[i].signal);
      return true;
    }
  }
  return false;
}

int TerminalDevice::take_keys(std::deque<Key>& keys, std::size_t limit) {
  const KeyDecoder& decoder = *state_->decoder;
  int presses = 0;
  while (static_cast<std::size_t>(presses) < limit) {
    if (input_length_ == 0) {
      input_arrived_together_ = false;
      if (!read_more(0)) break;
    }
    const std::string_view bytes(input_.data(), input_length_);
    DecodedKey decoded = decoder.decode(bytes, false, input_arrived_together_);
    if (!decoded.found) {
      // The start of a sequence: the rest comes at once, or Esc stands alone.
      if (!read_more(input_length_ == 1 ? kEscapeDelayMs : kSequenceDelayMs)) {
        decoded = decoder.decode(bytes, true, input_arrived_together_);
      } else {
        continue;
      }
    }
    std::memmove(input_.data(), input_.data() + decoded.length, input_length_ - decoded.length);
    input_length_ -= decoded.length;
    if (!decoded.press) continue;
    if (decoded.press_only) {
      ++presses;
      continue;
    }
    if (raise_signal_of(decoded.key)) break;  // seen by the next look at the signals
    keys.push_back(std::move(decoded.key));
    ++presses;
  }
  return presses;
}

int TerminalDevice::wait_input(std::deque<Key>& keys, std::size_t limit) {
  TerminalSystem& system = state_->system;
  // Keys count as arriving together after an idle wait only when nothing (a stop, a
  // resize) came between: keys typed while the viewer was stopped piled up.
  bool disturbed = false;
  for (;;) {
    if (handle_signals()) disturbed = true;
    // What is already here is taken; for anything more the wait below asks the terminal.
    if (input_length_ > 0) {
      const int presses = take_keys(keys, limit);
      if (presses > 0) return presses;
    }
    pollfd fds[2] = {{STDIN_FILENO, POLLIN, 0}, {system.signal_wake_fd(), POLLIN, 0}};
    if (system.poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      throw RunInterrupted{SIGHUP};
    }
    if ((fds[0].revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) {
      throw RunInterrupted{SIGHUP};  // the terminal went away
    }
    if (handle_signals()) disturbed = true;  // a signal that came with the keys
    if ((fds[0].revents & POLLIN) != 0 && input_length_ == 0) {
      const ssize_t got = read_input();
      if (got < 0) throw RunInterrupted{SIGHUP};  // the terminal went away
      if (got > 0) input_arrived_together_ = !disturbed;
    }
  }
}

// The terminal as the shell had it, with the cursor visible below what the console
// shows. What cannot be written (a terminal that stopped reading) is given up; the
// modes go back in any case. Once the shell has the terminal again (the program was
// stopped and put in the background), nothing of the program's goes there.
void TerminalDevice::give_terminal_back() {
  State& s = *state_;
  if (!s.holding) return;
  s.holding = false;
  if (!s.system.in_foreground()) return;
  try {
    if (s.progress_drawn) {
      // The shell gets the terminal as the console stands, without the notice; it comes
      // back when the program takes the terminal again.
      const std::optional<FileProgress> kept = std::exchange(s.progress, std::nullopt);
      draw();
      s.progress = kept;
    }
    s.send(closing_sequence(s.caps, s.notice_rows > 0 ? nullptr : &s.wanted, s.notice_rows));
  } catch (const RunInterrupted&) {
    // the run ends anyway; the modes below matter more
  }
  if (s.modes_applied) restore_modes(s.system, s.shell_modes);
  s.modes_applied = false;
}

// After a stop: the program's modes and the terminal's state again. From the background
// this waits until the program is brought forward; a signal that ends the run meanwhile
// ends it here, with nothing written.
void TerminalDevice::take_terminal_again() {
  State& s = *state_;
  if (s.have_modes) s.modes_applied = set_modes(s.system, s.program_modes) || s.modes_applied;
  if (const int signo = s.system.ending_signal(); signo != 0) throw RunInterrupted{signo};
  s.holding = true;
  s.send(opening_sequence(s.caps));
  s.shown_valid = false;
}

// Ctrl-Z: the terminal goes back to the shell and the process stops; once continued,
// the program takes the terminal again and the caller redraws.
void TerminalDevice::suspend() {
  give_terminal_back();
  state_->system.stop_until_continued();
  state_->system.take_signals();  // the continue that woke us is this stop's own
  take_terminal_again();
}

void TerminalDevice::end() {
  if (ended_) return;
  ended_ = true;
  give_terminal_back();
  // Keys typed but not read are the viewer's: they must not reach the shell.
  if (state_->system.in_foreground()) state_->system.discard_input();
}

PlainReport& TerminalDevice::plain_report() { return *this; }

void TerminalDevice::write_plain(std::string_view text) { write_all(state_->system, text); }

bool TerminalDevice::at_terminal() {
  return state_->system.is_terminal(STDIN_FILENO) && state_->system.is_terminal(STDOUT_FILENO);
}

void TerminalDevice::wait_plain_key() {
  TerminalSystem& system = state_->system;
  termios saved{};
  if (system.get_modes(saved) != 0) return;
  termios raw = saved;
  raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  system.pause(std::chrono::milliseconds(kPlainKeyPauseMs));
  system.discard_input();
  input_length_ = 0;
  set_modes(system, raw);
  // The wait ends with a key, or with a signal that ends the run (the terminal's modes
  // back first); Ctrl-Z stops; a resize changes nothing on a plain report.
  for (;;) {
    const PendingSignals pending = system.take_signals();
    if (pending.ending != 0) {
      restore_modes(system, saved);
      throw RunInterrupted{pending.ending};
    }
    if (pending.stopped) {
      restore_modes(system, saved);
      system.stop_until_continued();
      set_modes(system, raw);
    } else if (pending.continued) {
      set_modes(system, raw);
    }
    pollfd fds[2] = {{STDIN_FILENO, POLLIN, 0}, {system.signal_wake_fd(), POLLIN, 0}};
    if (system.poll(fds, 2, -1) < 0 && errno != EINTR) break;
    if ((fds[0].revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) break;
    char byte;
    if ((fds[0].revents & POLLIN) != 0 && system.read(&byte, 1) == 1) break;
  }
  restore_modes(system, saved);
}

}  // namespace pagorin
