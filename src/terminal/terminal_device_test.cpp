// The terminal device's decisions about its system calls, played against a scripted
// terminal: each row gives what the calls do (an interruption, a slow or vanished
// terminal, a signal at a given call) and states the calls the device makes and the
// bytes it writes. The end-to-end tests run the same paths on a real terminal.
#include "terminal/terminal_device.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "scripted_terminal.h"
#include "terminal/frame_renderer.h"

namespace pagorin {
namespace {

using testing::Outcome;
using testing::ScriptedTerminal;
using testing::signal_name;

// A small terminal description made by hand, so that the expected bytes can be computed from the
// same values the device is given. The bell is ten bytes long, which the partial writes below
// count on: "write 4/10" leaves six, and "write 3/6" then leaves three.
TerminalCaps test_caps() {
  TerminalCaps caps;
  caps.cursor_address = {"\x1b[", ";", "H", 1, 1, false, {}};
  caps.clear_screen = "\x1b[H\x1b[2J";
  caps.attributes_off = "\x1b[m";
  caps.cursor_normal = "\x1b[?25h";
  caps.bell = "\x1b[?5h\x1b[?5l";  // a visible bell: long enough to be cut short
  // dm1520's Right is ^\, the quit character.
  caps.key_strings = {{"\x1c", key::kRight}};
  return caps;
}

// The frame every trial shows first: blanks, the cursor at the top left.
Frame first_frame() {
  Frame frame;
  // The cells are filled explicitly because closing() and redraw() build their expected bytes from
  // this same frame; it has to equal what the device was shown.
  for (CellRow& row : frame.cells) row.fill(Cell{' ', 7, 0});
  return frame;
}

// Puts each call on an indented line of its own, starting with a line break, so that a failure
// message lists the calls below the row's name.
std::string joined(const std::vector<std::string>& calls) {
  std::string text;
  for (const std::string& call : calls) text += "\n  " + call;
  return text;
}

// What a trial that never ended its wait records as its signal.
constexpr int kStuck = -1;

// A device on a scripted terminal, its opening done and its first frame shown.
struct Trial {
  // `before_opening` scripts the calls made by the device's constructor; whatever a row scripts
  // after this constructor meets a device that has already opened and drawn.
  explicit Trial(const std::function<void(ScriptedTerminal&)>& before_opening = nullptr) {
    if (before_opening) before_opening(terminal);
    try {
      // When the constructor throws, the optional stays empty, so `device` also tells whether the
      // opening went through.
      device.emplace(terminal, true);
    } catch (const RunInterrupted& interrupted) {
      this->interrupted = interrupted.signal;
      return;
    }
    // Showing a frame here gives the device something it knows to be on the terminal. It costs one
    // more write after the opening, which the opening test takes off again.
    const Frame frame = first_frame();
    device->show(frame.cells, frame.cursor_row, frame.cursor_column);
  }
  // Runs `step`, noting a RunInterrupted it ends with; its calls alone stay in calls().
  void run(const std::function<void(Trial&)>& step) {
    // Both marks are set just before the step: the list of calls is emptied and the length of the
    // output noted. What the opening and the first frame did therefore counts neither in calls()
    // nor in written().
    terminal.clear_calls();
    written_before = terminal.output().size();
    try {
      step(*this);
    } catch (const RunInterrupted& interrupted) {
      this->interrupted = interrupted.signal;
    } catch (const testing::TerminalStuck&) {
      // The value is neither 0 nor a signal number, so it cannot be mistaken for a step that
      // returned or for one ended by a signal.
      this->interrupted = kStuck;
    }
  }
  std::string written() const { return terminal.output().substr(written_before); }

  // Declared before the device, hence destroyed after it: the device keeps a reference to this
  // terminal, and its destructor calls end(), which still makes calls on it.
  ScriptedTerminal terminal{test_caps()};
  std::optional<TerminalDevice> device;
  std::deque<Key> keys;
  int presses = 0;
  int interrupted = 0;
  std::size_t written_before = 0;
};

// One trial as data: what the terminal does, what the device is asked to do, and what must follow.
// The defaults describe a step that returns normally, leaves the program's modes set and takes no
// keys. `written` left at nullopt is not checked, while an empty string demands that nothing was
// written.
struct Row {
  const char* name;
  std::function<void(ScriptedTerminal&)> script;  // before the step
  std::function<void(Trial&)> step;
  std::vector<std::string> calls;  // what the step calls, in order
  int interrupted = 0;             // the signal the step ends the run with, if any
  std::string modes = "program";   // the terminal's modes afterwards
  std::optional<std::string> written = std::nullopt;  // the bytes the step wrote
  std::vector<Key> keys = {};                         // the keys it took
};

// Runs a row on a fresh device and checks what it states; returns the trial for more.
std::unique_ptr<Trial> check(const Row& row) {
  // On the heap, so that the terminal keeps its address when the trial is returned; the device
  // inside refers to it.
  auto trial = std::make_unique<Trial>();
  EXPECT_TRUE(trial->device.has_value()) << row.name;
  // The steps use the device without looking, so a row whose opening failed stops here, already
  // reported.
  if (!trial->device) return trial;
  trial->terminal.clear_calls();
  // The script runs after the opening and before the step. A signal it delivers is thus pending
  // when the step begins, and its outcomes are not used up by the opening's calls.
  if (row.script) row.script(trial->terminal);
  trial->run(row.step);
  const ScriptedTerminal& terminal = trial->terminal;
  EXPECT_EQ(terminal.calls(), row.calls)
      << row.name << ", the calls made:" << joined(terminal.calls());
  EXPECT_EQ(signal_name(trial->interrupted), signal_name(row.interrupted)) << row.name;
  EXPECT_EQ(terminal.modes_name(), row.modes) << row.name;
  // Checked for each row, since write_all may switch the output to non-blocking once a signal has
  // come. The flag belongs to the open terminal, which the shell shares, so it has to be cleared
  // again on the paths that give up too.
  EXPECT_EQ(terminal.flags() & O_NONBLOCK, 0) << row.name << ": the terminal is left O_NONBLOCK";
  if (row.written) {
    EXPECT_EQ(trial->written(), *row.written) << row.name;
  }
  EXPECT_EQ(std::vector<Key>(trial->keys.begin(), trial->keys.end()), row.keys) << row.name;
  return trial;
}

// A row's script that gives the next calls named `call` these outcomes.
std::function<void(ScriptedTerminal&)> scripted(std::string call, std::vector<Outcome> outcomes) {
  // The name and the outcomes move into the lambda, because it is called long after this
  // function's parameters are gone.
  return [call = std::move(call), outcomes = std::move(outcomes)](ScriptedTerminal& t) {
    t.script(call, outcomes);
  };
}

// The plainest way to a write: one send() of fixed bytes, with no signals looked at and no frame
// compared. The rows about writing use it for that reason.
void bell(Trial& t) { t.device->bell(); }
// With a limit of 0 the loop in take_keys does not run, so this only handles pending signals: no
// poll and no read appear among the calls.
void look(Trial& t) { t.presses = t.device->take_input(t.keys, 0); }
// The limit is above what the rows type, so taking ends when a poll of 0 ms finds nothing more.
// That is the "poll in 0 -> timeout" closing most of the lists of calls.
void take(Trial& t) { t.presses = t.device->take_input(t.keys, 10); }
void wait(Trial& t) { t.presses = t.device->wait_input(t.keys, 10); }

const std::string kBell = test_caps().bell;
const std::string kOpening = opening_sequence(test_caps());

// The closing as give_terminal_back writes it while no size notice is up: it is built from the
// frame wanted, which in these trials is the first frame.
std::string closing() {
  const Frame frame = first_frame();
  return closing_sequence(test_caps(), &frame);
}

// The null previous frame asks for a complete drawing. After a stop, a continue or a resize the
// device no longer trusts what the terminal shows and passes null as well, so the bytes must
// agree.
std::string redraw() {
  std::string out;
  render_frame(nullptr, first_frame(), test_caps(), out);
  return out;
}

// What giving the terminal back to the shell calls: the closing written, the shell's modes.
const std::vector<std::string> kGiveBack = {"tcgetpgrp", "write", "tcgetpgrp", "tcsetattr shell"};
// Ctrl-Z and the continue: the terminal given back, stopped, taken again, redrawn.
std::vector<std::string> suspend_calls() {
  // In the part given back, the first tcgetpgrp decides whether the closing may be written at all,
  // and the second is restore_modes asking again before it touches the modes.
  std::vector<std::string> calls = kGiveBack;
  // The first write here is the opening, the second the redraw. The size is asked between them
  // because the window may have changed while the program was stopped.
  for (const char* call : {"stop", "tcsetattr program", "write", "ioctl TIOCGWINSZ", "write"}) {
    calls.push_back(call);
  }
  return calls;
}

// Joins two lists of calls. An operand of + cannot be a bare braced list, which is why the rows
// spell out std::vector<std::string>{...}.
std::vector<std::string> operator+(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// The constructor's tcsetattr is the call under test. set_modes repeats it on EINTR only, looks
// for an ending signal before each try, and gives up on other errors; the constructor then looks
// for a signal once more before it writes anything.
TEST(TerminalDevice, TheOpeningSetsTheProgramsModesThroughInterruptions) {
  const std::vector<std::string> kChecks = {"isatty 0", "isatty 1", "tcgetattr"};
  const std::vector<std::string> kRest = {"ioctl TIOCGWINSZ", "write"};
  struct OpeningRow {
    const char* name;
    std::vector<Outcome> set_modes;  // the outcomes of its tcsetattr calls
    std::vector<std::string> calls;
    int interrupted;
    const char* modes;
  };
  // The two signal rows differ in whether the modes were set. With EINTR they were not, so there
  // is nothing to undo. When the call succeeded and SIGINT came with it, restore_modes has to run
  // before the constructor throws. EIO alone is not fatal: the opening is still written, under the
  // shell's modes.
  const OpeningRow rows[] = {
      {"the modes set, then the opening written",
       {},
       kChecks + std::vector<std::string>{"tcsetattr program"} + kRest,
       0,
       "program"},
      {"an interrupted tcsetattr is made again",
       {{.error = EINTR}, {.error = EINTR}},
       kChecks +
           std::vector<std::string>{"tcsetattr program -> EINTR", "tcsetattr program -> EINTR",
                                    "tcsetattr program"} +
           kRest,
       0,
       "program"},
      {"a signal that ends the run gives it up, and nothing is written",
       {{.error = EINTR, .signal = SIGTERM}},
       kChecks + std::vector<std::string>{"tcsetattr program -> EINTR"},
       SIGTERM,
       "shell"},
      {"a signal during a tcsetattr that went through: the shell's modes back",
       {{.signal = SIGINT}},
       kChecks + std::vector<std::string>{"tcsetattr program", "tcgetpgrp", "tcsetattr shell"},
       SIGINT,
       "shell"},
      {"a tcsetattr that fails otherwise leaves the modes as they are",
       {{.error = EIO}},
       kChecks + std::vector<std::string>{"tcsetattr program -> EIO"} + kRest,
       0,
       "shell"},
  };
  for (const OpeningRow& row : rows) {
    Trial trial([&](ScriptedTerminal& terminal) { terminal.script("tcsetattr", row.set_modes); });
    // A trial with a device has also shown its first frame; that last write is not part of the
    // opening and is cut off. Without a device there was no such write, and the list is taken
    // whole.
    const std::vector<std::string> calls(trial.terminal.calls().begin(),
                                         trial.terminal.calls().end() - (trial.device ? 1 : 0));
    EXPECT_EQ(calls, row.calls) << row.name << ", the calls made:" << joined(calls);
    EXPECT_EQ(signal_name(trial.interrupted), signal_name(row.interrupted)) << row.name;
    EXPECT_EQ(trial.terminal.modes_name(), row.modes) << row.name;
    if (trial.device) {
      // The opening must come before any other output, the first frame included.
      EXPECT_EQ(trial.terminal.writes().front(), kOpening) << row.name;
    } else {
      EXPECT_EQ(trial.terminal.output(), "") << row.name;
    }
  }
}

TEST(TerminalDevice, NotATerminalIsRefusedWithNothingWritten) {
  ScriptedTerminal terminal(test_caps());
  // The terminal check is the first thing the constructor does, so it throws before the modes are
  // read or changed.
  terminal.set_terminal(false);
  EXPECT_THROW(TerminalDevice(terminal, true), TerminalUnavailable);
  EXPECT_EQ(terminal.output(), "");
  EXPECT_EQ(terminal.modes_name(), "shell");
}

// These rows follow write_all through its loop. A signal does not by itself make a write fail: if
// the rest still goes out, bell() returns normally and the signal stays pending for the next look.
// RunInterrupted comes only when bytes had to be given up.
TEST(TerminalDevice, WritesWaitForASlowTerminalAndStopForAGoneOne) {
  // After a signal the rest has 200 ms in all, waited for in steps of at most 100. The first
  // EAGAIN finds 200 left and waits 100, the second finds 100 and waits 100, the third finds 0 and
  // gives up. The last fcntl puts the old flags back.
  const std::vector<std::string> kStuckAfterSignal = {
      "fcntl F_GETFL",   "fcntl F_SETFL O_NONBLOCK", "write -> EAGAIN", "poll out 100 -> timeout",
      "write -> EAGAIN", "poll out 100 -> timeout",  "write -> EAGAIN", "fcntl F_SETFL"};
  const Row rows[] = {
      {"a bell in one write", nullptr, bell, {"write"}, 0, "program", kBell},
      {"EAGAIN: a wait for POLLOUT, then the write",
       [](ScriptedTerminal& t) { t.script("write", {{.error = EAGAIN}}); },
       bell,
       {"write -> EAGAIN", "poll out 100 -> out", "write"},
       0,
       "program",
       kBell},
      {"a slow terminal is waited for as long as it takes",
       [](ScriptedTerminal& t) {
         // Two refusals with a wait that times out in between: without a signal no deadline is
         // set, so a timeout merely leads to another try.
         t.script("write", {{.error = EAGAIN}, {.error = EAGAIN}});
         t.script("poll", {{.timeout = true}});
       },
       bell,
       {"write -> EAGAIN", "poll out 100 -> timeout", "write -> EAGAIN", "poll out 100 -> out",
        "write"},
       0,
       "program",
       kBell},
      {"a short write goes on with the rest",
       scripted("write", {{.accepts = 4}, {.accepts = 3}}),
       bell,
       {"write 4/10", "write 3/6", "write"},
       0,
       "program",
       kBell},
      {"an interrupted write is made again",
       [](ScriptedTerminal& t) { t.script("write", {{.error = EINTR}}); },
       bell,
       {"write -> EINTR", "write"},
       0,
       "program",
       kBell},
      {"EIO: the terminal has gone, and nothing more is written",
       [](ScriptedTerminal& t) { t.script("write", {{.error = EIO}}); },
       [](Trial& t) {
         t.device->bell();
         // This second bell must make no call at all: the first one's failure marked the terminal
         // as gone, and send() returns at once from then on.
         t.device->bell();
         const Frame frame = first_frame();
         // The cursor differs from the first frame's, so there would be something to send; the
         // silence comes from the terminal being gone and not from an unchanged frame.
         t.device->show(frame.cells, 2, 2);
       },
       {"write -> EIO"},
       0,
       "program",
       ""},
      {"a write that takes nothing: the terminal has gone",
       [](ScriptedTerminal& t) { t.script("write", {{.accepts = 0}}); },
       [](Trial& t) {
         t.device->bell();
         // A write that returns 0 sets no errno to go by, so write_all treats it as the end of the
         // terminal; the second bell shows that this was remembered.
         t.device->bell();
       },
       {"write 0/10"},
       0,
       "program",
       ""},
      {"a hangup while waiting to write: the terminal has gone",
       [](ScriptedTerminal& t) {
         t.script("write", {{.error = EAGAIN}});
         t.script("poll", {{.hangup = true}});
       },
       [](Trial& t) {
         t.device->bell();
         // The hangup is learned from poll's revents and not from a failed write, yet it has to
         // silence later output in the same way.
         t.device->bell();
       },
       {"write -> EAGAIN", "poll out 100 -> hup"},
       0,
       "program",
       ""},
      {"a signal during a blocked write: a short wait, then given up, O_NONBLOCK put back",
       [](ScriptedTerminal& t) {
         t.stop_reading();
         // The signal arrives inside the first write, which still blocks. The next turn of the
         // loop sees it, sets the deadline and switches to O_NONBLOCK before writing again;
         // otherwise that write could hang on a terminal that is not reading.
         t.script("write", {{.error = EINTR, .signal = SIGTERM}});
       },
       bell, std::vector<std::string>{"write -> EINTR"} + kStuckAfterSignal, SIGTERM, "program",
       ""},
      {"after a signal the rest still goes out to a terminal that takes it",
       [](ScriptedTerminal& t) { t.script("write", {{.accepts = 4, .signal = SIGTERM}}); },
       bell,
       {"write 4/10", "fcntl F_GETFL", "fcntl F_SETFL O_NONBLOCK", "write", "fcntl F_SETFL"},
       0,
       "program",
       kBell},
      {"the end after a signal, to a terminal that stopped reading: the shell's modes back",
       [](ScriptedTerminal& t) {
         t.stop_reading();
         // The signal is pending before end() starts, so the closing is written without blocking
         // from its first try. When it is given up, send() throws RunInterrupted, which
         // give_terminal_back catches in order to reach the modes. That is why the row expects the
         // shell's modes and no interruption.
         t.deliver(SIGTERM);
       },
       [](Trial& t) { t.device->end(); },
       std::vector<std::string>{"tcgetpgrp"} + kStuckAfterSignal +
           std::vector<std::string>{"tcgetpgrp", "tcsetattr shell", "tcgetpgrp", "tcflush"},
       0, "shell", ""},
  };
  for (const Row& row : rows) check(row);
}

TEST(TerminalDevice, StopsAndContinuesGiveTheModesBackAndTakeThemAgain) {
  // A STOP from elsewhere cannot be caught, so nothing was given back beforehand; after the
  // continue only the taking half is due.
  const std::vector<std::string> kTakeAgain = {"tcsetattr program", "write", "ioctl TIOCGWINSZ",
                                               "write"};
  // In the last row two interruptions use up two of the three tries restore_modes allows itself,
  // so the third is the last that can succeed.
  const Row rows[] = {
      {"Ctrl-Z: the shell's modes, the stop, then the program's, the opening and a redraw",
       [](ScriptedTerminal& t) { t.deliver(SIGTSTP); }, look, suspend_calls(), 0, "program",
       closing() + kOpening + redraw()},
      {"Ctrl-Z and fg twice over", nullptr,
       [](Trial& t) {
         t.terminal.deliver(SIGTSTP);
         look(t);
         // The second stop must give the terminal back in full again. It does so only because
         // taking the terminal sets `holding`, without which give_terminal_back returns at once.
         t.terminal.deliver(SIGTSTP);
         look(t);
       },
       suspend_calls() + suspend_calls(), 0, "program",
       closing() + kOpening + redraw() + closing() + kOpening + redraw()},
      {"Ctrl-Z with its tcsetattr interrupted: made again",
       [](ScriptedTerminal& t) {
         t.deliver(SIGTSTP);
         // Outcomes are used in the order of the calls: the shell's modes are interrupted, then
         // set (the empty outcome), and the program's are interrupted once. The fourth call has no
         // outcome scripted and succeeds.
         t.script("tcsetattr", {{.error = EINTR}, {}, {.error = EINTR}});
       },
       look,
       {"tcgetpgrp", "write", "tcgetpgrp", "tcsetattr shell -> EINTR", "tcsetattr shell", "stop",
        "tcsetattr program -> EINTR", "tcsetattr program", "write", "ioctl TIOCGWINSZ", "write"},
       0,
       "program"},
      {"continued from outside (STOP, then CONT): the modes and the opening again, a redraw",
       [](ScriptedTerminal& t) { t.deliver(SIGCONT); }, look, kTakeAgain, 0, "program",
       kOpening + redraw()},
      {"a resize: a redraw",
       [](ScriptedTerminal& t) { t.deliver(SIGWINCH); },
       look,
       {"ioctl TIOCGWINSZ", "write"},
       0,
       "program",
       redraw()},
      {"ended while stopped: nothing written after the stop, the shell's modes stay",
       [](ScriptedTerminal& t) {
         t.deliver(SIGTSTP);
         // SIGTERM comes during the stop. set_modes looks for an ending signal before its first
         // try, so the program's modes are not set again, and take_terminal_again throws before it
         // writes the opening.
         t.script("stop", {{.signal = SIGTERM}});
       },
       look, kGiveBack + std::vector<std::string>{"stop"}, SIGTERM, "shell", closing()},
      {"Ctrl-Z in the background: nothing written, the shell's modes are its own",
       [](ScriptedTerminal& t) {
         t.deliver(SIGTSTP);
         // In the background give_terminal_back ends after its first tcgetpgrp: the closing and
         // the shell's modes are both skipped, because the terminal is already in the shell's
         // hands.
         t.set_foreground(false);
       },
       look,
       {"tcgetpgrp", "stop", "tcsetattr program", "write", "ioctl TIOCGWINSZ", "write"},
       0,
       "program",
       kOpening + redraw()},
      {"the end gives the terminal back and drops the keys not read",
       [](ScriptedTerminal& t) { t.type("abc"); }, [](Trial& t) { t.device->end(); },
       kGiveBack + std::vector<std::string>{"tcgetpgrp", "tcflush"}, 0, "shell", closing()},
      {"the end with the shell's modes cut short twice: made again",
       scripted("tcsetattr", {{.error = EINTR}, {.error = EINTR}}),
       [](Trial& t) { t.device->end(); },
       {"tcgetpgrp", "write", "tcgetpgrp", "tcsetattr shell -> EINTR", "tcsetattr shell -> EINTR",
        "tcsetattr shell", "tcgetpgrp", "tcflush"},
       0,
       "shell"},
  };
  for (const Row& row : rows) check(row);
}

TEST(TerminalDevice, TheWaitForAKeyEndsWithTheTerminal) {
  // In the lists of calls, "in+wake -1" is the unlimited wait on both the input and the signal
  // descriptor. The "poll in 0" after a read comes from take_keys, which has its one key and asks
  // whether more is there.
  const Row rows[] = {
      {"a key arrives",
       [](ScriptedTerminal& t) { t.script("poll", {{.keys = "x"}}); },
       wait,
       {"poll in+wake -1 -> in", "read 1", "poll in 0 -> timeout"},
       0,
       "program",
       "",
       {"x"}},
      {"an interrupted wait waits again",
       scripted("poll", {{.error = EINTR}, {.keys = "x"}}),
       wait,
       {"poll in+wake -1 -> EINTR", "poll in+wake -1 -> in", "read 1", "poll in 0 -> timeout"},
       0,
       "program",
       "",
       {"x"}},
      {"an interrupted read waits again",
       [](ScriptedTerminal& t) {
         t.script("poll", {{.keys = "x"}});
         // read_input reports an interrupted read as 0 bytes, not as a failure. The key is still
         // in the terminal, so the next poll is ready at once and the second read gets it.
         t.script("read", {{.error = EINTR}});
       },
       wait,
       {"poll in+wake -1 -> in", "read -> EINTR", "poll in+wake -1 -> in", "read 1",
        "poll in 0 -> timeout"},
       0,
       "program",
       "",
       {"x"}},
      {"a signal that ends the run ends the wait",
       [](ScriptedTerminal& t) { t.script("poll", {{.error = EINTR, .signal = SIGTERM}}); },
       wait,
       {"poll in+wake -1 -> EINTR"},
       SIGTERM},
      {"a hangup ends the run as SIGHUP",
       [](ScriptedTerminal& t) { t.script("poll", {{.hangup = true}}); },
       wait,
       {"poll in+wake -1 -> hup"},
       SIGHUP},
      {"the end of the terminal's input ends the run as SIGHUP",
       [](ScriptedTerminal& t) {
         t.script("poll", {{.keys = "x"}});
         // The poll announces input but the read returns 0, the end of the input. Taken for
         // "nothing yet", it would make the wait spin on a descriptor that stays ready.
         t.script("read", {{.hangup = true}});
       },
       wait,
       {"poll in+wake -1 -> in", "read -> 0"},
       SIGHUP},
      {"EIO on the read ends the run as SIGHUP",
       [](ScriptedTerminal& t) {
         t.script("poll", {{.keys = "x"}});
         t.script("read", {{.error = EIO}});
       },
       wait,
       {"poll in+wake -1 -> in", "read -> EIO"},
       SIGHUP},
      {"a resize in the wait redraws, and the wait goes on",
       scripted("poll", {{.signal = SIGWINCH}, {.keys = "x"}}),
       wait,
       {"poll in+wake -1 -> wake", "ioctl TIOCGWINSZ", "write", "poll in+wake -1 -> in", "read 1",
        "poll in 0 -> timeout"},
       0,
       "program",
       redraw(),
       {"x"}},
  };
  for (const Row& row : rows) check(row);
}

TEST(TerminalDevice, AnEscTypedAheadIsNoAltChord) {
  const Key x = "x";
  // Esc followed by x is one Alt chord only if both came in a single read after an idle wait that
  // nothing disturbed. The rows take away one of these conditions at a time; the order of the
  // bytes is the same throughout.
  const Row rows[] = {
      {"Esc and x waiting when the viewer looks: Esc, then x",
       [](ScriptedTerminal& t) { t.type("\x1bx"); },
       take,
       {"poll in 0 -> in", "read 2", "poll in 0 -> timeout"},
       0,
       "program",
       "",
       {key::kEsc, x}},
      {"a key from an idle wait, then Esc and x typed while the viewer was busy: Esc, then x",
       [](ScriptedTerminal& t) { t.script("poll", {{.keys = "a"}}); },
       [](Trial& t) {
         t.presses = t.device->wait_input(t.keys, 1);
         // The read of "a" had marked its bytes as arriving together. take_keys clears the mark
         // when the buffer is empty, before it reads again, so these two bytes do not inherit it.
         t.terminal.type("\x1bx");
         take(t);
       },
       {"poll in+wake -1 -> in", "read 1", "poll in 0 -> in", "read 2", "poll in 0 -> timeout"},
       0,
       "program",
       "",
       {"a", key::kEsc, x}},
      {"Esc and x left undecoded when Ctrl-Z came: Esc, then x",
       [](ScriptedTerminal& t) { t.script("poll", {{.keys = "a\x1bx"}}); },
       [](Trial& t) {
         // Three bytes are read but the limit is one key, so Esc and x stay in the device's
         // buffer, still marked as having come together. Handling the stop clears the mark, and
         // they decode as two keys without another read.
         t.presses = t.device->wait_input(t.keys, 1);
         t.terminal.deliver(SIGTSTP);
         take(t);
       },
       std::vector<std::string>{"poll in+wake -1 -> in", "read 3"} + suspend_calls() +
           std::vector<std::string>{"poll in 0 -> timeout"},
       0,
       "program",
       std::nullopt,
       {"a", key::kEsc, x}},
      {"Esc and x arriving together in an idle wait: one Alt chord, a key of no use",
       [](ScriptedTerminal& t) { t.script("poll", {{.keys = "\x1bx"}}); },
       wait,
       {"poll in+wake -1 -> in", "read 2", "poll in 0 -> timeout"},
       0,
       "program",
       "",
       {key::kUnused}},
      {"Esc and x after a resize in the wait: Esc, then x",
       scripted("poll", {{.signal = SIGWINCH}, {.keys = "\x1bx"}}),
       wait,
       {"poll in+wake -1 -> wake", "ioctl TIOCGWINSZ", "write", "poll in+wake -1 -> in", "read 2",
        "poll in 0 -> timeout"},
       0,
       "program",
       redraw(),
       {key::kEsc, x}},
      {"Esc and x typed while stopped: Esc, then x",
       [](ScriptedTerminal& t) { t.script("poll", {{.signal = SIGTSTP, .keys = "\x1bx"}}); },
       wait,
       std::vector<std::string>{"poll in+wake -1 -> in+wake"} + suspend_calls() +
           std::vector<std::string>{"read 2", "poll in 0 -> timeout"},
       0,
       "program",
       std::nullopt,
       {key::kEsc, x}},
      {"Esc alone acts after its delay",
       [](ScriptedTerminal& t) { t.type("\x1b"); },
       take,
       {"poll in 0 -> in", "read 1", "poll in 100 -> timeout", "poll in 0 -> timeout"},
       0,
       "program",
       "",
       {key::kEsc}},
      {"a sequence that comes apart is one key",
       [](ScriptedTerminal& t) {
         t.type("\x1b[");
         // The empty outcome is for the first poll, which finds the two bytes already typed. They
         // are more than a lone Esc, so the device waits 300 ms for the rest, not 100, and the
         // second poll brings the final byte.
         t.script("poll", {{}, {.keys = "A"}});
       },
       take,
       {"poll in 0 -> in", "read 2", "poll in 300 -> in", "read 1", "poll in 0 -> timeout"},
       0,
       "program",
       "",
       {key::kUp}},
  };
  for (const Row& row : rows) check(row);
}

TEST(TerminalDevice, ASignalCharacterInADescribedKeyIsAKeyAndALoneOneItsSignal) {
  Trial trial;
  // dm1520's Right is the quit character: the tty passes it on; ^C and ^Z keep theirs.
  const termios& modes = trial.terminal.modes();
  // The constructor found this character inside a described key and disabled it in the program's
  // modes; otherwise the tty would turn the Right key into SIGQUIT before the device could read
  // it.
  EXPECT_EQ(modes.c_cc[VQUIT], _POSIX_VDISABLE);
  EXPECT_EQ(modes.c_cc[VINTR], ScriptedTerminal::shell_modes().c_cc[VINTR]);
  EXPECT_EQ(modes.c_cc[VSUSP], ScriptedTerminal::shell_modes().c_cc[VSUSP]);

  const Row rows[] = {
      {"^\\ is Right, and raises nothing",
       [](ScriptedTerminal& t) { t.type("\x1c"); },
       take,
       {"poll in 0 -> in", "read 1", "poll in 0 -> timeout"},
       0,
       "program",
       "",
       {key::kRight}},
      {"kitty's Ctrl-C is the interrupt character alone: SIGINT, which the next look ends the "
       "run with",
       [](ScriptedTerminal& t) { t.type("\x1b[99;5u"); },
       [](Trial& t) {
         take(t);
         // Kitty's sequence names the key by its code, 99 for c, with 5 for Ctrl, and decodes to
         // the interrupt character alone. It raises the signal and is neither queued nor counted
         // as a press.
         EXPECT_EQ(t.presses, 0);
         // The raised signal is only pending after the first take; this one finds it in
         // handle_signals and throws before any poll.
         take(t);
       },
       {"poll in 0 -> in", "read 7", "raise SIGINT"},
       SIGINT},
      {"kitty's Ctrl-Z is the stop character alone: the next look stops as Ctrl-Z does",
       [](ScriptedTerminal& t) { t.type("\x1b[122;5u"); },
       [](Trial& t) {
         take(t);
         // The sequence is 122 for z with Ctrl, so what it raises is SIGTSTP. This look must give
         // exactly the calls of a Ctrl-Z taken by the tty.
         look(t);
       },
       std::vector<std::string>{"poll in 0 -> in", "read 8", "raise SIGTSTP"} + suspend_calls()},
  };
  for (const Row& row : rows) check(row);
}

// The wait of the plain report, after the end.
TEST(TerminalDevice, ThePlainReportWaitsForOneKeyInModesOfItsOwn) {
  // The order matters: the input is flushed after the pause, so keys typed during the pause are
  // dropped too, and before the wait that an answer is meant to end.
  const std::vector<std::string> kStart = {"tcgetattr", "pause 250", "tcflush", "tcsetattr raw"};
  const std::vector<std::string> kBack = {"tcgetpgrp", "tcsetattr shell"};
  struct PlainRow {
    const char* name;
    std::vector<Outcome> polls;
    std::vector<std::string> calls;
    int interrupted = 0;
    std::string left = "";  // what stays in the terminal for the shell
  };
  // One byte is enough to end the wait: of "\x1b[A" only the Esc is read, and "[A" is left in the
  // terminal. In the Ctrl-Z row the poll after the stop also reports the wake descriptor, which
  // does not end the wait by itself; the key read in the same round does.
  const PlainRow rows[] = {
      {"a key ends it; the keys typed before are dropped, the rest of the key is the shell's",
       {{.keys = "\x1b[A"}},
       kStart + std::vector<std::string>{"poll in+wake -1 -> in", "read 1"} + kBack,
       0,
       "[A"},
      {"a resize does not end it",
       {{.signal = SIGWINCH}, {.keys = "y"}},
       kStart +
           std::vector<std::string>{"poll in+wake -1 -> wake", "poll in+wake -1 -> in", "read 1"} +
           kBack},
      {"a signal that ends the run ends it, the modes put back first",
       {{.error = EINTR, .signal = SIGTERM}},
       kStart + std::vector<std::string>{"poll in+wake -1 -> EINTR"} + kBack,
       SIGTERM},
      {"Ctrl-Z: the shell's modes while stopped, its own again after",
       {{.error = EINTR, .signal = SIGTSTP}, {.keys = "y"}},
       kStart +
           std::vector<std::string>{"poll in+wake -1 -> EINTR", "tcgetpgrp", "tcsetattr shell",
                                    "stop", "tcsetattr raw", "poll in+wake -1 -> in+wake",
                                    "read 1"} +
           kBack},
      {"a hangup ends it",
       {{.hangup = true}},
       kStart + std::vector<std::string>{"poll in+wake -1 -> hup"} + kBack},
  };
  for (const PlainRow& row : rows) {
    Trial trial;
    // Ending the device first puts the shell's modes back, so these are the modes wait_plain_key
    // saves and has to restore.
    trial.device->end();
    // Typed after end(), which discards unread input itself; only the flush in wait_plain_key can
    // remove these keys, and the check of `left` shows that it did.
    trial.terminal.type("typed before");
    trial.terminal.script("poll", row.polls);
    trial.run([](Trial& t) { t.device->wait_plain_key(); });
    EXPECT_EQ(trial.terminal.calls(), row.calls)
        << row.name << ", the calls made:" << joined(trial.terminal.calls());
    EXPECT_EQ(signal_name(trial.interrupted), signal_name(row.interrupted)) << row.name;
    EXPECT_EQ(trial.terminal.modes_name(), "shell") << row.name;
    EXPECT_EQ(trial.terminal.input(), row.left) << row.name;
  }
}

TEST(TerminalDevice, ThePlainReportIsAnsweredAtATerminalOnly) {
  Trial trial;
  EXPECT_TRUE(trial.device->at_terminal());
  // The device was built at a terminal and now is no longer at one: at_terminal() has to ask the
  // system again and not rely on what the constructor found.
  trial.terminal.set_terminal(false);
  EXPECT_FALSE(trial.device->at_terminal());
  trial.device->end();
  // write_plain goes directly to write_all, past the console's frames, so it still works once the
  // device has ended.
  trial.run([](Trial& t) { t.device->write_plain("report"); });
  EXPECT_EQ(trial.written(), "report");
}

}  // namespace
}  // namespace pagorin
