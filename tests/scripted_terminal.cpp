/*
 * Plays the terminal and the process in memory, so that a test decides what each call of the
 * device meets. Calls that can be scripted first take their outcome from next, which also applies
 * whatever arrives during the call, and then either fail through fail or act on the state kept in
 * the members. Signals pass through deliver, wake poll and are collected by take_signals. Time
 * moves only in advance, reached from poll and pause. Situations in which a real device would hang
 * throw TerminalStuck.
 */
#include "scripted_terminal.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace pagorin::testing {

std::string signal_name(int signo) {
  switch (signo) {
    case SIGHUP:
      return "SIGHUP";
    case SIGINT:
      return "SIGINT";
    case SIGQUIT:
      return "SIGQUIT";
    case SIGTERM:
      return "SIGTERM";
    case SIGTSTP:
      return "SIGTSTP";
    case SIGCONT:
      return "SIGCONT";
    case SIGWINCH:
      return "SIGWINCH";
    default:
      return std::to_string(signo);
  }
}

// The structure starts zeroed because name_of compares it byte for byte, including the fields not
// set here.
termios ScriptedTerminal::shell_modes() {
  termios modes{};
  modes.c_iflag = ICRNL | IXON;
  modes.c_oflag = OPOST | ONLCR;
  modes.c_cflag = CS8 | CREAD;
  modes.c_lflag = ISIG | ICANON | ECHO | ECHOE | IEXTEN;
  modes.c_cc[VINTR] = 0x03;
  modes.c_cc[VQUIT] = 0x1c;
  modes.c_cc[VSUSP] = 0x1a;
  modes.c_cc[VERASE] = 0x7f;
  modes.c_cc[VMIN] = 1;
  return modes;
}

ScriptedTerminal::ScriptedTerminal(TerminalCaps caps)
    : caps_(std::move(caps)), modes_(shell_modes()), flags_(O_RDWR) {}

// Adds to what is already queued, so several calls for one name line up in order.
void ScriptedTerminal::script(const std::string& call, std::vector<Outcome> outcomes) {
  std::vector<Outcome>& queue = script_[call];
  queue.insert(queue.end(), outcomes.begin(), outcomes.end());
}

// Only the first ending signal is kept. A continue also counts as a resize, since the window may
// have changed during the stop. A signal that is left alone returns early and does not wake poll.
void ScriptedTerminal::deliver(int signo) {
  switch (signal_role(signo)) {
    case SignalRole::kEndsRun:
      if (ending_ == 0) ending_ = signo;
      break;
    case SignalRole::kResize:
      pending_.resized = true;
      break;
    case SignalRole::kStop:
      pending_.stopped = true;
      break;
    case SignalRole::kContinue:
      pending_.resized = pending_.continued = true;
      break;
    case SignalRole::kLeftAlone:
      return;
  }
  woken_ = true;
}

// The order of the tests matters: the exact shell modes also have ICANON and ECHO set and would
// otherwise be named "other".
std::string ScriptedTerminal::name_of(const termios& modes) const {
  const termios shell = shell_modes();
  if (std::memcmp(&modes, &shell, sizeof modes) == 0) return "shell";
  if ((modes.c_lflag & (ICANON | ECHO)) != 0) return "other";
  return (modes.c_iflag & IXON) == 0 ? "program" : "raw";
}

// The arrivals are applied before the caller looks at the error, so a call can fail with a signal
// and still leave that signal pending. Keys that arrive during a read can be returned by that same
// read.
Outcome ScriptedTerminal::next(const std::string& call) {
  Outcome outcome;
  std::vector<Outcome>& queue = script_[call];
  if (!queue.empty()) {
    outcome = queue.front();
    queue.erase(queue.begin());
  }
  if (outcome.signal != 0) deliver(outcome.signal);
  input_ += outcome.keys;
  if (outcome.hangup) hung_up_ = true;
  return outcome;
}

// errno is set last, because building the log entry could change it.
int ScriptedTerminal::fail(const std::string& entry, int error) {
  calls_.push_back(entry + " -> " + strerrorname_np(error));
  errno = error;
  return -1;
}

// A negative timeout means a wait without end and adds no time.
void ScriptedTerminal::advance(int timeout_ms) {
  if (timeout_ms > 0) now_ += std::chrono::milliseconds(timeout_ms);
}

bool ScriptedTerminal::is_terminal(int fd) {
  calls_.push_back("isatty " + std::to_string(fd));
  return terminal_;
}

std::optional<TerminalCaps> ScriptedTerminal::read_description(const std::string&, bool,
                                                               std::string&) {
  return caps_;
}

int ScriptedTerminal::get_modes(termios& modes) {
  if (const Outcome outcome = next("tcgetattr"); outcome.error != 0) {
    return fail("tcgetattr", outcome.error);
  }
  calls_.push_back("tcgetattr");
  modes = modes_;
  return 0;
}

// A failed call is logged with the modes it asked for, but modes_ stays as it was.
int ScriptedTerminal::set_modes(const termios& modes) {
  const std::string entry = "tcsetattr " + name_of(modes);
  if (const Outcome outcome = next("tcsetattr"); outcome.error != 0) {
    return fail(entry, outcome.error);
  }
  calls_.push_back(entry);
  modes_ = modes;
  return 0;
}

// The waiting keys are dropped only when the call succeeds.
int ScriptedTerminal::discard_input() {
  if (const Outcome outcome = next("tcflush"); outcome.error != 0) {
    return fail("tcflush", outcome.error);
  }
  calls_.push_back("tcflush");
  input_.clear();
  return 0;
}

bool ScriptedTerminal::in_foreground() {
  calls_.push_back("tcgetpgrp");
  return foreground_;
}

bool ScriptedTerminal::window_size(int& height, int& width) {
  calls_.push_back("ioctl TIOCGWINSZ");
  height = kScreenRows;
  width = kScreenColumns;
  return true;
}

ssize_t ScriptedTerminal::read(char* buffer, std::size_t size) {
  const Outcome outcome = next("read");
  if (outcome.error != 0) return fail("read", outcome.error);
  // After a hangup the read reports the end of input, even if typed bytes are still waiting.
  if (hung_up_) {
    calls_.push_back("read -> 0");
    return 0;
  }
  if (input_.empty()) return fail("read", EAGAIN);
  const std::size_t got = std::min(size, input_.size());
  std::memcpy(buffer, input_.data(), got);
  input_.erase(0, got);
  calls_.push_back("read " + std::to_string(got));
  return static_cast<ssize_t>(got);
}

ssize_t ScriptedTerminal::write(const char* data, std::size_t size) {
  const Outcome outcome = next("write");
  if (outcome.error != 0) return fail("write", outcome.error);
  if (hung_up_) return fail("write", EIO);
  std::size_t taken = size;
  // A scripted count goes ahead of reading_, so a short write works even on a terminal that has
  // stopped reading. With 10 bytes and accepts 4, the log gets "write 4/10" and only those 4 bytes
  // join the output.
  if (outcome.accepts >= 0) {
    taken = std::min(size, static_cast<std::size_t>(outcome.accepts));
  } else if (!reading_) {
    // A real write would block here for good, so the test is ended instead.
    if ((flags_ & O_NONBLOCK) == 0) throw TerminalStuck{};
    return fail("write", EAGAIN);
  }
  calls_.push_back(taken == size ? "write"
                                 : "write " + std::to_string(taken) + "/" + std::to_string(size));
  output_.append(data, taken);
  writes_.emplace_back(data, taken);
  return static_cast<ssize_t>(taken);
}

int ScriptedTerminal::output_flags() {
  calls_.push_back("fcntl F_GETFL");
  return flags_;
}

int ScriptedTerminal::set_output_flags(int flags) {
  calls_.push_back((flags & O_NONBLOCK) != 0 ? "fcntl F_SETFL O_NONBLOCK" : "fcntl F_SETFL");
  flags_ = flags;
  return 0;
}

// Builds the log entry from the descriptors in the order given, then works out which are ready. A
// hangup marks the terminal's descriptors but not the wake descriptor, which depends on woken_
// alone.
int ScriptedTerminal::poll(pollfd* fds, nfds_t count, int timeout_ms) {
  std::string entry = "poll ";
  for (nfds_t i = 0; i < count; ++i) {
    if (i > 0) entry += "+";
    entry += fds[i].fd == kWakeFd ? "wake" : fds[i].events == POLLOUT ? "out" : "in";
  }
  entry += " " + std::to_string(timeout_ms);
  // A device that polls on and on without acting on the answer never ends its wait.
  constexpr std::size_t kEndlessPolls = 1000;
  // The size is checked first, so that stepping back 1000 entries stays inside the log. Any other
  // logged call among them means the device is still getting on with its work.
  if (calls_.size() >= kEndlessPolls &&
      std::all_of(calls_.end() - kEndlessPolls, calls_.end(),
                  [](const std::string& call) { return call.starts_with("poll"); })) {
    throw TerminalStuck{};
  }
  const Outcome outcome = next("poll");
  if (outcome.error != 0) return fail(entry, outcome.error);
  int ready = 0;
  std::string what;
  for (nfds_t i = 0; i < count && !outcome.timeout; ++i) {
    pollfd& fd = fds[i];
    fd.revents = 0;
    if (fd.fd == kWakeFd) {
      if (woken_) fd.revents = POLLIN;
    } else if (hung_up_) {
      fd.revents = POLLHUP;
    } else if (fd.events == POLLOUT) {
      if (reading_) fd.revents = POLLOUT;
    } else if (!input_.empty()) {
      fd.revents = POLLIN;
    }
    if (fd.revents == 0) continue;
    ++ready;
    what += what.empty() ? "" : "+";
    what += fd.fd == kWakeFd        ? "wake"
            : fd.revents == POLLHUP ? "hup"
            : fd.events == POLLOUT  ? "out"
                                    : "in";
  }
  if (ready == 0) {
    // A scripted timeout skips the loop above, so revents is cleared here as well.
    for (nfds_t i = 0; i < count; ++i) fds[i].revents = 0;
    // Nothing is ready and the wait has no limit, so it could never end.
    if (timeout_ms < 0) throw TerminalStuck{};
    advance(timeout_ms);
    calls_.push_back(entry + " -> timeout");
    return 0;
  }
  calls_.push_back(entry + " -> " + what);
  return ready;
}

// Clears the pending flags and the wake, but not ending_: every later call reports the ending
// signal again.
PendingSignals ScriptedTerminal::take_signals() {
  PendingSignals taken = pending_;
  taken.ending = ending_;
  pending_ = PendingSignals{};
  woken_ = false;
  return taken;
}

void ScriptedTerminal::stop_until_continued() {
  calls_.push_back("stop");
  // Only the arrivals of this outcome count, such as a signal that comes during the stop. The
  // continue follows them.
  next("stop");
  deliver(SIGCONT);
}

// The signal is only recorded as arrived, so the test process itself is not touched.
void ScriptedTerminal::raise_signal(int signo) {
  calls_.push_back("raise " + signal_name(signo));
  deliver(signo);
}

void ScriptedTerminal::pause(std::chrono::milliseconds length) {
  calls_.push_back("pause " + std::to_string(length.count()));
  advance(static_cast<int>(length.count()));
}

}  // namespace pagorin::testing
