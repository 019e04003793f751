#include "process/signals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>

namespace pagorin {
namespace {

// Signal numbers fit in one byte on Linux (1 to 64).
constexpr int kSignalSlots = 65;

volatile sig_atomic_t g_ending_signal = 0;
// Set by the handler whenever a byte went down the wake pipe: the pipe is read only
// then, not on every turn of the key loop.
volatile sig_atomic_t g_woken = 0;
int g_wake_pipe[2] = {-1, -1};
// The role of each signal, worked out before any handler can run.
SignalRole g_roles[kSignalSlots];

extern "C" void note_signal(int signo) {
  const int saved = errno;
  if (signo > 0 && signo < kSignalSlots && g_roles[signo] == SignalRole::kEndsRun &&
      g_ending_signal == 0) {
    g_ending_signal = signo;
  }
  const unsigned char byte = static_cast<unsigned char>(signo);
  g_woken = 1;
  [[maybe_unused]] ssize_t ignored = ::write(g_wake_pipe[1], &byte, 1);
  errno = saved;
}

}  // namespace

// clang-format off
SignalRole signal_role(int signo) {
  switch (signo) {
    case SIGWINCH:
      return SignalRole::kResize;
    case SIGTSTP:
      return SignalRole::kStop;
    case SIGCONT:
      return SignalRole::kContinue;
    // Faults of the program, and the signals whose default is to be ignored or to stop
    // (SIGTTIN and SIGTTOU stop a background job that touches the terminal, as wanted).
    case SIGSEGV: case SIGBUS: case SIGFPE: case SIGILL: case SIGTRAP: case SIGSYS:
    case SIGABRT: case SIGCHLD: case SIGURG: case SIGTTIN: case SIGTTOU: case SIGKILL:
    case SIGSTOP:
      return SignalRole::kLeftAlone;
    case SIGHUP: case SIGINT: case SIGQUIT: case SIGTERM: case SIGUSR1: case SIGUSR2:
    case SIGALRM: case SIGPIPE: case SIGVTALRM: case SIGPROF: case SIGXCPU: case SIGXFSZ:
    case SIGIO: case SIGPWR: case SIGSTKFLT:
      return SignalRole::kEndsRun;
    default:
      // The real-time signals end a process by default; nothing else is left.
      return signo >= SIGRTMIN && signo <= SIGRTMAX ? SignalRole::kEndsRun
                                                    : SignalRole::kLeftAlone;
  }
}
// clang-format on

void install_signal_handlers() {
  if (g_wake_pipe[0] < 0 && ::pipe2(g_wake_pipe, O_NONBLOCK | O_CLOEXEC) != 0) {
    g_wake_pipe[0] = g_wake_pipe[1] = -1;
  }
  struct sigaction action = {};
  action.sa_handler = note_signal;
  sigfillset(&action.sa_mask);  // one handler at a time
  action.sa_flags = 0;          // no SA_RESTART: a blocked wait or read must wake up
  for (int signo = 1; signo < kSignalSlots; ++signo) g_roles[signo] = signal_role(signo);
  for (int signo = 1; signo < kSignalSlots; ++signo) {
    if (g_roles[signo] == SignalRole::kLeftAlone) continue;
    struct sigaction before = {};
    if (::sigaction(signo, nullptr, &before) != 0) continue;
    // Ignored on purpose by whoever started us (nohup; a shell without job control that
    // ignores Ctrl-Z): it stays so.
    if (before.sa_handler == SIG_IGN && g_roles[signo] != SignalRole::kResize &&
        g_roles[signo] != SignalRole::kContinue) {
      continue;
    }
    ::sigaction(signo, &action, nullptr);
  }
}

int ending_signal() { return g_ending_signal; }

int signal_wake_fd() { return g_wake_pipe[0]; }

PendingSignals take_signals() {
  PendingSignals pending;
  pending.ending = g_ending_signal;
  if (g_woken == 0) return pending;
  g_woken = 0;  // cleared before the pipe is read, so a signal meanwhile is not missed
  unsigned char signals[64];
  ssize_t got;
  while (g_wake_pipe[0] >= 0 && (got = ::read(g_wake_pipe[0], signals, sizeof signals)) > 0) {
    for (ssize_t i = 0; i < got; ++i) {
      switch (signal_role(signals[i])) {
        case SignalRole::kResize:
          pending.resized = true;
          break;
        case SignalRole::kContinue:
          pending.resized = true;
          pending.continued = true;
          break;
        case SignalRole::kStop:
          pending.stopped = true;
          break;
        default:
          break;
      }
    }
  }
  pending.ending = g_ending_signal;
  return pending;
}

void stop_until_continued() {
  struct sigaction plain = {};
  plain.sa_handler = SIG_DFL;
  sigemptyset(&plain.sa_mask);
  struct sigaction ours = {};
  ::sigaction(SIGTSTP, &plain, &ours);
  ::raise(SIGTSTP);
  ::sigaction(SIGTSTP, &ours, nullptr);
}

}  // namespace pagorin
