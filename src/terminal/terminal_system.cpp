/*
 * Forwards terminal, signal and clock requests straight to the system and keeps no state between
 * calls; nothing is retried here, so an interrupted read or a short write reaches the caller as it
 * happened.
 */
#include "terminal/terminal_system.h"

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace pagorin {
namespace {

class RealTerminalSystem final : public TerminalSystem {
 public:
  bool is_terminal(int fd) override { return ::isatty(fd) != 0; }
  const char* terminal_type() override { return std::getenv("TERM"); }
  std::optional<TerminalCaps> read_description(const std::string& type, bool utf8,
                                               std::string& failure) override {
    return read_terminal_caps(type, STDOUT_FILENO, utf8, failure);
  }

  int get_modes(termios& modes) override { return ::tcgetattr(STDIN_FILENO, &modes); }
  int set_modes(const termios& modes) override {
    // TCSANOW applies the modes at once, neither waiting for pending output nor dropping unread
    // input.
    return ::tcsetattr(STDIN_FILENO, TCSANOW, &modes);
  }
  int discard_input() override { return ::tcflush(STDIN_FILENO, TCIFLUSH); }
  bool in_foreground() override {
    const pid_t group = ::tcgetpgrp(STDIN_FILENO);
    // A failed tcgetpgrp gives -1 and counts as foreground; otherwise group 500 asking while group
    // 400 owns the terminal gets false.
    return group < 0 || group == ::getpgrp();
  }
  bool window_size(int& height, int& width) override {
    struct winsize size = {};
    // The call can succeed and still report 0 rows or columns when the size was never set. Both
    // outputs are written only past this check, so on false the caller's values are unchanged.
    if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) != 0 || size.ws_row == 0 || size.ws_col == 0) {
      return false;
    }
    height = size.ws_row;
    width = size.ws_col;
    return true;
  }
  ssize_t read(char* buffer, std::size_t size) override {
    return ::read(STDIN_FILENO, buffer, size);
  }
  ssize_t write(const char* data, std::size_t size) override {
    return ::write(STDOUT_FILENO, data, size);
  }
  int output_flags() override { return ::fcntl(STDOUT_FILENO, F_GETFL); }
  int set_output_flags(int flags) override { return ::fcntl(STDOUT_FILENO, F_SETFL, flags); }
  int poll(pollfd* fds, nfds_t count, int timeout_ms) override {
    return ::poll(fds, count, timeout_ms);
  }

  // The pagorin:: prefix matters here and in the signal calls below: unqualified, the name would
  // find this member first and the call would recurse without end.
  void install_signal_handlers() override { pagorin::install_signal_handlers(); }
  int signal_wake_fd() override { return pagorin::signal_wake_fd(); }
  int ending_signal() override { return pagorin::ending_signal(); }
  PendingSignals take_signals() override { return pagorin::take_signals(); }
  void stop_until_continued() override { pagorin::stop_until_continued(); }
  void raise_signal(int signo) override { ::raise(signo); }

  Clock::time_point now() override { return Clock::now(); }
  // usleep, which a signal cuts short.
  void pause(std::chrono::milliseconds length) override {
    ::usleep(static_cast<useconds_t>(length.count() * 1000));
  }
};

}  // namespace

// The one instance is built on the first call and lasts until the program exits, so callers may
// keep the reference but must not delete it.
TerminalSystem& real_terminal_system() {
  static RealTerminalSystem system;
  return system;
}

}  // namespace pagorin
