"""What the terminal is left with for the next program: the viewer run from an
interactive shell on a pseudo-terminal, and the state of the terminal looked at
afterwards by the next command of that shell, as a user's next command would find it.

The file status flags (O_NONBLOCK) belong to the open terminal that the shell and all its
jobs share, and the modes (stty) are the terminal's own: both outlive the viewer.
"""

import os
import re
import signal
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from pty_driver import (Pty, pagorin_binary, runs, session_members,  # noqa: E402
                        terminal_environment, wait_until)

BINARY = pagorin_binary()
# The terminal's file status flags as the next command sees them on its standard input.
SHOW_FLAGS = (b"python3 -c 'import fcntl, os; "
              b"print(\"nonblock=%d\" % bool(fcntl.fcntl(0, fcntl.F_GETFL) & os.O_NONBLOCK))'\r")
# All of stty's settings between two marks; `tag` tells one listing from the next.
SHOW_MODES = b"echo begin-%s; stty -a; echo end-%s\r"


class ShellCase(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.TemporaryDirectory()
        self.addCleanup(self.folder.cleanup)
        with open(os.path.join(self.folder.name, "lines.txt"), "wb") as f:
            f.write(b"".join(b"line %d\r\n" % n for n in range(1, 101)))

    def shell(self, program, args):
        # No start-up files (ENV names dash's), a prompt of its own.
        sh = Pty(program, args, cwd=self.folder.name,
                 environment=terminal_environment(changes={"PS1": "$ ", "ENV": ""}))
        self.addCleanup(sh.close)
        self.assertTrue(sh.read_until(b"$ "), sh.output)
        return sh

    def start_viewer(self, sh, then=b"\r"):
        """Runs the viewer from the shell, and then the commands of `then` on the same
        line; the viewer's process id once it shows the file."""
        self.typed_at = len(sh.output)
        sh.write(b'"%s" /Olines.txt%s' % (os.fsencode(BINARY), then))
        self.assertTrue(sh.read_until(b"line 24"), sh.output[-300:])
        sh.read()
        viewers = [pid for pid in session_members(sh.pid) if runs(pid, BINARY)]
        self.assertEqual(len(viewers), 1, viewers)
        return viewers[0]

    def status_once_ended(self, sh, viewer):
        """The viewer's exit status as the shell tells it, once the viewer has gone (what
        is typed before that is the viewer's, and thrown away at its end)."""
        self.assertTrue(wait_until(lambda: viewer not in session_members(sh.pid)),
                        sh.output[-300:])
        return int(self.run_command(sh, b"echo status=$?\r", rb"status=(\d+)"))

    def run_command(self, sh, command, answer):
        """Types a command and returns the text of the first match of `answer`, a
        regular expression over what the shell writes from then on."""
        self.typed_at = len(sh.output)
        sh.write(command)
        return self.wait_for(sh, answer)

    def wait_for(self, sh, answer):
        """The first match of `answer` in what the shell wrote since the last command
        was typed (its echo included: the answers are chosen not to match it)."""
        pattern = re.compile(answer, re.S)
        since = lambda: bytes(sh.output[self.typed_at:])  # noqa: E731
        sh.read(quiet=0.05, until=lambda _: pattern.search(since()) is not None)
        found = pattern.search(since())
        self.assertIsNotNone(found, b"no answer %s from the shell (one that cannot take a line "
                             b"has modes that are not its own): %r" % (answer, since()[-600:]))
        return found.group(1)


class LeftForTheNextCommandTest(ShellCase):
    def test_a_signal_that_ends_the_run_leaves_the_terminal_blocking(self):
        # The last writes after such a signal do not block; the flags they need go back
        # before the viewer exits, or the next program reads a terminal that gives
        # EAGAIN. That program runs straight after the viewer, on the same command line:
        # a shell that reads its next line from the terminal first would mend the flags.
        for signo in (signal.SIGTERM, signal.SIGHUP):
            with self.subTest(signal=signo):
                sh = self.shell("bash", ["--norc", "--noprofile", "-i"])
                self.assertEqual(self.run_command(sh, SHOW_FLAGS, rb"(nonblock=\d)"),
                                 b"nonblock=0")
                viewer = self.start_viewer(sh, b"; echo status=$?; " + SHOW_FLAGS)
                os.kill(viewer, signo)
                self.assertEqual(self.wait_for(sh, rb"status=(\d+)"), b"%d" % (128 + signo))
                self.assertEqual(self.wait_for(sh, rb"(nonblock=\d)"), b"nonblock=0")

    def test_the_shells_modes_are_back_after_a_stop_and_fg(self):
        # dash, unlike bash, does not put its own modes back when a job ends: what the
        # viewer leaves is what the user gets. Ctrl-Z, fg, then Esc.
        sh = self.shell("dash", ["-i"])
        listing = rb"begin-%s\r?\n(.*?)end-%s"
        before = self.run_command(sh, SHOW_MODES % (b"1", b"1"), listing % (b"1", b"1"))
        self.assertIn(b"icanon", before)
        viewer = self.start_viewer(sh)
        sh.write(b"\x1a")
        self.assertTrue(sh.read_until(b"Stopped"), sh.output[-300:])
        sh.read()
        sh.write(b"fg\r")
        self.assertTrue(sh.read(quiet=0.3), sh.output[-300:])  # the screen drawn again
        sh.write(b"\x1b")
        self.assertEqual(self.status_once_ended(sh, viewer), 0)
        after = self.run_command(sh, SHOW_MODES % (b"2", b"2"), listing % (b"2", b"2"))
        self.assertEqual(after, before)


if __name__ == "__main__":
    unittest.main()
