"""End-to-end tests of the viewer against hostile files, names and terminals.

The real binary runs in tmux. The files hold terminal sequences and every byte value,
change under the viewer or are very large; the names hold characters a name may not
hold; the terminal is resized, signalled, taken away or of an unknown type. Each test
checks what the viewer leaves on the screen, its exit status, and that the terminal
itself (title, clipboard, modes, cursor) comes through unharmed.
"""

import os
import shlex
import shutil
import signal
import tempfile
import time
import unittest

from tmux_driver import Pane, PaneTestCase

# Code page 437 glyphs of bytes 0 to 31 and 127; Python's codec knows the rest.
_LOW_GLYPHS = (" \u263a\u263b\u2665\u2666\u2663\u2660\u2022\u25d8\u25cb\u25d9\u2642\u2640"
               "\u266a\u266b\u263c\u25ba\u25c4\u2195\u203c\u00b6\u00a7\u25ac\u21a8\u2191"
               "\u2193\u2192\u2190\u221f\u2194\u25b2\u25bc")


def glyph(byte):
    if byte < 32:
        return _LOW_GLYPHS[byte]
    if byte == 127:
        return "\u2302"
    return bytes([byte]).decode("cp437")


def shown(data):
    """What a line of glyph bytes looks like on the screen; the bell (7) takes no cell."""
    return "".join(glyph(b) for b in data if b != 7)


# Bytes the console acts on instead of showing them, and the three the reader itself
# takes (0 is dropped, 13 ends a line, 26 ends the file).
ACTING_BYTES = {7, 9, 10, 11, 12, 13, 28, 29, 30, 31}
READER_BYTES = {0, 13, 26}
GLYPH_BYTES = bytes(b for b in range(256) if b not in ACTING_BYTES | READER_BYTES)

ERROR_BANNER = "... ---  OLM VIEWER --- ..."
NOTICE = "pagorin needs a terminal of at least 80x25"


def numbered(first, last, text="line %d"):
    return b"".join((text % i).encode("ascii") + b"\r\n" for i in range(first, last + 1))


def cells(screen):
    """Every cell of a screen as (glyph, colours), for comparing whole screens."""
    return [[(c.char, c.pc_colours()) for c in row] for row in screen.rows]


class HostileCase(PaneTestCase):
    """A temporary folder of files and panes started in it."""

    def setUp(self):
        super().setUp()
        self.runs = 0

    def watched_pane(self, *args, around="", redirect="", gate=False, **kw):
        """A pane whose viewer runs inside a shell function that records `stty -a` once the
        viewer has ended. `around` goes before the viewer's command inside that function
        (such as "env -u TERM") and `redirect` after it ("> %(out)s" names a file of the
        run). With gate, the viewer starts only at open_gate(), so that the pane can be
        set up before anything is written to it.

        Returns the pane and the paths of the run's files.
        """
        self.runs += 1
        run = os.path.join(self.dir, "run-%d" % self.runs)
        os.makedirs(run)
        files = {name: os.path.join(run, name) for name in ("stty", "gate", "log", "out", "err")}
        redirect %= {k: shlex.quote(v) for k, v in files.items()}
        prelude = ""
        if gate:
            prelude += "while [ ! -e %s ]; do sleep 0.02; done; " % shlex.quote(files["gate"])
        prelude += 'watched() { %s "$@" %s; s=$?; stty -a > %s 2>&1; return $s; }; watched' % (
            around, redirect, shlex.quote(files["stty"]))
        p = self.pane(*args, prelude=prelude, **kw)
        return p, files

    def open_gate(self, files):
        open(files["gate"], "w").close()

    def log_pane_output(self, p, files):
        """Copies every byte the pane receives from now on into files["log"]."""
        p._tmux("pipe-pane", "-t", "0", "cat >> %s" % shlex.quote(files["log"]))

    def logged_output(self, p, files):
        """What the pane received up to the end of the viewer. Call once it has ended: the
        terminal then echoes a probe typed into the pane, and the probe comes after
        everything the viewer wrote."""
        probe = b"<probe>"
        p.send_literal(probe.decode())
        deadline = time.time() + 5
        data = b""
        while probe not in data and time.time() < deadline:
            time.sleep(0.05)
            if os.path.exists(files["log"]):
                with open(files["log"], "rb") as f:
                    data = f.read()
        self.assertIn(probe, data, "the terminal did not echo what was typed")
        return data[:data.index(probe)]

    def eventually(self, p, check, timeout=5.0):
        """Captures the pane until check(screen) makes no failing assertion, and returns
        that screen; past the timeout the last failure stands. A frame is written row by
        row, so a capture can come while the rows below the first are still on their way.
        """
        deadline = time.time() + timeout
        while True:
            screen = p.capture()
            try:
                check(screen)
                return screen
            except AssertionError:
                if time.time() > deadline:
                    raise
            time.sleep(0.05)

    def assertRows(self, screen, first, want):
        got = [screen.row(r) for r in range(first, first + len(want))]
        self.assertEqual(got, want, screen.dump())

    def tmux_value(self, p, name):
        return p._tmux("display-message", "-p", "-t", "0", "#{%s}" % name).stdout.strip()

    def assertTerminalRestored(self, p, files):
        """The modes the viewer changed are back: canonical input, echo, a visible cursor.
        The shell writes the exit status only after `stty -a`, so call this after it."""
        with open(files["stty"]) as f:
            modes = f.read().replace(";", " ").split()
        for mode in ("icanon", "echo", "icrnl", "onlcr", "isig"):
            self.assertIn(mode, modes, "stty -a after the end: %s" % " ".join(modes))
        self.assertEqual(self.tmux_value(p, "cursor_flag"), "1", "the cursor is hidden")

    def assertErrorReport(self, screen, code, message):
        self.assertEqual(screen.text(2, 27, 53), ERROR_BANNER, screen.dump())
        self.assertEqual(screen.text(7, 32, 49), "ERROR NUMBER: %3d " % code, screen.dump())
        width = len(message) + 4
        column = round(40 - width / 2)  # Python rounds a half to the even neighbour
        self.assertEqual(screen.text(12, column, column + width + 1),
                         "\u2502  %s  \u2502" % message, screen.dump())

    def assertRunning(self, p):
        self.assertFalse(os.path.exists(p.status_file), "the viewer has ended")

    def assertEndsWithStatus(self, p, status, key="x"):
        """The report waits for a key; the key ends the run with the code as its status."""
        self.assertRunning(p)
        p.send(key)
        self.assertEqual(p.exit_status(), status)


class HostileContentTest(HostileCase):
    """Files whose bytes would be terminal commands if they reached the terminal."""

    def start_watched(self, data, *options):
        """The viewer on the file, in a pane that takes OSC 52 into its clipboard and logs
        every byte it receives. Returns the pane, its files and its title before the viewer
        wrote anything."""
        self.write("evil.txt", data)
        p, files = self.watched_pane(*options, "/Oevil.txt", gate=True)
        p._tmux("set-option", "-g", "set-clipboard", "on")
        self.log_pane_output(p, files)
        title = self.tmux_value(p, "pane_title")
        self.open_gate(files)
        return p, files, title

    def assertTerminalUntouched(self, p, files, title, marker):
        """Nothing of the file reached the terminal as a command; `marker`, a glyph that
        was on the screen, shows that the log did receive the viewer's output."""
        self.assertEqual(self.tmux_value(p, "pane_title"), title)
        self.assertEqual(p._tmux("list-buffers").stdout, "", "something reached the clipboard")
        self.assertEqual(self.tmux_value(p, "cursor_flag"), "0", "the cursor was shown")
        p.send("Escape")
        self.assertEqual(p.exit_status(), 0)
        output = self.logged_output(p, files).decode("utf-8", errors="replace")
        self.assertIn(marker, output)
        # No string commands and no requests that the terminal would answer.
        for sequence in ("\x1b]", "\x1bP", "\x1b_", "\x1b^", "\x1bX", "\x1b[6n", "\x1b[c",
                         "\x1bc"):
            self.assertNotIn(sequence, output)
        c1 = sorted({"U+%04X" % ord(ch) for ch in output if 0x80 <= ord(ch) <= 0x9F})
        self.assertEqual(c1, [], "C1 controls written to the terminal")

    def test_every_glyph_byte_shows_as_its_cp437_glyph(self):
        rows = [GLYPH_BYTES[i:i + 80] for i in range(0, len(GLYPH_BYTES), 80)]
        p, files, title = self.start_watched(b"".join(r + b"\r\n" for r in rows) + numbered(1, 30))
        want = [shown(data).ljust(80) for data in rows]
        want += [("line %d" % n).ljust(80) for n in range(1, 25 - len(rows))]

        def first_page(s):
            self.assertEqual(s.text(1, 1, 22), "Line 1 of  %d  Pos  1 " % (len(rows) + 30))
            self.assertRows(s, 2, want)

        s = self.eventually(p, first_page)
        self.assertIn("\u2190", s.row(2))  # Esc, as its arrow
        def last_page(s):
            self.assertEqual(s.text(1, 1, 23), "Line 11 of  %d  Pos  1 " % (len(rows) + 30))
            self.assertRows(s, 2, [("line %d" % n).ljust(80) for n in range(7, 31)])

        p.send("PageDown")
        self.eventually(p, last_page)
        p.send("PageUp")
        self.eventually(p, first_page)
        self.assertTerminalUntouched(p, files, title, glyph(27))

    def test_every_byte_value_acts_on_the_console_only(self):
        # 0 is dropped, 13 ends the first line, 26 ends the file: the viewer sees two
        # lines, bytes 1 to 12 and 14 to 25. Drawing the first, the tab pads to column 9,
        # the line feed breaks the row, 11 homes the cursor and the form feed blanks rows
        # 1 to 24, bar included, before the rest of the row is written over row 1.
        p, files, title = self.start_watched(bytes(range(256)) * 16)
        blank = " " * 80
        want = [blank, blank, shown(range(14, 26)).ljust(80)] + [blank] * 22
        s = self.eventually(p, lambda s: self.assertRows(s, 1, want))
        for r in (1, 3, 25):
            self.assertEqual(s.colours(r, 1), (7, 0))

        # From column 81 both lines are blanks, so the bar stays; Home brings it all back.
        def at_column_81(s):
            self.assertEqual(s.text(1, 1, 22), "Line 1 of  2  Pos  81 ")
            self.assertRows(s, 2, [blank] * 24)

        p.send("Down", "End")
        self.eventually(p, at_column_81)
        p.send("Home")
        self.eventually(p, lambda s: self.assertRows(s, 1, want))
        self.assertTerminalUntouched(p, files, title, glyph(14))

    def test_terminal_sequences_in_a_file_reach_no_terminal(self):
        st = b"\x1b\\"
        lines = [
            b"\x1b]2;PWNED-2" + st,                   # set the title
            b"\x1b]0;PWNED-0" + st,
            b"\x1b]52;c;UFdORUQ=\x07",                # set the clipboard
            b"\x1b]11;?" + st,                        # ask for the background colour
            b"\x1bP$qm" + st,                         # DCS: ask for the graphic rendition
            b"\x1b[6n\x1b[c\x1b[>c",                  # ask for the cursor, identify
            b"\x1b[2J\x1b[3J\x1b[H\x1bc",             # clear, home, full reset
            b"\x1b[?25h\x1b[?1049h\x1b[?1000h",       # cursor, other screen, mouse
            b"\x9d2;PWNED-C1\x9c\x9b6n\x90$qm\x9c",  # the same as 8-bit controls
        ]
        data = b"".join(line + b"\r\n" for line in lines) + numbered(1, 40)
        p, files, title = self.start_watched(data, "/F14", "/B1")
        want = [shown(line).ljust(80) for line in lines]
        want += [("line %d" % i).ljust(80) for i in range(1, 25 - len(lines))]

        def first_page(s):
            self.assertEqual(s.text(1, 1, 22), "Line 1 of  49  Pos  1 ")
            self.assertRows(s, 2, want)

        s = self.eventually(p, first_page)
        self.assertEqual(s.colours(8, 1), (14, 1))
        # Any answer from the terminal would arrive as keys starting with Esc and end the
        # viewer; the view must stay where the keys below put it.
        p.send("Down")
        self.eventually(p, lambda s: self.assertRows(s, 2, want[1:] + ["line 16".ljust(80)]))
        p.send("Up")
        self.eventually(p, first_page)
        first_page(p.settle())
        self.assertRunning(p)
        self.assertTerminalUntouched(p, files, title, glyph(27))


class ChangingFileTest(HostileCase):
    """The file is reread on every vertical key, so it may change while it is shown."""

    def make_unreadable(self, path):
        if os.geteuid() == 0:
            self.skipTest("root reads any file")
        os.chmod(path, 0)

    def replace_by_pipe(self, path):
        os.remove(path)
        os.mkfifo(path)

    def replace_by_directory(self, path):
        os.remove(path)
        os.mkdir(path)

    def test_a_file_that_cannot_be_read_again_ends_in_the_report(self):
        def shorten(lines):
            def change(path):
                with open(path, "wb") as f:
                    f.write(numbered(1, lines))
            return change

        def end_early(path):
            with open(path, "r+b") as f:
                f.seek(len(numbered(1, 20)))
                f.write(b"\x1a")

        cases = [
            # name, change, keys after it, code, message
            ("shortened to 10 lines, then Down", shorten(10), ["Down"], 62, "Other error"),
            ("shortened to 30 lines, then PgDn", shorten(30), ["PageDown"], 62, "Other error"),
            ("emptied", lambda path: os.truncate(path, 0), ["Up"], 62, "Other error"),
            ("ended early by a byte 26", end_early, ["PageUp"], 62, "Other error"),
            ("deleted", os.remove, ["Down"], 53, "File not found"),
            ("replaced by a directory", self.replace_by_directory, ["Down"], 75, "Other error"),
            ("replaced by a named pipe", self.replace_by_pipe, ["PageDown"], 75, "Other error"),
            ("its directory renamed", lambda path: os.rename(os.path.dirname(path),
                                                              self.path("gone")),
             ["Down"], 76, "Other error"),
            ("made unreadable", self.make_unreadable, ["Down"], 75, "Other error"),
        ]
        for name, change, keys, code, message in cases:
            with self.subTest(name):
                shutil.rmtree(self.path("sub"), ignore_errors=True)
                shutil.rmtree(self.path("gone"), ignore_errors=True)
                path = self.write("sub/doc.txt", numbered(1, 100))
                p = self.pane("/Osub\\doc.txt")
                self.eventually(p, lambda s: self.assertEqual(s.text(1, 1, 23),
                                                              "Line 1 of  100  Pos  1 "))
                change(path)
                p.send(*keys)
                self.eventually(p, lambda s: self.assertErrorReport(s, code, message))
                self.assertEndsWithStatus(p, code)
                p.close()

    def test_a_changed_file_keeps_the_line_count_read_at_start(self):
        def longer(path):
            with open(path, "ab") as f:
                f.write(numbered(31, 90))

        def rewritten(path):
            with open(path, "wb") as f:
                f.write(numbered(1, 30, "new text %d, a little longer than before"))

        cases = [
            # name, change, keys, top line after the keys, text of line n
            ("made longer", longer, ["PageDown", "PageDown", "Down"], 7, "line %d"),
            ("lines rewritten", rewritten, ["Down"], 2,
             "new text %d, a little longer than before"),
        ]
        for name, change, keys, top, text in cases:
            with self.subTest(name):
                path = self.write("doc.txt", numbered(1, 30))
                p = self.pane("/Odoc.txt")
                p.wait_for_text(1, "ESC - EXIT")
                change(path)
                p.send(*keys)
                readout = "Line %d of  30  Pos  1 " % top
                want = [(text % n).ljust(80) for n in range(top, top + 24)]

                def moved(s):
                    self.assertEqual(s.text(1, 1, len(readout)), readout)
                    self.assertRows(s, 2, want)

                self.eventually(p, moved)
                p.send("Escape")
                self.assertEqual(p.exit_status(), 0)
                p.close()


class FileNameTest(HostileCase):
    """Names that fail before any file is read."""

    def test_names_that_cannot_be_opened(self):
        # Every name here also exists on disk as far as the file system allows, so the
        # code comes from the name itself and not from a missing file.
        forbidden = ["A%sB.TXT" % c for c in '*?"+,;<=>[]|'] + [
            "A\tB.TXT", "A\x01B.TXT", "A\x1bB.TXT", "A\x1fB.TXT", "AB:C.TXT", ":AB.TXT",
            "C:AB:C.TXT", "SUB\\A;B.TXT"]
        cases = [(name, 64) for name in forbidden] + [
            ("A" * 300 + ".TXT", 64),  # longer than the file system takes
            ("NODIR\\DOC.TXT", 76),
            ("SUB\\NODIR\\DOC.TXT", 76),
            ("C:\\NODIR%d\\DOC.TXT" % os.getpid(), 76),  # from the root
            ("DOC.TXT\\DOC.TXT", 76),  # a file where a directory should be
        ]
        self.write("doc.txt", numbered(1, 5))
        for name in forbidden:
            if "\\" not in name:
                self.write(name.lower(), numbered(1, 5))
        self.write("sub/a;b.txt", numbered(1, 5))
        # All the viewers start at once; each is checked in turn.
        panes = [(name, code, self.pane("/O" + name)) for name, code in cases]
        for name, code, p in panes:
            with self.subTest(repr(name)):
                self.eventually(p, lambda s: self.assertErrorReport(s, code, "Other error"))
        for name, code, p in panes:
            with self.subTest(repr(name)):
                self.assertRunning(p)
                p.send("x")
        for name, code, p in panes:
            with self.subTest(repr(name)):
                self.assertEqual(p.exit_status(), code)


class BigFileTest(HostileCase):
    """Files far larger than memory should ever hold: a 200 MB single line and a 2 GB
    sparse file (bytes 0 only, all dropped), each next to the same line 88 bytes long."""

    # What a file's size may add to the peak resident memory of the same binary on the
    # short file: the sanitizers' run-time alone takes more than all of the viewer, and
    # more under some compilers than others, so only the growth is the program's.
    MEMORY_GROWTH_LIMIT_KB = 8 * 1024
    PATTERN = b"pagorin "

    @classmethod
    def setUpClass(cls):
        cls.big_dir = tempfile.mkdtemp(prefix="pagorin-e2e-big-")
        chunk = cls.PATTERN * (1 << 17)  # 1 MiB, no byte 13 and no byte 10
        with open(os.path.join(cls.big_dir, "line.txt"), "wb") as f:
            for _ in range(200):
                f.write(chunk)
        with open(os.path.join(cls.big_dir, "sparse.txt"), "wb"):
            pass
        os.truncate(os.path.join(cls.big_dir, "sparse.txt"), 2 << 30)
        with open(os.path.join(cls.big_dir, "short.txt"), "wb") as f:
            f.write(cls.PATTERN * 11)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.big_dir, ignore_errors=True)

    def peak_memory_kb(self, pid):
        with open("/proc/%d/status" % pid) as f:
            for line in f:
                if line.startswith("VmHWM:"):
                    return int(line.split()[1])
        self.fail("no VmHWM for process %d" % pid)

    def test_big_files_start_and_move_in_constant_memory(self):
        pattern = self.PATTERN.decode("ascii")
        line = (pattern * 10, (pattern * 11)[1:81])
        cases = [
            ("short.txt", line),  # first: the peak the others are measured against
            ("line.txt", line),
            ("sparse.txt", (" " * 80, " " * 80)),
        ]

        def shows(column, text):
            def check(s):
                self.assertEqual(s.text(1, 1, 21), "Line 1 of  1  Pos  %d " % column)
                self.assertRows(s, 2, [text])
            return check

        short_kb = None
        for name, (first, after_right) in cases:
            with self.subTest(name):
                p = Pane(["/O" + name], cwd=self.big_dir)
                self.addCleanup(p.close)
                self.eventually(p, shows(1, first), timeout=60)
                p.send("Down", "Right")  # Down reads the whole file again
                self.eventually(p, shows(2, after_right), timeout=60)
                peak_kb = self.peak_memory_kb(p.pid())
                if short_kb is None:
                    short_kb = peak_kb
                else:
                    self.assertLess(peak_kb - short_kb, self.MEMORY_GROWTH_LIMIT_KB,
                                    "peak %d KiB against %d KiB on the short file"
                                    % (peak_kb, short_kb))
                p.send("Escape")
                self.assertEqual(p.exit_status(timeout=30), 0)
                p.close()


class TerminalTest(HostileCase):
    """Resizes, signals, and no usable terminal at all."""

    def reach(self, state):
        """A viewer showing the text, the help box or the error report."""
        if state == "error report":
            p = self.pane("/F14", "/Onofile.txt")
            p.wait_for_text(2, ERROR_BANNER)
            return p
        self.write("doc.txt", numbered(1, 100, "line %d " + "=" * 90))
        p = self.pane("/F14", "/B1", "/THOSTILE", "/Odoc.txt")
        p.wait_for_text(1, "ESC - EXIT")
        p.send("Down", "Right")
        p.wait_for_text(1, "Line 2 of  100  Pos  2 ")
        if state == "help box":
            p.send("F1")
            p.wait_for_text(8, "OLM READER 1.1")
        return p

    def test_resizing_below_80x25_and_back_restores_the_screen(self):
        for state in ("text", "help box", "error report"):
            with self.subTest(state):
                p = self.reach(state)
                before = p.settle()
                def notice(s):
                    # The notice reads whole at any width: broken at blanks over as
                    # many rows as it needs, the rest of the screen blank.
                    rows = [s.row(r).rstrip() for r in range(1, p.height + 1)]
                    used = [r for r in rows if r]
                    self.assertEqual(" ".join(used), "%s; this one is %dx%d."
                                     % (NOTICE, p.width, p.height), s.dump())
                    self.assertEqual(rows[:len(used)], used, s.dump())

                for width, height in ((60, 20), (80, 24), (79, 40), (40, 10), (20, 5)):
                    p.resize(width, height)
                    self.eventually(p, notice)
                p.resize(80, 25)
                s = p.wait_for(lambda s: cells(s) == cells(before))
                self.assertEqual(s.dump(), before.dump())
                self.assertEqual(cells(s), cells(before))
                # Still alive and in the same state.
                if state == "error report":
                    self.assertEndsWithStatus(p, 53)
                else:
                    p.send("Down")
                    self.eventually(p, lambda s: self.assertEqual(
                        (s.text(1, 1, 23), s.text(2, 1, 7), s.text(25, 1, 7)),
                        ("Line 3 of  100  Pos  2 ", "ine 3 =", "ine 26 ")))
                    p.send("Escape")
                    self.assertEqual(p.exit_status(), 0)
                p.close()

    def test_signals_end_the_run_and_restore_the_terminal(self):
        runs = []
        for state in ("text", "help box", "error report"):
            for signo in (signal.SIGTERM, signal.SIGHUP, signal.SIGINT):
                runs.append((state, signo))
        started = []
        for state, signo in runs:
            if state == "error report":
                p, files = self.watched_pane("/Onofile.txt")
            else:
                self.write("doc.txt", numbered(1, 100))
                p, files = self.watched_pane("/Odoc.txt")
            started.append((state, signo, p, files))
        for state, signo, p, files in started:
            with self.subTest(state=state, signal=signo.name):
                if state == "error report":
                    p.wait_for_text(2, ERROR_BANNER)
                else:
                    p.wait_for_text(1, "ESC - EXIT")
                    if state == "help box":
                        p.send("F1")
                        p.wait_for_text(8, "OLM READER 1.1")
                self.assertEqual(self.tmux_value(p, "cursor_flag"), "0")
                os.kill(p.pid(), signo)
                self.assertEqual(p.exit_status(), 128 + signo)
                self.assertTerminalRestored(p, files)

    def test_without_a_usable_terminal_one_line_and_status_1(self):
        cases = [
            # name, around the command, its redirections, what the line names
            ("standard output to a file", "", "> %(out)s 2> %(err)s", "terminal"),
            ("standard input from elsewhere", "", "< /dev/null 2> %(err)s", "terminal"),
            ("TERM unset", "env -u TERM", "2> %(err)s", "TERM"),
            ("TERM empty", "env TERM=", "2> %(err)s", "TERM"),
            ("TERM unknown", "env TERM=nosuch", "2> %(err)s", "nosuch"),
            ("TERM that cannot place the cursor", "env TERM=dumb", "2> %(err)s", "dumb"),
        ]
        for name, around, redirect, named in cases:
            with self.subTest(name):
                self.write("doc.txt", numbered(1, 30))
                p, files = self.watched_pane("/Odoc.txt", around=around, gate=True,
                                             redirect=redirect)
                open(files["out"], "w").close()
                self.log_pane_output(p, files)
                self.open_gate(files)
                self.assertEqual(p.exit_status(), 1)
                with open(files["err"], "rb") as f:
                    err = f.read()
                with open(files["out"], "rb") as f:
                    out = f.read()
                self.assertEqual(out, b"")
                self.assertTrue(err.startswith(b"pagorin: ") and err.endswith(b"\n"), err)
                self.assertEqual(err.count(b"\n"), 1, err)
                self.assertIn(named.encode(), err)
                self.assertNotIn(b"\x1b", err)
                self.assertEqual(self.logged_output(p, files), b"", "written to the terminal")
                self.assertTerminalRestored(p, files)
                p.close()


if __name__ == "__main__":
    unittest.main()
