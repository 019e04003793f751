"""The console in a terminal larger than 80x25, in tmux under the common descriptions.

The console stands at the top left of the terminal. Every cell of it must be what the
same keys show in a terminal of exactly 80x25, and every cell outside it must stay as the
clear at start leaves it: a blank in the terminal's default colours. Each move is one
key, each screen is taken once the viewer has redrawn and waits again, and the runs of
one description (80x25 and the larger sizes) go side by side, each in a tmux server of
its own.
"""

import os
import sys
import threading
import time
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from pty_driver import asleep, wait_until  # noqa: E402
from tmux_driver import PaneTestCase  # noqa: E402

CONSOLE_COLUMNS, CONSOLE_ROWS = 80, 25
SIZES = [(81, 26), (80, 30), (100, 30), (132, 43), (200, 60)]

# Right and Left shift every row sideways (a terminal may do that by inserting or
# deleting a character), PgDn and Up move the rows down (by inserting a line), the others
# draw over the console or part of it. Each key changes the screen.
KEYS = ["Right", "Right", "Right", "Left", "Left", "Left", "Down", "PageDown", "Up", "Up",
        "Up", "PageUp", "End", "Home", "F1", "x"]


def long_lines(count=100, width=120):
    """Numbered lines wider than the console, each of its own text, so that any column
    that moves shows."""
    lines = []
    for n in range(1, count + 1):
        text = "%03d " % n
        while len(text) < width:
            text += "%s%d|" % ("abcdefghijklmnopqrstuvwxyz"[(n + len(text)) % 26], len(text))
        lines.append(text[:width])
    return ("\r\n".join(lines) + "\r\n").encode("ascii")


def cell_key(cell):
    return (cell.char, cell.pc_colours(), cell.bold, cell.blink, cell.reverse)


def wait_redrawn(pane, before, pid, limit=10.0):
    """The screen once it differs from `before` (any screen, without one), the viewer
    waits for a key and captures a little apart agree (three of them without `before`,
    where a redraw may still be on its way); the last capture if that never happens."""
    deadline = time.monotonic() + limit
    screen = pane.capture()
    agreeing = 0
    while time.monotonic() < deadline:
        if (before is None or screen.dump() != before.dump()) and asleep(pid):
            time.sleep(0.1)
            again = pane.capture()
            agreeing = agreeing + 1 if again.dump() == screen.dump() and asleep(pid) else 0
            if agreeing >= (1 if before is not None else 2):
                return again
            screen = again
            continue
        time.sleep(0.03)
        screen = pane.capture()
    return screen


def console_problems(screen, reference, width, height):
    """How `screen` (width x height) differs from the console `reference` of 80x25 and from
    blank outside it, in a few lines; empty when it does not."""
    wrong_inside, wrong_outside = [], []
    for r in range(1, height + 1):
        for c in range(1, width + 1):
            cell = screen.cell(r, c)
            if r <= CONSOLE_ROWS and c <= CONSOLE_COLUMNS:
                if cell_key(cell) != cell_key(reference.cell(r, c)):
                    wrong_inside.append((r, c))
            elif cell_key(cell) != (" ", (None, None), False, False, False):
                wrong_outside.append((r, c))
    out = []
    if wrong_inside:
        rows = sorted({r for r, _ in wrong_inside})
        out.append("%d console cells differ from 80x25, in rows %s; first at row %d column %d:"
                   " %r, at 80x25 %r" % (len(wrong_inside), rows, wrong_inside[0][0],
                                         wrong_inside[0][1], screen.cell(*wrong_inside[0]),
                                         reference.cell(*wrong_inside[0])))
        for r in rows[:3]:
            out.append("  row %2d here  |%s|" % (r, screen.text(r, 1, CONSOLE_COLUMNS)))
            out.append("  row %2d 80x25 |%s|" % (r, reference.row(r)))
    if wrong_outside:
        rows = sorted({r for r, _ in wrong_outside})
        out.append("%d cells outside the console are not blank, in rows %s; first at row %d "
                   "column %d: %r" % (len(wrong_outside), rows, wrong_outside[0][0],
                                      wrong_outside[0][1], screen.cell(*wrong_outside[0])))
        for r in rows[:3]:
            out.append("  row %2d |%s|" % (r, screen.row(r)))
    return out


class LargerTerminalTest(PaneTestCase):
    def setUp(self):
        super().setUp()
        self.write("long.txt", long_lines())

    def start(self, term, width, height):
        """A viewer of long.txt in a pane of this size; (pane, its first screen)."""
        pane = self.pane("/Olong.txt", width=width, height=height, term=term,
                         env={"LANG": "C.UTF-8", "LC_ALL": "C.UTF-8"})
        pid = pane.pid()
        self.assertIsNotNone(pid, "the viewer did not start")
        pane.viewer_pid = pid
        screen = wait_redrawn(pane, None, pid)
        return pane, screen

    def screens(self, term, width, height):
        """The screen at start and after each of KEYS."""
        pane, screen = self.start(term, width, height)
        shots = [screen]
        for key in KEYS:
            pane.send(key)
            screen = wait_redrawn(pane, screen, pane.viewer_pid)
            shots.append(screen)
        return shots

    def side_by_side(self, jobs):
        """Runs each (name, function) in a thread of its own; {name: result}. An exception
        in a thread is raised here."""
        results, errors = {}, {}

        def run(name, function):
            try:
                results[name] = function()
            except BaseException as e:  # noqa: B902 -- handed on below
                errors[name] = e

        threads = [threading.Thread(target=run, args=job) for job in jobs]
        for t in threads:
            t.start()
        for t in threads:
            t.join()
        for name, e in errors.items():
            raise AssertionError("%s: %s" % (name, e)) from e
        return results

    def check_description(self, term):
        jobs = [((w, h), lambda w=w, h=h: self.screens(term, w, h))
                for w, h in [(CONSOLE_COLUMNS, CONSOLE_ROWS)] + SIZES]
        runs = self.side_by_side(jobs)
        reference = runs.pop((CONSOLE_COLUMNS, CONSOLE_ROWS))
        self.assertIn("Line 1 of  100  Pos  1 ", reference[0].row(1), reference[0].dump())
        self.assertIn("OLM READER", reference[-2].dump(), "F1 showed no help box")
        report = []
        for (w, h), shots in sorted(runs.items()):
            for i, (screen, want) in enumerate(zip(shots, reference)):
                problems = console_problems(screen, want, w, h)
                if problems:
                    after = "at start" if i == 0 else "after %s" % ", ".join(KEYS[:i])
                    report.append("%s at %dx%d, %s:" % (term, w, h, after))
                    report.extend("  " + p for p in problems)
                    break  # the first screen that goes wrong; the later ones follow from it
        if report:
            self.fail("\n" + "\n".join(report))

    def test_xterm_256color(self):
        self.check_description("xterm-256color")

    def test_tmux_256color(self):
        self.check_description("tmux-256color")

    def test_screen(self):
        self.check_description("screen")

    def test_linux(self):
        self.check_description("linux")

    def test_ansi(self):
        self.check_description("ansi")

    def test_resize_to_larger_while_viewing(self):
        """From 80x25 to larger sizes with the text moved sideways: the new cells are
        blank, the console keeps its cells, and the moves after the resize stay inside."""
        def run(term):
            pane, first = self.start(term, CONSOLE_COLUMNS, CONSOLE_ROWS)
            screen = first
            for key in ("Right", "Right", "Right"):
                pane.send(key)
                screen = wait_redrawn(pane, screen, pane.viewer_pid)
            shifted = screen
            report = []
            for (w, h), keys, want, what in [
                    ((100, 30), [], shifted, "resized to 100x30"),
                    ((100, 30), ["Left", "Left", "Left"], first, "then Left x3"),
                    ((132, 43), [], first, "resized to 132x43"),
                    ((132, 43), ["PageDown", "Up", "Up", "Up", "PageUp"], first,
                     "then PgDn, Up x3, PgUp")]:
                if not keys:
                    pane.resize(w, h)
                    self.assertTrue(wait_until(lambda: pane.size() == (w, h)), "no resize")
                    screen = wait_redrawn(pane, None, pane.viewer_pid)
                for key in keys:
                    pane.send(key)
                    screen = wait_redrawn(pane, screen, pane.viewer_pid)
                problems = console_problems(screen, want, w, h)
                if problems:
                    report.append("%s, %s:" % (term, what))
                    report.extend("  " + p for p in problems)
                    break
            return report

        terms = ["xterm-256color", "tmux-256color", "screen", "linux", "ansi"]
        runs = self.side_by_side([(t, lambda t=t: run(t)) for t in terms])
        report = [line for t in terms for line in runs[t]]
        if report:
            self.fail("\n" + "\n".join(report))


if __name__ == "__main__":
    unittest.main()
