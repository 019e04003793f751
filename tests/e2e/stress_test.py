"""The real binary on a pseudo-terminal under stress: a terminal that stops reading, job
control from an interactive shell (a start in the background, a stop from outside,
Ctrl-Z with bg), a terminal left non-blocking by another program, Ctrl-Z during a long
count, the bytes of a key coming apart on a slow link, a TERM too long for terminfo.

Job control runs in a real interactive shell (bash -i) on the pty, so that stops,
continues and the terminal's foreground group are what a user's shell makes them.
"""

import fcntl
import os
import resource
import signal
import struct
import sys
import tempfile
import termios
import time
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from pty_driver import (Pty, pagorin_binary, process_state, runs,  # noqa: E402
                        session_members, terminal_environment, wait_until)
from tmux_driver import Pane  # noqa: E402

BINARY = pagorin_binary()

# An ending signal, or Ctrl-Z, must act within this long, whatever the terminal does.
PROMPTLY = 1.0
DOWN, PG_DN, F1, ESC = b"\x1b[B", b"\x1b[6~", b"\x1bOP", b"\x1b"


def lines_file(count, width=0):
    """`count` lines "line N", each filled to `width` with its number again, so that a
    page differs from the next in nearly every cell; CR LF after each."""
    def line(n):
        text = b"line %d" % n
        while len(text) < width:
            text += b" %05d" % n
        return text[:width] if width else text
    return b"".join(line(n) + b"\r\n" for n in range(1, count + 1))


def raw_modes(fd):
    """Whether the terminal is in the viewer's modes: no line editing, no echo."""
    lflag = termios.tcgetattr(fd)[3]
    return not lflag & (termios.ICANON | termios.ECHO)


def unread_output(fd):
    """How many bytes the program on the terminal wrote that the master has not read."""
    return struct.unpack("i", fcntl.ioctl(fd, termios.FIONREAD, b"\0\0\0\0"))[0]


def shells_modes(fd):
    lflag = termios.tcgetattr(fd)[3]
    return bool(lflag & termios.ICANON and lflag & termios.ECHO)


class StressCase(unittest.TestCase):
    def setUp(self):
        folder = tempfile.TemporaryDirectory(prefix="pagorin-stress-")
        self.addCleanup(folder.cleanup)
        self.dir = folder.name

    def write(self, name, data):
        with open(os.path.join(self.dir, name), "wb") as f:
            f.write(data)

    def viewer(self, args, term="xterm-256color", **kw):
        v = Pty(BINARY, args, cwd=self.dir, environment=terminal_environment(term), **kw)
        self.addCleanup(v.close)
        return v

    def shell(self):
        """An interactive bash with job control on a pty of its own, at its prompt."""
        sh = Pty("bash", ["--norc", "--noprofile", "-i"], cwd=self.dir,
                 environment=terminal_environment(changes={"PS1": "$ ", "HISTFILE": os.devnull}))
        self.addCleanup(sh.close)
        self.assertTrue(sh.read_until(b"$ "), sh.output)
        return sh

    def viewer_of(self, shell):
        """The process id of the viewer the shell started."""
        found = []
        wait_until(lambda: found.extend(p for p in session_members(shell.pid)
                                        if runs(p, BINARY) and process_state(p) != "Z") or found)
        self.assertTrue(found, "no viewer started: %r" % bytes(shell.output[-300:]))
        return found[0]

    def type_command(self, shell, command):
        shell.write(command.encode() + b"\r")

    def replay(self, pty):
        """A tmux pane of the same size that has played back every byte written to
        `pty` so far: what a terminal shows after them."""
        replay = os.path.join(self.dir, "written-%d.bytes" % len(pty.output))
        with open(replay, "wb") as f:
            f.write(pty.output)
        pane = Pane(cwd=self.dir, command=["sh", "-c", 'cat "$0"; exec sleep 3600', replay])
        self.addCleanup(pane.close)
        pane.settle()
        return pane

    def screen(self, pty):
        return self.replay(pty).settle()

    def shows(self, pty, text, since, seconds=5):
        """Whether `text` is written after the first `since` bytes, within `seconds`."""
        pty.read(quiet=0.05, limit=seconds, until=lambda _: text in pty.output[since:])
        return text in pty.output[since:]


class TerminalThatStopsReadingTest(StressCase):
    """A pty master that nobody reads: an outer terminal held by Ctrl-S, a stalled ssh."""

    def blocked_viewer(self):
        """A viewer whose frames no longer fit in the terminal: it waits for the terminal
        to take them (in write or in poll), with keys typed meanwhile still unread."""
        self.write("wide.txt", lines_file(1000, 78))
        v = self.viewer(["/Owide.txt"])
        self.assertTrue(v.read_until(b"line 24"), v.output)
        v.read()
        # Each PgDn or PgUp is a frame of some 2 KB, none of them read: many times what a
        # pty holds (some 20 KB on Linux).
        for n in range(200):
            os.write(v.fd, PG_DN if n % 2 == 0 else b"\x1b[5~")
            time.sleep(0.005)
        self.assertTrue(wait_until(lambda: process_state(v.pid) == "S", 2),
                        "the viewer never waited for the terminal to read")
        self.assertGreater(unread_output(v.fd), 0)
        return v

    def test_an_ending_signal_ends_it_at_once_with_the_shells_modes(self):
        for signo in (signal.SIGTERM, signal.SIGHUP, signal.SIGINT):
            with self.subTest(signal=signal.Signals(signo).name):
                v = self.blocked_viewer()
                os.kill(v.pid, signo)
                ended = wait_until(lambda: v.poll() is not None, PROMPTLY)
                self.assertTrue(ended, "%s did not end a viewer whose terminal had stopped "
                                "reading: a user whose ssh link stalls cannot end it but by "
                                "kill -9" % signal.Signals(signo).name)
                self.assertEqual(v.status, 128 + signo)
                self.assertTrue(shells_modes(v.fd), "the shell's modes were not put back: "
                                "the shell would take keys unechoed, without Enter")


class JobControlTest(StressCase):
    """Stops and continues the viewer did not make itself: the modes come back with it."""

    def test_brought_forward_the_viewer_takes_keys_again(self):
        self.write("lines.txt", lines_file(100))
        # (what the user did, then the steps: a command typed, a signal from outside)
        cases = [
            ("pagorin /Olines.txt &, then fg", ["& ", "fg"]),
            ("kill -STOP, then fg", ["", "STOP", "fg"]),
            ("Ctrl-Z, bg, then fg", ["", "Ctrl-Z", "bg", "fg"]),
        ]
        for name, steps in cases:
            with self.subTest(name):
                sh = self.shell()
                start, *rest = steps
                self.type_command(sh, "%s /Olines.txt %s" % (BINARY, start.strip()))
                viewer = self.viewer_of(sh)
                if not start:
                    self.assertTrue(sh.read_until(b"line 24"), sh.output[-300:])
                since = len(sh.output)
                for step in rest:
                    sh.read(quiet=0.3)  # the viewer has taken what came before
                    since = len(sh.output)
                    if step == "STOP":
                        os.kill(viewer, signal.SIGSTOP)
                    elif step == "Ctrl-Z":
                        sh.write(b"\x1a")
                    else:
                        self.type_command(sh, step)
                self.assertTrue(self.shows(sh, b"line 24", since),
                                "after %s the frame was not drawn again" % name)
                sh.read()
                self.assertTrue(raw_modes(sh.fd), "after %s the terminal is in the shell's "
                                "modes (icanon echo): Down shows ^[[B on row 25 instead of "
                                "moving, and Esc does not end the viewer" % name)
                sh.send(DOWN)
                screen = self.screen(sh)
                self.assertTrue(screen.row(1).startswith("Line 2 of"),
                                "after %s Down did not move the view:\n%s" % (name, screen.dump()))
                sh.write(ESC)
                self.assertTrue(wait_until(lambda: process_state(viewer) in (None, "Z")),
                                "after %s Esc did not end the viewer" % name)
                self.type_command(sh, "echo status=$?")
                self.assertTrue(sh.read_until(b"status=0"), sh.output[-300:])

    def counting_viewer(self):
        """A shell, and the viewer it started on a file that takes it long to count (a
        sparse file of 40 GiB, far longer than a user waits), in the middle of the count."""
        with open(os.path.join(self.dir, "big.txt"), "wb") as f:
            f.truncate(40 << 30)
        sh = self.shell()
        self.type_command(sh, "%s /Obig.txt" % BINARY)
        viewer = self.viewer_of(sh)
        self.assertTrue(sh.read_until(b"OBIG.TXT"), sh.output[-300:])
        sh.read(quiet=0.2)
        return sh, viewer

    def test_ctrl_z_during_a_long_count_stops_at_once_and_fg_goes_on(self):
        sh, viewer = self.counting_viewer()
        sh.write(b"\x1a")
        stopped = wait_until(lambda: process_state(viewer) == "T", PROMPTLY)
        self.assertTrue(stopped, "Ctrl-Z during the count of a large file did nothing for "
                        "%g s: the user waits for the whole count before the shell comes "
                        "back" % PROMPTLY)
        # The shell puts its own termios modes back after a stop; what only the viewer
        # can give back is the terminal's state: the cursor shown, keypad mode off.
        self.assertTrue(sh.read_until(b"Stopped"), sh.output[-300:])
        terminal = self.replay(sh)
        self.assertEqual([terminal._value("-t", "0", "#{%s}" % flag) for flag in
                          ("cursor_flag", "keypad_cursor_flag", "keypad_flag")], [1, 0, 0],
                         "stopped during the count, the viewer left the cursor hidden or the "
                         "keypad in its mode: the shell's prompt shows no cursor")
        since = len(sh.output)
        self.type_command(sh, "fg")
        self.assertTrue(self.shows(sh, b"OBIG.TXT", since),
                        "after fg the frame of the count was not drawn again")
        self.assertIn(process_state(viewer), ("R", "S", "D"), "after fg the count did not go on")
        self.assertTrue(raw_modes(sh.fd), "after fg the terminal is in the shell's modes")


    def test_stopped_from_elsewhere_during_a_long_count_its_modes_come_back(self):
        sh, viewer = self.counting_viewer()
        os.kill(viewer, signal.SIGSTOP)
        self.assertTrue(sh.read_until(b"Stopped"), sh.output[-300:])
        since = len(sh.output)
        self.type_command(sh, "fg")
        self.assertTrue(self.shows(sh, b"OBIG.TXT", since),
                        "after STOP and fg the frame of the count was not drawn again")
        self.assertTrue(wait_until(lambda: raw_modes(sh.fd), PROMPTLY),
                        "after STOP and fg during the count the terminal stays in the "
                        "shell's modes until the count ends: typed keys echo on the screen")
        self.assertIn(process_state(viewer), ("R", "S", "D"), "after fg the count did not go on")


class EndedWhileStoppedTest(StressCase):
    """kill %1 of a viewer that is stopped, or waits in the background, ends it there."""

    def test_kill_of_a_stopped_or_background_viewer_ends_it_without_drawing(self):
        self.write("lines.txt", lines_file(100))
        cases = [("Ctrl-Z, then kill %1", ""), ("pagorin /Olines.txt &, then kill %1", "&")]
        for name, start in cases:
            with self.subTest(name):
                sh = self.shell()
                self.type_command(sh, "%s /Olines.txt %s" % (BINARY, start))
                viewer = self.viewer_of(sh)
                if not start:
                    self.assertTrue(sh.read_until(b"line 24"), sh.output[-300:])
                    sh.read(quiet=0.3)
                    sh.write(b"\x1a")
                self.assertTrue(wait_until(lambda: process_state(viewer) == "T", PROMPTLY),
                                "the viewer did not stop")
                sh.read(quiet=0.3)
                since = len(sh.output)
                self.type_command(sh, "kill %1")
                gone = wait_until(lambda: process_state(viewer) in (None, "Z"), PROMPTLY)
                self.assertTrue(gone, "after %s the viewer is still there, stopped again "
                                "(state %s): it tried to take the terminal back from the "
                                "background" % (name, process_state(viewer)))
                sh.read(quiet=0.3)
                self.assertNotIn(b"\x1b[?25l", sh.output[since:],
                                 "after %s the viewer drew over the shell's screen" % name)


class NonBlockingTerminalTest(StressCase):
    """Another program sharing the tty left it O_NONBLOCK before the viewer started."""

    def test_frames_after_a_stall_are_whole(self):
        self.write("lines.txt", lines_file(1000, 78))

        def non_blocking():
            flags = fcntl.fcntl(0, fcntl.F_GETFL)
            fcntl.fcntl(0, fcntl.F_SETFL, flags | os.O_NONBLOCK)

        v = self.viewer(["/Olines.txt"], term="tmux-256color", before_exec=non_blocking)
        self.assertTrue(v.read_until(b"line 24"), v.output)
        v.read()
        pages = 40
        for _ in range(pages):  # nothing is read meanwhile: the terminal stalls
            os.write(v.fd, PG_DN)
            time.sleep(0.01)
        v.read()
        v.send(DOWN)
        top = 1 + pages * 24 + 1
        screen = self.screen(v)
        wanted = ["line %d " % n for n in range(top, top + 24)]
        shown = [screen.row(r)[:len(w)] for r, w in zip(range(2, 26), wanted)]
        self.assertTrue(screen.row(1).startswith("Line %d of" % top) and shown == wanted,
                        "after a stall on a non-blocking terminal the screen is wrong, and "
                        "stays wrong: the view is at line %d\n%s" % (top, screen.dump()))


class SlowLinkTest(StressCase):
    """Over a slow link the bytes of one key may arrive apart."""

    def test_a_key_whose_bytes_come_50_ms_apart_is_still_that_key(self):
        self.write("lines.txt", lines_file(100))
        cases = [("Down", DOWN, "Line 2 of"), ("PgDn", PG_DN, "Line 25 of"),
                 ("F1", F1, "OLM READER 1.1")]
        for name, key, shown in cases:
            with self.subTest(name):
                v = self.viewer(["/Olines.txt"])
                self.assertTrue(v.read_until(b"line 24"), v.output)
                v.read()
                for byte in key:
                    v.write(bytes([byte]))
                    time.sleep(0.05)
                v.read()
                self.assertIsNone(v.poll(), "%s sent 50 ms a byte ended the viewer as Esc; "
                                  "%r would land in the shell as typed text" % (name, key[1:]))
                screen = self.screen(v)
                self.assertIn(shown, screen.dump(), "%s sent 50 ms a byte did not act" % name)


class TerminalGoneTest(StressCase):
    """The terminal goes away under the viewer: its window closed, its ssh link dropped."""

    def test_the_viewer_ends_when_its_terminal_is_closed(self):
        self.write("lines.txt", lines_file(100))
        changes = {}
        if "ASAN_OPTIONS" in os.environ:
            # LeakSanitizer's check at exit stops the process with ptrace; the SIGCONT the
            # kernel sends when the shell dies can throw away its SIGSTOP, and the check
            # then waits for it for ever (its tracer in waitpid, the viewer spinning in
            # sched_yield). A race of the sanitizer's own, not the viewer's.
            changes["ASAN_OPTIONS"] = os.environ["ASAN_OPTIONS"] + ":detect_leaks=0"
        # A shell leads the terminal's session and the viewer runs in its foreground, as
        # in a terminal window: closing the window hangs up the shell and the viewer.
        sh = Pty("sh", ["-c", "%s /Olines.txt; sleep 300" % BINARY], cwd=self.dir,
                 environment=terminal_environment(changes=changes))
        self.addCleanup(sh.close)
        self.assertTrue(sh.read_until(b"line 24"), sh.output)
        viewers = [p for p in session_members(sh.pid) if runs(p, BINARY)]
        self.assertEqual(len(viewers), 1, viewers)
        sh.hang_up()
        self.assertTrue(wait_until(lambda: process_state(viewers[0]) in (None, "Z"), 2 * PROMPTLY),
                        "the viewer kept running after its terminal was closed, where nobody "
                        "can see or end it")


class LongTermTest(StressCase):
    def test_a_term_longer_than_terminfo_takes_is_an_unknown_type(self):
        self.write("lines.txt", lines_file(10))
        for length in (513, 4096):
            with self.subTest(length=length):
                v = self.viewer(["/Olines.txt"], term="x" * length)
                self.assertEqual(v.wait(), 1, v.output)
                lines = [l for l in bytes(v.output).split(b"\r\n") if l]
                self.assertEqual(len(lines), 1, v.output)
                self.assertTrue(lines[0].startswith(b"pagorin: "), lines[0])
                self.assertIn(b"is not known", lines[0], "a TERM of %d bytes is told: %r"
                              % (length, lines[0][:120]))


class SmallStackTest(StressCase):
    # terminfo's library crashes reading a description on a stack of 96 KiB (tput too).
    def test_a_stack_too_small_for_terminfo_is_refused_in_one_line(self):
        if "ASAN_OPTIONS" in os.environ:
            self.skipTest("the sanitizers' run-time needs a stack of its own")
        self.write("lines.txt", lines_file(10))
        small = 96 * 1024

        def hard_limit():
            resource.setrlimit(resource.RLIMIT_STACK, (small, small))

        v = self.viewer(["/Olines.txt"], before_exec=hard_limit)
        self.assertEqual(v.wait(), 1, v.output)
        lines = [l for l in bytes(v.output).split(b"\r\n") if l]
        self.assertEqual(len(lines), 1, v.output)
        self.assertIn(b"stack limit (ulimit -s) of 96 KiB", lines[0])

    def test_a_small_soft_limit_is_raised(self):
        if "ASAN_OPTIONS" in os.environ:
            self.skipTest("the sanitizers' run-time needs a stack of its own")
        self.write("lines.txt", lines_file(10))

        def soft_limit():
            resource.setrlimit(resource.RLIMIT_STACK, (96 * 1024, resource.RLIM_INFINITY))

        v = self.viewer(["/Olines.txt"], before_exec=soft_limit)
        self.assertTrue(v.read_until(b"Line 1 of"), v.output)
        v.send(b"\x1b")
        self.assertEqual(v.wait(), 0, v.output)


if __name__ == "__main__":
    unittest.main()
