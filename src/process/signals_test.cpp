#include "process/signals.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

namespace pagorin {
namespace {

TEST(Signals, RoleOfEachSignal) {
  for (int signo :
       {SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGUSR1, SIGUSR2, SIGALRM, SIGPIPE, SIGVTALRM, SIGPROF,
        SIGXCPU, SIGXFSZ, SIGIO, SIGPWR, SIGSTKFLT, SIGRTMIN, SIGRTMIN + 5, SIGRTMAX}) {
    EXPECT_EQ(signal_role(signo), SignalRole::kEndsRun) << strsignal(signo);
  }
  for (int signo : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP, SIGSYS, SIGCHLD, SIGURG,
                    SIGTTIN, SIGTTOU, SIGKILL, SIGSTOP}) {
    EXPECT_EQ(signal_role(signo), SignalRole::kLeftAlone) << strsignal(signo);
  }
  EXPECT_EQ(signal_role(SIGWINCH), SignalRole::kResize);
  EXPECT_EQ(signal_role(SIGTSTP), SignalRole::kStop);
  EXPECT_EQ(signal_role(SIGCONT), SignalRole::kContinue);
}

// Each case runs in a child process of its own: a handled signal is noted for good.
int ending_after_raising(int signo) {
  install_signal_handlers();
  ::raise(signo);
  try {
    throw_if_ending();
  } catch (const RunInterrupted& interrupted) {
    return interrupted.signal == signo ? 0 : 1;
  }
  return 2;
}

TEST(SignalsDeathTest, AnEndingSignalIsNotedNotObeyed) {
  for (int signo : {SIGTERM, SIGUSR1, SIGALRM, SIGPIPE, SIGXFSZ, SIGRTMIN + 1}) {
    EXPECT_EXIT(std::_Exit(ending_after_raising(signo)), ::testing::ExitedWithCode(0), "")
        << strsignal(signo);
  }
}

TEST(SignalsDeathTest, OnlyTheFirstEndingSignalCounts) {
  EXPECT_EXIT(
      {
        install_signal_handlers();
        ::raise(SIGHUP);
        ::raise(SIGTERM);
        const PendingSignals pending = take_signals();
        std::_Exit(pending.ending == SIGHUP && ending_signal() == SIGHUP ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST(SignalsDeathTest, ResizeAndStopWakeTheWaitWithoutEndingTheRun) {
  EXPECT_EXIT(
      {
        install_signal_handlers();
        ::raise(SIGWINCH);
        char byte;
        const bool woken = ::read(signal_wake_fd(), &byte, 1) == 1 && byte == SIGWINCH;
        ::raise(SIGWINCH);
        const PendingSignals pending = take_signals();
        std::_Exit(woken && pending.resized && !pending.stopped && pending.ending == 0 &&
                           ending_signal() == 0
                       ? 0
                       : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST(SignalsDeathTest, ASignalIgnoredAtTheStartStaysIgnored) {
  EXPECT_EXIT(
      {
        ::signal(SIGHUP, SIG_IGN);
        install_signal_handlers();
        ::raise(SIGHUP);
        std::_Exit(ending_signal() == 0 ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST(SignalsDeathTest, AFaultKeepsItsDefaultAction) {
  EXPECT_EXIT(
      {
        install_signal_handlers();
        ::raise(SIGABRT);
        std::_Exit(0);
      },
      ::testing::KilledBySignal(SIGABRT), "");
}

}  // namespace
}  // namespace pagorin
