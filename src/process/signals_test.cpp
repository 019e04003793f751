#include "process/signals.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <map>
#include <set>

#include "test_support.h"

namespace pagorin {
namespace {

// What the kernel does with a signal left to its default action.
enum class DefaultAction { kEndsProcess, kStopsProcess, kNothing, kNotOurs };

const char* name_of(DefaultAction a) {
  switch (a) {
    case DefaultAction::kEndsProcess:
      return "ends the process";
    case DefaultAction::kStopsProcess:
      return "stops the process";
    case DefaultAction::kNothing:
      return "does nothing";
    case DefaultAction::kNotOurs:
      return "cannot be handled";
  }
  return "?";
}

constexpr int kSurvived = 10;
constexpr int kCannotHandle = 11;

extern "C" void ignore_signal(int) {}

// The kernel as the oracle: a child with the signal unblocked and at its default action
// raises it, and the parent sees what became of the child. A signal that no handler can
// be put on (SIGKILL, SIGSTOP, the ones the C library keeps for itself) is not raised.
DefaultAction default_action(int signo) {
  const pid_t child = ::fork();
  if (child == 0) {
    // A process group of its own, whose parent stands outside it: a group the kernel
    // does not count as orphaned, so that a stop signal stops it instead of vanishing.
    ::setpgid(0, 0);
    const struct rlimit no_core = {0, 0};
    ::setrlimit(RLIMIT_CORE, &no_core);  // a fault's default writes no core file here
    struct sigaction handler = {};
    handler.sa_handler = ignore_signal;
    if (::sigaction(signo, &handler, nullptr) != 0) std::_Exit(kCannotHandle);
    ::signal(signo, SIG_DFL);
    sigset_t all;
    sigfillset(&all);
    ::sigprocmask(SIG_UNBLOCK, &all, nullptr);
    ::raise(signo);
    std::_Exit(kSurvived);
  }
  int status = 0;
  ::waitpid(child, &status, WUNTRACED);
  if (WIFSTOPPED(status)) {
    ::kill(child, SIGKILL);
    ::waitpid(child, &status, 0);
    return DefaultAction::kStopsProcess;
  }
  if (WIFSIGNALED(status) && WTERMSIG(status) == signo) return DefaultAction::kEndsProcess;
  if (WIFEXITED(status) && WEXITSTATUS(status) == kCannotHandle) return DefaultAction::kNotOurs;
  if (WIFEXITED(status) && WEXITSTATUS(status) == kSurvived) return DefaultAction::kNothing;
  ADD_FAILURE() << strsignal(signo) << ": the child ended with status " << status;
  return DefaultAction::kNotOurs;
}

// The roles follow from what each signal does by default: what would end the process
// ends the run, and nothing else does. The exceptions are the program's own choices.
TEST(Signals, EachSignalsRoleFollowsItsDefaultAction) {
  // Faults of the program itself: they end it as they would without the viewer.
  const std::set<int> faults = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGSYS, SIGABRT};
  // Signals that the program acts on although by default they change nothing or stop it.
  const std::map<int, SignalRole> own = {{SIGWINCH, SignalRole::kResize},
                                         {SIGTSTP, SignalRole::kStop},
                                         {SIGCONT, SignalRole::kContinue}};
  int ending = 0;
  for (int signo = 1; signo <= SIGRTMAX; ++signo) {
    const DefaultAction action = default_action(signo);
    SignalRole expected = SignalRole::kLeftAlone;
    if (own.count(signo) == 1) {
      expected = own.at(signo);
    } else if (action == DefaultAction::kEndsProcess && faults.count(signo) == 0) {
      expected = SignalRole::kEndsRun;
      ++ending;
    }
    EXPECT_EQ(signal_role(signo), expected)
        << signo << " (" << strsignal(signo) << "), which by default " << name_of(action);
  }
  // The oracle itself answered: most signals end a process by default.
  EXPECT_GT(ending, 40);
  EXPECT_EQ(default_action(SIGCHLD), DefaultAction::kNothing);
  EXPECT_EQ(default_action(SIGTTIN), DefaultAction::kStopsProcess);
  EXPECT_EQ(default_action(SIGKILL), DefaultAction::kNotOurs);
}

// Each case runs in a child process of its own: a handled signal is noted for good.
int ending_after_raising(int signo) {
  testing::install_signal_handlers_from_defaults();
  ::raise(signo);
  const int noted = ending_signal();
  if (noted == 0) return 2;
  return noted == signo ? 0 : 1;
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
        testing::install_signal_handlers_from_defaults();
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
        testing::install_signal_handlers_from_defaults();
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
        testing::install_signal_handlers_from_defaults();
        ::raise(SIGABRT);
        std::_Exit(0);
      },
      ::testing::KilledBySignal(SIGABRT), "");
}

}  // namespace
}  // namespace pagorin
