// The terminal device's wait for a key after a plain report, on a real pseudo-terminal:
// a child process has the terminal as its standard input and output and as its
// controlling terminal, as the viewer has its own, and ends its run with the plain report
// exactly as the viewer does; the test types on the terminal's other side and looks at
// what became of the child. The viewer itself comes to the plain report only when the
// error screen cannot be built (no memory left), which no test of the whole binary can
// bring about at will.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "process/signals.h"
#include "screen/text_screen.h"
#include "terminal/terminal_device.h"
#include "test_support.h"

namespace pagorin {
namespace {

constexpr char kPrompt[] = "Hit any key to return to system";
constexpr int kKeyLeftForTheShell = 3;
constexpr int kNoTerminal = 4;
constexpr int kModesNotBack = 5;

// In the child: the run's end with a plain report, then what the shell would find.
// Exits 0 when the key was taken and the terminal is in line mode with echo again,
// kModesNotBack when it is not, kKeyLeftForTheShell when a byte still waits to be read,
// 128 + the signal when one ended the wait.
[[noreturn]] void report_and_exit() {
  ::setenv("TERM", "xterm-256color", 1);
  testing::install_signal_handlers_from_defaults();
  int status = 0;
  try {
    TerminalDevice device(true);
    TextScreen screen(device);
    screen.end_with_plain_report("\nOut of string space in module PAGORIN\n",
                                 std::string("\n") + kPrompt);
  } catch (const RunInterrupted& interrupted) {
    std::_Exit(128 + interrupted.signal);
  } catch (...) {
    std::_Exit(kNoTerminal);
  }
  // The shell's next read: whatever the terminal still holds, without waiting.
  termios modes{};
  ::tcgetattr(STDIN_FILENO, &modes);
  if ((modes.c_lflag & ICANON) == 0 || (modes.c_lflag & ECHO) == 0) std::_Exit(kModesNotBack);
  modes.c_lflag &= static_cast<tcflag_t>(~ICANON);
  modes.c_cc[VMIN] = 0;
  modes.c_cc[VTIME] = 0;
  ::tcsetattr(STDIN_FILENO, TCSANOW, &modes);
  char byte;
  if (::read(STDIN_FILENO, &byte, 1) == 1) status = kKeyLeftForTheShell;
  std::_Exit(status);
}

// One child on a pseudo-terminal of 80x25, ended and waited for in any case.
class ReportOnATerminal {
 public:
  ReportOnATerminal() {
    winsize size = {};
    size.ws_row = 25;
    size.ws_col = 80;
    pid_ = ::forkpty(&master_, nullptr, nullptr, &size);
    if (pid_ == 0) report_and_exit();
  }
  ~ReportOnATerminal() {
    if (pid_ > 0 && status_ < 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    if (master_ >= 0) ::close(master_);
  }
  bool started() const { return pid_ > 0; }

  // Reads what the child writes until the prompt has come and the child waits for the
  // key, its terminal out of line mode (after the pause that empties the keyboard).
  bool wait_for_the_key_wait() {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
      read_for(10);
      termios modes{};
      if (output_.find(kPrompt) != std::string::npos && ::tcgetattr(master_, &modes) == 0 &&
          (modes.c_lflag & ICANON) == 0) {
        return true;
      }
      if (ended()) return false;
    }
    return false;
  }

  void type(const std::string& keys) {
    ASSERT_EQ(::write(master_, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
  }
  void resize(int rows, int columns) {
    winsize size = {};
    size.ws_row = static_cast<unsigned short>(rows);
    size.ws_col = static_cast<unsigned short>(columns);
    ::ioctl(master_, TIOCSWINSZ, &size);
  }
  void signal(int signo) { ::kill(pid_, signo); }

  // Whether the child has ended (without waiting).
  bool ended() {
    if (status_ >= 0) return true;
    int status = 0;
    if (::waitpid(pid_, &status, WNOHANG) != pid_) return false;
    status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 1000 + WTERMSIG(status);
    return true;
  }
  // The exit status once the child has ended within a few seconds, else -1.
  int status() {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!ended() && std::chrono::steady_clock::now() < deadline) read_for(10);
    return status_;
  }
  // Whether the terminal is back in the modes it had before the wait (line mode, echo).
  bool in_line_mode_with_echo() {
    termios modes{};
    return ::tcgetattr(master_, &modes) == 0 && (modes.c_lflag & ICANON) != 0 &&
           (modes.c_lflag & ECHO) != 0;
  }
  const std::string& output() const { return output_; }

 private:
  void read_for(int ms) {
    pollfd fd = {master_, POLLIN, 0};
    if (::poll(&fd, 1, ms) > 0 && (fd.revents & POLLIN) != 0) {
      char buffer[4096];
      const ssize_t got = ::read(master_, buffer, sizeof buffer);
      if (got > 0) output_.append(buffer, static_cast<std::size_t>(got));
    }
  }

  int master_ = -1;
  pid_t pid_ = -1;
  int status_ = -1;
  std::string output_;
};

TEST(TerminalDevicePlainReport, TheKeyThatEndsTheWaitIsTakenNotLeftForTheShell) {
  ReportOnATerminal run;
  ASSERT_TRUE(run.started());
  ASSERT_TRUE(run.wait_for_the_key_wait()) << run.output();
  run.type("x");
  EXPECT_EQ(run.status(), 0) << "3: the key was left for the shell; 5: the modes not put back";
  EXPECT_EQ(run.output().find('x', run.output().find(kPrompt)), std::string::npos)
      << "the key was shown";
}

TEST(TerminalDevicePlainReport, AResizeGoesOnWaiting) {
  ReportOnATerminal run;
  ASSERT_TRUE(run.started());
  ASSERT_TRUE(run.wait_for_the_key_wait()) << run.output();
  run.resize(30, 100);
  // The resize is taken at once; a wait that it ended would have ended long before this.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_FALSE(run.ended()) << "the resize ended the wait, with status " << run.status();
  run.type("x");
  EXPECT_EQ(run.status(), 0);
}

TEST(TerminalDevicePlainReport, ASignalThatEndsTheRunEndsTheWaitWithoutAKey) {
  for (const int signo : {SIGTERM, SIGHUP}) {
    SCOPED_TRACE(strsignal(signo));
    ReportOnATerminal run;
    ASSERT_TRUE(run.started());
    ASSERT_TRUE(run.wait_for_the_key_wait()) << run.output();
    run.signal(signo);
    EXPECT_EQ(run.status(), 128 + signo) << "-1: still waiting for a key";
    EXPECT_TRUE(run.in_line_mode_with_echo());
  }
}

}  // namespace
}  // namespace pagorin
