// The signals the viewer handles, and what each asks of it.
//
// A handler only notes the signal and wakes whoever waits (a byte down a pipe); the
// program acts on it at its next look, never inside the handler. Every signal whose
// default action would end the process ends the run instead: the wait for a key and
// the file reader both look for it, the reader between blocks and whenever a read is
// interrupted (a read that blocks, on a FIFO-like file or a stalled network file system,
// is cut short by the signal and not retried). The run then ends as any other ending
// does, with the terminal restored, and the process exits with 128 + the signal.
// Faults of the program itself (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGSYS,
// SIGABRT) keep their default action: the faulting code must not carry on. A signal that
// was ignored when the program started (nohup, a background job, Ctrl-Z under a shell
// without job control) stays ignored.
#pragma once

namespace pagorin {

// Thrown where the program notices that a signal asked the run to end. It is not a
// ViewerError: the run ends at once, without the error screen.
struct RunInterrupted {
  int signal;
};

enum class SignalRole {
  kEndsRun,    // the run ends, status 128 + signal
  kResize,     // the terminal's size may have changed: redraw
  kStop,       // Ctrl-Z: give the terminal back and stop until continued
  kContinue,   // continued after a stop: take the terminal again and redraw
  kLeftAlone,  // default action (faults, and signals that are ignored by default)
};

// What the program does with this signal number.
SignalRole signal_role(int signo);

// Installs the handlers for every signal that has a role other than kLeftAlone. Safe to
// call more than once.
void install_signal_handlers();

// The first signal that asked the run to end, or 0.
int ending_signal();

// Readable whenever a handled signal arrived since the last take_signals().
int signal_wake_fd();

// What arrived since the last look.
struct PendingSignals {
  int ending = 0;          // as ending_signal()
  bool stopped = false;    // Ctrl-Z
  bool resized = false;    // a resize, or continued after a stop
  bool continued = false;  // continued after any stop, ours or not (STOP, bg, fg)
};

// Empties the wake pipe and tells what it held.
PendingSignals take_signals();

// Stops the process as Ctrl-Z would without our handler, and returns once continued.
// Work that runs long outside the wait for a key (a pass over the file) asks the
// terminal's owner between its steps to act on a pending stop (see ConsoleDevice), so
// that Ctrl-Z acts at once there too.
void stop_until_continued();

}  // namespace pagorin
