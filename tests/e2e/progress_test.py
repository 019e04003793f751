"""The notice of a long pass over the file: a sparse file of gigabytes (bytes 0 only, the
slowest to count) shows on row 25, within a second, how far the reading is and that
Ctrl-C stops it; the figure grows; the notice fits the terminal after a resize, goes
with Ctrl-Z and comes back with fg, and the first screen after the count is cell for cell
the one of a file counted at once. A small file's start draws no notice at all.
"""

import os
import re
import signal
import sys
import termios
import time
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from pty_driver import process_state, wait_until  # noqa: E402
from stress_test import BINARY, StressCase, raw_modes  # noqa: E402
from tmux_driver import Pane  # noqa: E402

# The notice is drawn once the pass has gone on for half a second; what the test allows.
WITHIN = 1.0
FIGURE = re.compile(r"Reading the file: (\d+\.\d) of (\d+\.\d) GiB \((\d+)%\)   "
                    r"Ctrl-C stops and quits")
NOTICE = b"Ctrl-C stops and quits"


def sparse(path, size):
    with open(path, "wb") as f:
        f.truncate(size)


def figure(row):
    """The GiB read so far that a notice row tells, or None when the row is no notice."""
    found = FIGURE.search(row)
    return float(found.group(1)) if found else None


class ProgressCase(StressCase):
    def pane(self, *args, **kw):
        p = Pane(list(args), cwd=self.dir, **kw)
        self.addCleanup(p.close)
        return p

    def counting_pane(self, size=8 << 30):
        sparse(os.path.join(self.dir, "big.bin"), size)
        p = self.pane("/Obig.bin")
        echoes = p.wait_for(lambda s: s.row(1).startswith("OBIG.BIN"))
        self.assertTrue(echoes.row(1).startswith("OBIG.BIN"), echoes.dump())
        return p, echoes


class NoticeTest(ProgressCase):
    def test_the_notice_comes_within_a_second_grows_and_fits_a_resize(self):
        p, echoes = self.counting_pane()
        started = time.monotonic()
        first = p.wait_for(lambda s: figure(s.row(25)) is not None, timeout=WITHIN)
        self.assertIsNotNone(figure(first.row(25)),
                             "no notice within %g s of the start of the count:\n%s"
                             % (WITHIN, first.dump()))
        self.assertLess(time.monotonic() - started, WITHIN + 0.5)
        self.assertEqual(FIGURE.search(first.row(25)).group(2), "8.0")
        # A bar across the row, in the reverse of the console's plain text: black on
        # light grey, as no text of this screen is.
        self.assertEqual({first.colours(25, c) for c in range(1, 81)}, {(0, 7)})
        for r in range(1, 25):
            self.assertEqual(first.row(r), echoes.row(r), "row %d under the notice" % r)
        later = p.wait_for(lambda s: (figure(s.row(25)) or 0) > figure(first.row(25)))
        self.assertGreater(figure(later.row(25)) or 0, figure(first.row(25)),
                           "the figure did not grow:\n%s" % later.dump())

        # Smaller than the console: the notice of the size, the progress under it, cut to
        # the width; then the console again with the notice on row 25.
        p.resize(60, 20)
        small = p.wait_for(lambda s: "Ctrl-C" in s.dump() and "needs a terminal" in s.dump())
        lines = [small.row(r).rstrip() for r in range(1, 21) if small.row(r).strip()]
        self.assertIn("needs a terminal", lines[0], small.dump())
        self.assertRegex(lines[-1], r"^Reading \d+\.\d/8\.0 GiB \d+%  Ctrl-C quits$")
        p.resize(80, 25)
        again = p.wait_for(lambda s: figure(s.row(25)) is not None)
        self.assertIsNotNone(figure(again.row(25)), again.dump())
        self.assertEqual(again.row(1), echoes.row(1))

    def test_after_the_count_the_screen_is_that_of_a_file_counted_at_once(self):
        p, _ = self.counting_pane()
        notice = p.wait_for(lambda s: figure(s.row(25)) is not None, timeout=WITHIN)
        self.assertIsNotNone(figure(notice.row(25)), notice.dump())
        counted = p.wait_for(lambda s: s.row(1).startswith("Line 1 of"), timeout=120)
        # The same name in a folder of its own, one byte 0: the same first screen.
        quick_dir = os.path.join(self.dir, "quick")
        os.mkdir(quick_dir)
        with open(os.path.join(quick_dir, "big.bin"), "wb") as f:
            f.write(b"\0")
        q = Pane(["/Obig.bin"], cwd=quick_dir)
        self.addCleanup(q.close)
        quick = q.wait_for(lambda s: s.row(1).startswith("Line 1 of"))
        self.assertEqual(counted.dump(), quick.dump())
        self.assertEqual(counted.cursor, quick.cursor)
        for r in range(1, 26):
            self.assertEqual([counted.colours(r, c) for c in range(1, 81)],
                             [quick.colours(r, c) for c in range(1, 81)], "colours of row %d" % r)


class StoppingTest(ProgressCase):
    def test_ctrl_c_during_the_count_ends_it_with_130_and_the_terminal_restored(self):
        sparse(os.path.join(self.dir, "big.bin"), 8 << 30)
        v = self.viewer(["/Obig.bin"])
        self.assertTrue(v.read_until(NOTICE, limit=WITHIN + 2), v.output)
        v.write(b"\x03")
        self.assertEqual(v.wait(), 128 + signal.SIGINT)
        self.assertTrue(v.modes()[3] & termios.ICANON and v.modes()[3] & termios.ECHO,
                        "the shell's modes were not put back")
        screen = self.screen(v)
        self.assertTrue(screen.row(1).startswith("OBIG.BIN"), screen.dump())
        self.assertEqual(screen.row(25).strip(), "", "the notice stayed after the run:\n%s"
                         % screen.dump())
        self.assertIn(b"\x1b[?25h", v.output[-40:], "the cursor was left hidden")

    def test_ctrl_z_takes_the_notice_away_and_fg_brings_it_back(self):
        sparse(os.path.join(self.dir, "big.bin"), 40 << 30)
        sh = self.shell()
        self.type_command(sh, "%s /Obig.bin" % BINARY)
        viewer = self.viewer_of(sh)
        self.assertTrue(sh.read_until(NOTICE, limit=WITHIN + 2), sh.output[-300:])
        sh.write(b"\x1a")
        self.assertTrue(wait_until(lambda: process_state(viewer) == "T", 1.0))
        self.assertTrue(sh.read_until(b"Stopped"), sh.output[-300:])
        stopped = self.screen(sh)
        self.assertNotIn("Ctrl-C", stopped.dump(), "the notice stayed while the shell had "
                         "the terminal")
        since = len(sh.output)
        self.type_command(sh, "fg")
        self.assertTrue(self.shows(sh, NOTICE, since), "after fg the notice did not come back")
        self.assertTrue(raw_modes(sh.fd))
        self.assertIsNotNone(figure(self.screen(sh).row(25)))


class SmallFileTest(ProgressCase):
    def test_a_small_file_starts_with_one_frame_and_no_notice(self):
        self.write("lines.txt", b"".join(b"line %d\r\n" % n for n in range(1, 101)))
        v = self.viewer(["/Olines.txt"])
        start = v.read_step()
        self.assertIn(b"line 24", start)
        # Past the half second nothing more is drawn: the frame is all there is.
        self.assertEqual(v.read(quiet=1.0, limit=1.5), b"")
        self.assertNotIn(b"Ctrl-C", v.output)
        v.send(b"\x1b")
        self.assertEqual(v.wait(), 0)


if __name__ == "__main__":
    unittest.main()
