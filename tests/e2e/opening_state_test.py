"""The viewer on a terminal that an earlier program left in an odd state: a scroll
region, insert mode, autowrap off, a shifted or redefined character set, reverse video,
origin mode, colours. What the viewer sends first must undo each of them, so that the
first frame and every one after it show every cell as the console model has it: glyph,
colours, and no reverse.

Each state is tried in tmux (the pane's shell fills the screen, prints the state and
starts the viewer) and in xterm.js (the state's bytes ahead of what the viewer writes,
through the emulator harness of tests/terminals) under xterm-256color and under ansi, a
description without a scroll region, on the same steps: start-up, Down, Down, Right and
Esc, on a file of numbered lines longer than a row. The model's side is console_cells,
the oracle of the emulator harness.
"""

import importlib.util
import os
import re
import shutil
import time
import unittest

from tmux_driver import PaneTestCase, Screen, parse_capture

HERE = os.path.dirname(os.path.abspath(__file__))


def load_emulator_harness():
    """tests/terminals/terminal_test.py, under a name of its own (this folder has a
    terminal_test too)."""
    path = os.path.join(HERE, "..", "terminals", "terminal_test.py")
    found = importlib.util.spec_from_file_location("emulator_harness", path)
    module = importlib.util.module_from_spec(found)
    found.loader.exec_module(module)
    return module


harness = load_emulator_harness()

# (what, the bytes the earlier program left). Origin mode needs a region to show: with
# it on, row 1 is the region's top.
OPENING_STATES = [
    ("a scroll region of rows 1 to 10", b"\x1b[1;10r"),
    ("insert mode", b"\x1b[4h"),
    ("autowrap off", b"\x1b[?7l"),
    ("shifted out to a line-drawing G1", b"\x1b)0\x0e"),
    ("line drawing as G0", b"\x1b(0"),
    ("the British set as G0", b"\x1b(A"),
    ("line drawing as G2, locked in", b"\x1b*0\x1bn"),
    ("screen-wide reverse video", b"\x1b[?5h"),
    ("the reverse attribute", b"\x1b[7m"),
    ("origin mode in a scroll region of rows 5 to 15", b"\x1b[5;15r\x1b[?6h"),
    ("bold yellow on blue", b"\x1b[1;33;44m"),
    ("newline mode: a line feed also returns the carriage", b"\x1b[20h"),
    ("all of them at once",
     b"\x1b[3;12r\x1b[?6h\x1b[4h\x1b[?7l\x1b(0\x1b)0\x0e\x1b*0\x1bn\x1b[?5h\x1b[20h"
     b"\x1b[1;7;33;44m"),
]

# What tmux does not keep: screen-wide reverse video, national sets, G2. These states
# are for xterm.js alone.
NOT_IN_TMUX = {"screen-wide reverse video", "the British set as G0",
               "line drawing as G2, locked in"}

# The descriptions the xterm.js runs take: the common one, and one without a scroll
# region (ansi: Down moves the text rows with dl1 and il1), which has no csr to undo a
# region with either.
XTERM_JS_DESCRIPTIONS = ["xterm-256color", "ansi"]

ARGS = ["/Onumbers.txt"]
STEPS = [["Down"], ["Down"], ["Right"], ["Esc"]]
TMUX_KEYS = {"Down": "Down", "Right": "Right", "Esc": "Escape"}
STEP_NAMES = ["at start-up"] + ["after %s" % ", ".join(k[0] for k in STEPS[:n + 1])
                                for n in range(len(STEPS) - 1)] + ["after the viewer ended"]


def model_screens(folder):
    """The console's screens at each step: start-up, each key but the last, the end."""
    model = harness.run_model(harness.Scenario("opening state", ARGS, STEPS), folder)
    return model["waits"] + [model["final"]]


def write_fixture(folder):
    """60 numbered lines, each longer than a row and holding every printable ASCII
    character, so that a character set left redefined shows in them."""
    printable = bytes(range(33, 127))
    with open(os.path.join(folder, "numbers.txt"), "wb") as f:
        f.write(b"".join(b"Line %02d: %s\r\n" % (n, printable) for n in range(1, 61)))


def missing_model():
    if not os.access(harness.CONSOLE_CELLS, os.X_OK):
        return "console_cells is not built at %s" % harness.CONSOLE_CELLS
    return None


# ---------------------------------------------------------------------------------------
# tmux: its cells, read from `capture-pane -e` as the driver reads them, with the cells of
# the line-drawing set as their shapes and the cells in reverse video noted.

SGR = re.compile(r"\x1b\[([0-9;:]*)m")
ESCAPE = re.compile(r"\x1b(\[[0-9;:?]*[@-~]|[()][0-~]|.)")


def with_line_drawing_shapes(capture):
    """The capture with each cell that tmux shows from the line-drawing set (it writes
    them between SO and SI, across changes of colour) as the shape it shows."""
    out = []
    shifted = False
    position = 0
    while position < len(capture):
        escape = ESCAPE.match(capture, position)
        if escape:
            out.append(escape.group(0))
            position = escape.end()
            continue
        ch = capture[position]
        if ch in "\x0e\x0f":
            shifted = ch == "\x0e"
        else:
            out.append(harness.DEC_LINE_DRAWING.get(ch, ch) if shifted else ch)
        position += 1
    return "".join(out)


def reversed_cells(capture):
    """The cells (row, column, from 1) that the capture shows in reverse video."""
    cells = set()
    reverse = False
    for r, line in enumerate(capture.split("\n"), start=1):
        column = 0
        position = 0
        while position < len(line):
            sgr = SGR.match(line, position)
            if sgr:
                codes = [int(p) if p else 0 for p in re.split("[;:]", sgr.group(1))]
                k = 0
                while k < len(codes):
                    if codes[k] in (38, 48, 58):  # an extended colour and its numbers
                        k += 3 if codes[k + 1:k + 2] == [5] else 5
                        continue
                    if codes[k] in (0, 27):
                        reverse = False
                    elif codes[k] == 7:
                        reverse = True
                    k += 1
                position = sgr.end()
                continue
            other = ESCAPE.match(line, position)
            if other:
                position = other.end()
                continue
            column += 1
            if reverse:
                cells.add((r, column))
            position += 1
    return cells


class TmuxCapture:
    """A pane's screen as it stands: its cells, and those it shows reversed."""

    def __init__(self, pane):
        raw = pane._tmux("capture-pane", "-p", "-e", "-N", "-t", "0").stdout
        text = with_line_drawing_shapes(raw)
        self.screen = Screen(parse_capture(text, pane.width, pane.height), None)
        self.reverse = reversed_cells(text)

    def differences(self, model_screen):
        """The rows where tmux's cells are not the model's, as readable text: a count,
        then for each row the glyphs on both sides and the columns where glyphs, colours
        or reverse differ."""
        out = []
        differing_rows = []
        cells = 0
        for r in range(1, harness.ROWS + 1):
            model_row = model_screen["rows"][r - 1]
            glyphs = [self.screen.cell(r, c).char for c in range(1, harness.COLUMNS + 1)]
            ways = {"glyphs differ": [], "colours differ": [], "reversed": []}
            for c in range(harness.COLUMNS):
                glyph, fg, bg = model_row[c][:3]
                shown_fg, shown_bg = self.screen.colours(r, c + 1)
                if glyphs[c] != glyph:
                    ways["glyphs differ"].append(c)
                # A blank shows only its background; a background of 8 to 15 shows 8 lower.
                elif shown_bg != bg % 8 or (glyph != " " and shown_fg != fg):
                    ways["colours differ"].append(c)
                if (r, c + 1) in self.reverse:
                    ways["reversed"].append(c)
            wrong = set().union(*ways.values())
            if not wrong:
                continue
            cells += len(wrong)
            differing_rows.append(r)
            if len(differing_rows) > harness.ROWS_IN_FULL:
                continue
            out.append("row %d:" % r)
            out.append("  model |%s|" % "".join(cell[0] for cell in model_row))
            out.append("  tmux  |%s|" % "".join(harness.visible(g.encode()) for g in glyphs))
            for what, columns in ways.items():
                if columns:
                    out.append("  %s: columns %s" % (what, harness.column_ranges(columns)))
            for c in ways["colours differ"][:1]:
                out.append("  column %d: model %d/%d, tmux %s/%s" % (
                    (c + 1,) + tuple(model_row[c][1:3]) + self.screen.colours(r, c + 1)))
        if len(differing_rows) > harness.ROWS_IN_FULL:
            out.append("rows %s differ too" % " ".join(
                str(r) for r in differing_rows[harness.ROWS_IN_FULL:]))
        if out:
            out.insert(0, "%d of %d cells differ, in rows %s" % (
                cells, harness.ROWS * harness.COLUMNS, " ".join(str(r) for r in differing_rows)))
        return out


def wait_for_model(pane, model_screen):
    """The pane once it shows the model's screen and has settled, or as it stands once
    STEP_PATIENCE has passed without it."""
    deadline = time.monotonic() + STEP_PATIENCE
    while TmuxCapture(pane).differences(model_screen) and time.monotonic() < deadline:
        time.sleep(0.05)
    pane.settle()
    return TmuxCapture(pane)


def step_report(steps):
    """steps: (where, problems, evidence) for each step. The first step that differs in
    full, each later one by its count of cells (it often differs for the same reason)."""
    report = []
    for where, problems, evidence in steps:
        if not problems:
            continue
        if report:
            report.append("%s: %s" % (where, problems[0]))
        else:
            report.append("%s, cells that differ:" % where)
            report.extend(problems + evidence)
    return report


# How long a step may take to show the model's screen before its differences are
# reported. It bounds a fault's wait, not the viewer's speed.
STEP_PATIENCE = 5.0


class OpeningStateTest(PaneTestCase):
    """Each opening state, in tmux and in xterm.js; the methods are made from the table."""

    def check_in_tmux(self, state):
        problem = missing_model()
        if problem:
            self.fail(problem)
        write_fixture(self.dir)
        with open(self.path("state.bytes"), "wb") as f:
            f.write(state)
        screens = model_screens(self.dir)
        pane = self.pane(*ARGS, prelude="seq 1 40; cat state.bytes;")
        report, steps = [], []
        for n, screen in enumerate(screens):
            if n > 0:
                pane.send(TMUX_KEYS[STEPS[n - 1][0]])
            if n == len(screens) - 1:
                status = pane.exit_status()
                if status != 0:
                    report.append("after Esc the viewer %s" % (
                        "had not ended" if status is None else "ended with status %d" % status))
            steps.append((STEP_NAMES[n], wait_for_model(pane, screen).differences(screen), []))
        report += step_report(steps)
        if report:
            self.fail("\n" + "\n".join(report))

    def check_in_xterm_js(self, state, term):
        problem = missing_model()
        if shutil.which("node") is None:
            problem = "the xterm.js runs need Node.js: apt-get install nodejs npm"
        elif not os.path.exists(harness.XTERM_PACKAGE):
            problem = "the xterm.js runs need its package: npm ci --prefix tests/terminals"
        if problem:
            self.fail(problem)
        write_fixture(self.dir)
        screens = model_screens(self.dir)
        description = harness.Description(term)
        scenario = harness.Scenario("opening state", ARGS, STEPS)
        chunks, status, ended = harness.run_binary(scenario, self.dir, description)
        pictures = harness.render([state + chunks[0]] + chunks[1:])
        report, steps = [], []
        if not ended or status != 0:
            report.append("the viewer %s (status %d)" % ("ended" if ended else "was killed",
                                                         status))
        if len(pictures) != len(screens):
            report.append("the binary went through %d steps, the model through %d" % (
                len(pictures), len(screens)))
        for n, (screen, picture) in enumerate(zip(screens, pictures)):
            problems = harness.differences(screen, picture, description.kind)
            if picture["reverse_screen"]:
                problems.insert(0, "screen-wide reverse video is on")
            steps.append((STEP_NAMES[n], problems, harness.evidence(chunks[n])))
        report += step_report(steps)
        if report:
            self.fail("\n" + "\n".join(report))


def add_state_tests():
    def add(where, what, check, *args):
        def test(self):
            check(self, *args)
        test.__doc__ = "%s, in %s: every cell right after start-up, Down, Down, Right, Esc" % (
            what, where)
        slug = re.sub(r"[^a-z0-9]+", "_", ("%s %s" % (where, what)).lower()).strip("_")
        setattr(OpeningStateTest, "test_" + slug, test)

    for what, state in OPENING_STATES:
        if what not in NOT_IN_TMUX:
            add("tmux", what, OpeningStateTest.check_in_tmux, state)
        for term in XTERM_JS_DESCRIPTIONS:
            add("xterm.js " + term, what, OpeningStateTest.check_in_xterm_js, state, term)


add_state_tests()


if __name__ == "__main__":
    unittest.main()
