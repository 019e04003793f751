// The operating system as the terminal device sees it.
//
// Every call the device makes to reach the terminal (its modes, its bytes, its size, the
// process group that owns it), the signals that concern it and the clock it waits by go
// through a TerminalSystem, so that what the device decides about each outcome (an
// interrupted call, a terminal that is slow or has gone, a stop and a continue) can be
// played from a script in a test. The real one, real_terminal_system(), makes the system
// calls on the standard input and output, and the signal calls of process/signals.h.
//
// Each call does what the call it is named after does: a result of -1 means a failure,
// with errno set. The terminal is the standard input for its modes and keys, and the
// standard output for its bytes, its size and its file flags; poll names the terminal by
// those descriptors and the signal wake by signal_wake_fd().
#pragma once

#include <poll.h>
#include <sys/types.h>
#include <termios.h>

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>

#include "process/signals.h"
#include "terminal/terminal_caps.h"

namespace pagorin {

class TerminalSystem {
 public:
  using Clock = std::chrono::steady_clock;

  virtual ~TerminalSystem() = default;

  // --- Before the terminal is taken ------------------------------------------------
  // isatty(fd), for the standard input (0) or output (1).
  virtual bool is_terminal(int fd) = 0;
  // The terminal's type, from TERM; null when unset.
  virtual const char* terminal_type() = 0;
  // The description of that type, as read_terminal_caps reads it for the standard output.
  virtual std::optional<TerminalCaps> read_description(const std::string& type, bool utf8,
                                                       std::string& failure) = 0;

  // --- The terminal ----------------------------------------------------------------
  virtual int get_modes(termios& modes) = 0;        // tcgetattr
  virtual int set_modes(const termios& modes) = 0;  // tcsetattr, TCSANOW
  virtual int discard_input() = 0;                  // tcflush, TCIFLUSH
  // Whether the program's process group is the terminal's foreground one (or the
  // terminal names none): tcgetpgrp against getpgrp.
  virtual bool in_foreground() = 0;
  // TIOCGWINSZ: false when it fails or gives a size of 0.
  virtual bool window_size(int& height, int& width) = 0;
  virtual ssize_t read(char* buffer, std::size_t size) = 0;
  virtual ssize_t write(const char* data, std::size_t size) = 0;
  virtual int output_flags() = 0;               // fcntl F_GETFL
  virtual int set_output_flags(int flags) = 0;  // fcntl F_SETFL
  virtual int poll(pollfd* fds, nfds_t count, int timeout_ms) = 0;

  // --- Signals (process/signals.h) -------------------------------------------------
  virtual void install_signal_handlers() = 0;
  virtual int signal_wake_fd() = 0;
  virtual int ending_signal() = 0;
  virtual PendingSignals take_signals() = 0;
  virtual void stop_until_continued() = 0;
  virtual void raise_signal(int signo) = 0;

  // --- Time ------------------------------------------------------------------------
  virtual Clock::time_point now() = 0;
  virtual void pause(std::chrono::milliseconds length) = 0;
};

// The system itself.
TerminalSystem& real_terminal_system();

}  // namespace pagorin
