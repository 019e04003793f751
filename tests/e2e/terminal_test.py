"""The real binary on a pseudo-terminal of its own, byte for byte, under the terminal
descriptions people have: what it sends for colours and at the end, how it takes the
size, Alt chords, every signal that would end a process, and why it refuses to start.

Each test drives one viewer directly through a pty (no tmux in between), so the bytes
the viewer writes are the bytes checked.
"""

import os
import re
import signal
import subprocess
import sys
import tempfile
import termios
import time
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from pty_driver import Pty, pagorin_binary, terminal_environment  # noqa: E402

BINARY = pagorin_binary()
SGR = re.compile(rb"\x1b\[([0-9;]*)m")


def has_description(term):
    return subprocess.run(["infocmp", term], stdout=subprocess.DEVNULL,
                          stderr=subprocess.DEVNULL).returncode == 0


def start_viewer(args, term="xterm-256color", env=None, **kw):
    """One viewer on an 80x25 pty of its own, under this terminal description."""
    return Pty(BINARY, args, environment=terminal_environment(term, env), **kw)


class PtyTest(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.TemporaryDirectory()
        self.dir = self.folder.name
        with open(os.path.join(self.dir, "lines.txt"), "wb") as f:
            f.write(b"".join(b"line %d\r\n" % n for n in range(1, 101)))

    def tearDown(self):
        self.folder.cleanup()

    def viewer(self, args, **kw):
        v = start_viewer(args, cwd=kw.pop("cwd", self.dir), **kw)
        self.addCleanup(v.close)
        return v

    def test_bright_colours_are_bright_not_bold(self):
        # Colour 14 on 1: yellow is bright yellow (SGR 93), never bold brown, under every
        # description whose terminals take the 16-colour SGR codes.
        for term in ("xterm", "xterm-color", "screen", "linux", "ansi", "xterm-256color",
                     "tmux-256color", "xterm-16color", "rxvt-unicode"):
            if not has_description(term):
                self.fail("the terminal description %s is missing: apt-get install "
                          "ncurses-term" % term)
            with self.subTest(term):
                v = self.viewer(["/F14", "/B1", "/Olines.txt"], term=term)
                self.assertTrue(v.read_until(b"line 24"), v.output)
                v.read()
                params = [m.group(1) for m in SGR.finditer(v.output)]
                parts = {p for group in params for p in group.split(b";")}
                self.assertNotIn(b"1", parts, "bold sent: %r" % params)
                self.assertTrue(any(b"93" in p.split(b";") or b"38;5;11" in p for p in params),
                                "no bright yellow in %r" % params)
                v.send(b"\x1b")
                self.assertEqual(v.wait(), 0)

    def test_nothing_at_the_end_clears_or_repaints(self):
        # xterm-color leaves its alternate screen with ESC [ 2 J: never sent. The usage
        # page stays after Esc; a file's exit leaves the console's own blank screen.
        for term in ("xterm-color", "xterm-256color", "screen", "linux"):
            for args in ([], ["/Olines.txt"]):
                with self.subTest(term=term, args=args):
                    v = self.viewer(args, term=term)
                    self.assertTrue(v.read_until(b"Line 1 of"))
                    v.read()
                    at_exit = v.send(b"\x1b")
                    self.assertEqual(v.wait(), 0)
                    at_exit += v.read()
                    for clearing in (b"\x1b[2J", b"\x1b[?47l", b"\x1b[?1049l", b"\x1bc"):
                        self.assertNotIn(clearing, at_exit)
                    if not args:
                        # Only the shell's modes come back: no text, nothing erased.
                        self.assertNotIn(b"\x1b[J", at_exit)
                        self.assertNotIn(b"\x1b[K", at_exit)
                    else:
                        self.assertIn(b"40m", at_exit)  # the blank screen in 7 on 0

    def test_a_cursor_that_cannot_hide_is_parked_bottom_right(self):
        # Under a description without civis the cursor shows: it stays in the bottom
        # right cell, on the usage page and under the help box alike. tmux keeps the
        # cursor where the viewer's bytes leave it.
        from tmux_driver import Pane
        for term in ("ansi", "xterm-color"):
            for args, keys, text in (([], [], "Line 1 of"),
                                     (["/Olines.txt"], ["F1"], "OLM READER 1.1")):
                with self.subTest(term=term, keys=keys):
                    p = Pane(args, cwd=self.dir, term=term)
                    self.addCleanup(p.close)
                    p.send(*keys)
                    s = p.wait_for(lambda s: text in s.dump())
                    self.assertIn(text, s.dump())
                    self.assertEqual(s.cursor, (25, 80), s.dump())

    def test_every_cell_names_its_colours_in_tmux(self):
        # Short lines: the rest of each row is blank in the text colours. Cleared in
        # colour (as a description with back_color_erase allows) instead of written, they
        # would read as the terminal's default, since tmux keeps no colours for cells
        # cleared so. Rows below the file keep the start-up clear, 7 on 0.
        from tmux_driver import Pane
        with open(os.path.join(self.dir, "short.txt"), "wb") as f:
            f.write(b"ab\r\ncd\r\n")
        for term in ("xterm", "xterm-256color", "linux", "screen", "xterm-color", "ansi",
                     "rxvt-unicode", "tmux-256color"):
            with self.subTest(term):
                p = Pane(["/F14", "/B1", "/Oshort.txt"], cwd=self.dir, term=term)
                self.addCleanup(p.close)
                s = p.wait_for(lambda s: "ESC - EXIT" in s.dump())
                for row, colours in ((2, (14, 1)), (3, (14, 1)), (4, (7, 0)), (25, (7, 0))):
                    got = [s.cell(row, c).pc_colours() for c in range(1, 81)]
                    self.assertEqual(got, [colours] * 80, "%s row %d" % (term, row))

    def test_the_terminals_own_size_holds(self):
        v = self.viewer(["/Olines.txt"], env={"LINES": "20", "COLUMNS": "40"})
        self.assertTrue(v.read_until(b"line 24"), v.output[-200:])
        self.assertNotIn(b"needs a terminal", v.output)

    def test_alt_chords_do_nothing(self):
        v = self.viewer(["/Olines.txt"])
        self.assertTrue(v.read_until(b"Line 1 of"))
        v.read()
        for chord in (b"\x1b\x1b[B", b"\x1bx", b"\x1b\x1bOP", b"\x1b[1;3B"):
            with self.subTest(chord=chord):
                shown = v.send(chord)
                self.assertIsNone(os.waitpid(v.pid, os.WNOHANG)[0] or None, chord)
                self.assertNotIn(b"Line 2 of", shown)
        shown = v.send(b"\x1b[B")  # a plain Down still moves
        self.assertIn(b"2", shown)
        v.send(b"\x1b")
        self.assertEqual(v.wait(), 0)

    def test_a_sequence_that_comes_apart_is_still_one_key(self):
        # Over a slow link the bytes of Down may arrive apart: still Down, never an Esc.
        v = self.viewer(["/Olines.txt"])
        self.assertTrue(v.read_until(b"Line 1 of"))
        v.read()
        for first, rest, shown in ((b"\x1b[", b"B", b"2"), (b"\x1bO", b"B", b"3")):
            with self.subTest(first=first):
                v.write(first)
                time.sleep(0.1)
                self.assertIn(shown, v.send(rest))
                self.assertIsNone(os.waitpid(v.pid, os.WNOHANG)[0] or None)
        v.send(b"\x1b")
        self.assertEqual(v.wait(), 0)

    def test_every_signal_that_ends_a_process_restores_the_terminal(self):
        signals = [signal.SIGTERM, signal.SIGHUP, signal.SIGINT, signal.SIGQUIT,
                   signal.SIGUSR1, signal.SIGUSR2, signal.SIGALRM, signal.SIGPIPE,
                   signal.SIGVTALRM, signal.SIGPROF, signal.SIGXCPU, signal.SIGXFSZ,
                   signal.SIGRTMIN]
        for signo in signals:
            with self.subTest(signal=signo):
                v = self.viewer(["/Olines.txt"])
                self.assertTrue(v.read_until(b"line 24"))
                v.read()
                os.kill(v.pid, signo)
                self.assertEqual(v.wait(), 128 + signo)
                lflag = v.modes()[3]
                self.assertTrue(lflag & termios.ICANON and lflag & termios.ECHO)
                self.assertIn(b"\x1b[?25h", v.output[-40:])  # the cursor shows again

    def test_a_signal_ends_a_long_count_at_once(self):
        # A 40 GiB sparse file takes many seconds to count; the echoes are on the screen
        # before the count starts, and SIGTERM ends it between two blocks.
        big = os.path.join(self.dir, "big.txt")
        with open(big, "wb") as f:
            f.truncate(40 << 30)
        v = self.viewer(["/Obig.txt"])
        self.assertTrue(v.read_until(b"OBIG.TXT"), v.output)
        self.assertIsNone(os.waitpid(v.pid, os.WNOHANG)[0] or None)
        os.kill(v.pid, signal.SIGTERM)
        self.assertEqual(v.wait(), 128 + signal.SIGTERM)
        self.assertTrue(v.modes()[3] & termios.ICANON)

    def test_ctrl_z_ignored_by_the_parent_stays_ignored(self):
        # A job whose parent ignores SIGTSTP on purpose: Ctrl-Z must not leave it stopped.
        # An interactive shell runs it, so that a stop would really stop it (a process
        # group without a shell to continue it is never stopped by the kernel).
        shell = Pty("bash", ["--norc", "--noprofile", "-i"], cwd=self.dir,
                    environment=terminal_environment(changes={"PS1": "$ "}))
        self.addCleanup(shell.close)
        shell.read()
        binary = '"%s"' % BINARY  # a Python string inside the shell's single quotes
        command = ("python3 -c 'import os, signal; signal.signal(signal.SIGTSTP, signal.SIG_IGN); "
                   "os.execv(%s, [%s, \"/Olines.txt\"])'\r" % (binary, binary))
        shell.write(command.encode())
        self.assertTrue(shell.read_until(b"line 24"), shell.output[-300:])
        shell.read()
        shell.send(b"\x1a")
        shell.send(b"\x1b")
        shell.write(b"echo status=$?\r")
        self.assertTrue(shell.read_until(b"status=0"), shell.output[-300:])
        self.assertNotIn(b"Stopped", shell.output)

    def test_why_it_cannot_start_in_one_line(self):
        cases = [
            ("an unknown type", {"TERM": "no-such-terminal"}, None, b"is not known"),
            ("no cursor addressing", {"TERM": "dumb"}, None, b"cannot place the cursor"),
            ("too few files to read the description", {}, 5, b"Too many open files"),
            ("too few files to start", {}, 4, b"Too many open files"),
        ]
        for name, env, nofile, message in cases:
            with self.subTest(name):
                if nofile and "ASAN_OPTIONS" in os.environ:
                    self.skipTest("the sanitizers' run-time needs open files of its own")
                term = env.pop("TERM", "xterm-256color")
                v = self.viewer(["/Olines.txt"], term=term, env=env, nofile=nofile)
                self.assertEqual(v.wait(), 1, v.output)
                lines = [l for l in v.output.split(b"\r\n") if l]
                self.assertEqual(len(lines), 1, v.output)
                self.assertIn(message, lines[0])
                self.assertTrue(lines[0].startswith(b"pagorin: "))


if __name__ == "__main__":
    unittest.main()
