// A terminal and a process for the terminal device to run against in a test.
//
// ScriptedTerminal is a TerminalSystem that keeps a small world in memory: the
// terminal's modes, its file flags, the keys waiting in it, whether it reads its output
// and whether it is still there; the signals that arrived and not yet taken; a clock
// that moves only when the device waits. Every call succeeds as the world allows,
// unless the test scripted the outcome of that call: the next calls of a name take the
// scripted outcomes in order (an error, a short write, a signal or keys arriving during
// the call, the terminal going away), then succeed again.
//
// Each call is written into calls() in a short form ("tcsetattr program -> EINTR",
// "write 4/10", "poll in+wake -1 -> in"), and the bytes the terminal took into output(),
// so that a test states the calls and the bytes a path makes. A wait without end with
// nothing scripted to end it, and polls without end, throw TerminalStuck.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "terminal/terminal_system.h"

namespace pagorin::testing {

// What one call does instead of succeeding plainly.
struct Outcome {
  int error = 0;          // the call fails with this errno
  int accepts = -1;       // write: the bytes taken (a short write); -1: what the world allows
  int signal = 0;         // a signal that arrives during the call
  std::string keys = "";  // bytes that arrive from the keyboard during the call
  bool hangup = false;    // the terminal goes away during the call
  bool timeout = false;   // poll: nothing becomes ready, the whole timeout passes
};

struct TerminalStuck {};

class ScriptedTerminal : public TerminalSystem {
 public:
  // The modes of a shell's terminal: canonical, echoing, ^C ^\ ^Z as signals.
  static termios shell_modes();

  explicit ScriptedTerminal(TerminalCaps caps);

  // The next calls named `call` (the first word of their entry in calls()) take these.
  void script(const std::string& call, std::vector<Outcome> outcomes);
  // Bytes waiting in the terminal now, typed ahead.
  void type(std::string_view bytes) { input_ += bytes; }
  // A signal arrives now.
  void deliver(int signo);
  // The terminal stops taking output: writes wait (EAGAIN when they may not block).
  void stop_reading() { reading_ = false; }
  void set_terminal(bool yes) { terminal_ = yes; }
  void set_foreground(bool yes) { foreground_ = yes; }
  void clear_calls() { calls_.clear(); }

  const std::vector<std::string>& calls() const { return calls_; }
  const std::string& output() const { return output_; }
  // Each write that took bytes, with the bytes it took.
  const std::vector<std::string>& writes() const { return writes_; }
  const std::string& input() const { return input_; }
  const termios& modes() const { return modes_; }
  // "shell", "program" (keys as typed, no flow control), "raw" (only ICANON and ECHO
  // off: the plain report's wait) or "other".
  std::string modes_name() const { return name_of(modes_); }
  int flags() const { return flags_; }

  // TerminalSystem
  bool is_terminal(int fd) override;
  const char* terminal_type() override { return "scripted"; }
  std::optional<TerminalCaps> read_description(const std::string& type, bool utf8,
                                               std::string& failure) override;
  int get_modes(termios& modes) override;
  int set_modes(const termios& modes) override;
  int discard_input() override;
  bool in_foreground() override;
  bool window_size(int& height, int& width) override;
  ssize_t read(char* buffer, std::size_t size) override;
  ssize_t write(const char* data, std::size_t size) override;
  int output_flags() override;
  int set_output_flags(int flags) override;
  int poll(pollfd* fds, nfds_t count, int timeout_ms) override;
  void install_signal_handlers() override {}
  int signal_wake_fd() override { return kWakeFd; }
  int ending_signal() override { return ending_; }
  PendingSignals take_signals() override;
  void stop_until_continued() override;
  void raise_signal(int signo) override;
  Clock::time_point now() override { return now_; }
  void pause(std::chrono::milliseconds length) override;

 private:
  static constexpr int kWakeFd = 9;

  std::string name_of(const termios& modes) const;
  // The outcome scripted for the next call of this name (a plain one when none is left),
  // its arrivals (signal, keys, hangup) applied.
  Outcome next(const std::string& call);
  // Logs the call as failed with `error`, which errno takes: -1, as the call returns.
  int fail(const std::string& entry, int error);
  void advance(int timeout_ms);

  TerminalCaps caps_;
  std::map<std::string, std::vector<Outcome>> script_;
  std::vector<std::string> calls_;
  std::string output_;
  std::vector<std::string> writes_;
  std::string input_;
  termios modes_;
  int flags_;
  bool reading_ = true;
  bool hung_up_ = false;
  bool terminal_ = true;
  bool foreground_ = true;
  int ending_ = 0;
  PendingSignals pending_;
  bool woken_ = false;
  Clock::time_point now_{};
};

// The signal's name, "SIGINT"; its number for others.
std::string signal_name(int signo);

}  // namespace pagorin::testing
