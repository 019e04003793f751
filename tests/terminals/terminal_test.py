"""The real viewer in a real terminal emulator, under one terminal description.

    python3 terminal_test.py DESCRIPTION [unittest options]

The binary (build/pagorin, or $PAGORIN_BINARY) runs in a pseudo-terminal of 80x25 with
TERM=DESCRIPTION in C.UTF-8. Keys are sent one step at a time, each once the viewer has
gone quiet and waits, and every byte it writes is fed to xterm.js headless (render.js).
The oracle is the console model: the same command line and the same keys run in-process
by build/console_cells (or $PAGORIN_CONSOLE_CELLS), which gives the frame shown at each
wait and the console at the end. After every step, and after the viewer has exited,
every cell the emulator shows must be the model's cell as terminal_rendering() says a
terminal shows it.

The bytes of each run are kept in $PAGORIN_TERMINAL_LOGS (if set) for a closer look.
"""

import base64
import collections
import json
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE_DIR = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, os.path.dirname(HERE))
from pty_driver import COLUMNS, ROWS, Pty, pagorin_binary, terminal_environment  # noqa: E402

BINARY = pagorin_binary()
CONSOLE_CELLS = os.path.abspath(os.environ.get("PAGORIN_CONSOLE_CELLS") or
                                os.path.join(SOURCE_DIR, "build", "console_cells"))
LOGS = os.environ.get("PAGORIN_TERMINAL_LOGS")
RENDERER = os.path.join(HERE, "render.js")
XTERM_PACKAGE = os.path.join(HERE, "node_modules", "@xterm", "headless", "package.json")


# A step is over once the viewer has written nothing for this long and sleeps (it waits
# for a key, or has ended). It is not a limit on anything the viewer does.
QUIET_SECONDS = 0.25
# A step that never goes quiet is given up after this long; the comparison then shows
# what had arrived.
STEP_LIMIT_SECONDS = 30

# ---------------------------------------------------------------------------------------
# How a terminal shows a console cell.

# The PC's colour numbers are in the order blue-green-red; the terminal's are red-green-
# blue: PC colour c is terminal colour PC_TO_TERMINAL[c % 8], + 8 for the bright half.
PC_TO_TERMINAL = (0, 4, 2, 6, 1, 5, 3, 7)

# The kinds of description, by what they can show.
BRIGHT = "bright"        # 16 colours or more: colours 8 to 15 as the bright palette 8-15
BOLD_BRIGHT = "bold"     # 8 colours that cannot be made bright: bold plus the base colour
MONOCHROME = "mono"      # no colours: glyphs and reverse only

Rendering = collections.namedtuple("Rendering", "fg bg bold blink inverse")


def terminal_rendering(fg, bg, kind):
    """How a terminal of this kind must show a console cell of PC colours fg and bg.

    fg is 0 to 31 (16 to 31: colour fg - 16, blinking), bg 0 to 15 (8 to 15 shows as
    bg - 8). Under a colour kind, fg and bg of the result are terminal palette indexes,
    always explicit (a cell never takes the terminal's default colours), and the bright
    colours 8 to 15 are the palette's bright half, not bold; only BOLD_BRIGHT shows them
    as bold plus colours 0 to 7. Under MONOCHROME only reverse counts (fg, bg, bold and
    blink are None): a cell is reverse when its background is not black.
    """
    if kind == MONOCHROME:
        return Rendering(None, None, None, None, bg % 8 != 0)
    blink = fg >= 16
    colour = fg % 16
    terminal_fg = PC_TO_TERMINAL[colour % 8] + (8 if colour >= 8 else 0)
    terminal_bg = PC_TO_TERMINAL[bg % 8]
    bold = False
    if kind == BOLD_BRIGHT and terminal_fg >= 8:
        terminal_fg -= 8
        bold = True
    return Rendering(terminal_fg, terminal_bg, bold, blink, False)


def tput(description, capability):
    """A capability of the description as text; None when it has none."""
    done = subprocess.run(["tput", "-T", description, capability],
                          stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    return done.stdout.decode("latin-1") if done.returncode == 0 else None


class Description:
    """What the harness needs to know of one terminal description."""

    def __init__(self, name):
        self.name = name
        colours = tput(name, "colors")
        self.colours = int(colours) if colours and colours.strip().lstrip("-").isdigit() else -1
        self.setaf = tput(name, "setaf") or ""
        self.can_hide_cursor = bool(tput(name, "civis"))
        if self.colours < 8:
            self.kind = MONOCHROME
        elif self.colours >= 16 or (self.setaf.startswith("\x1b[") and self.setaf.endswith("m")):
            # A terminal whose colours are the SGR codes 30-37 and 40-47 takes the bright
            # codes 90-97 and 100-107 as well, whatever its description counts.
            self.kind = BRIGHT
        else:
            self.kind = BOLD_BRIGHT

    def key_bytes(self, name):
        """The bytes a terminal of this description sends for a key (keypad mode on)."""
        capabilities = {"Down": "kcud1", "Up": "kcuu1", "Right": "kcuf1", "Left": "kcub1",
                        "Home": "khome", "End": "kend", "PgUp": "kpp", "PgDn": "knp",
                        "F1": "kf1"}
        if name == "Esc":
            return b"\x1b"
        if name in capabilities:
            sent = tput(self.name, capabilities[name])
            if sent:
                return sent.encode("latin-1")
            if name == "F1":
                return b"\x1bOP"  # a description without F1: what most terminals send
            raise ValueError("%s has no key %s" % (self.name, name))
        if len(name) == 1:
            return name.encode()
        raise ValueError("unknown key " + name)


# ---------------------------------------------------------------------------------------
# The runs: the model in-process, the binary in a pseudo-terminal, xterm.js.

Scenario = collections.namedtuple("Scenario", "name args steps")
# One scenario's runs: the model's JSON, the binary's bytes of each step, its exit status,
# whether it ended by itself, and xterm.js's screen after each step.
Run = collections.namedtuple("Run", "model chunks status ended pictures")

# Each step is the keys sent together once the viewer waits.
SCENARIOS = [
    Scenario("usage page, then Esc", [], [["Esc"]]),
    Scenario("every byte in 14 on 1", ["/F14", "/B1", "/Oallbytes.txt"], [["Esc"]]),
    Scenario("every byte in blinking 12 on 4", ["/F28", "/B4", "/Oallbytes.txt"], [["Esc"]]),
    Scenario("help box, closed by x", ["/Onumbers.txt"], [["F1"], ["x"], ["Esc"]]),
    Scenario("error screen for a missing file", ["/Omissing.txt"], [["x"]]),
    Scenario("Down and Right", ["/Onumbers.txt"], [["Down"], ["Right"], ["Esc"]]),
]

# Bytes that the console acts on when they are written, and the two that end a line or
# the file: in the table of every byte they stand as "." and appear elsewhere.
ACTING_BYTES = {0, 7, 9, 10, 11, 12, 13, 26, 28, 29, 30, 31}


def every_byte_file():
    """A file that holds every byte value, with carriage returns as line ends.

    Row 2 of the view would be its first line: byte 12 there blanks rows 1 to 24 in the
    text colours and homes the cursor, so the rest of that line is written over the bar
    on row 1, ending in byte 11 (home again, nothing after it). Sixteen lines show the
    bytes 16k to 16k + 15 as glyphs. One line shows the acting bytes: 0 (dropped by the
    reader), 7 (bell), 9 (tab), 28 to 31 (cursor moves: right leaves a cell of the
    start-up clear, left lets the next glyph cover the one before, up and down together
    come back) and 10, whose line break takes the rest of the line to the row below the
    last one. Byte 13 ends each line; byte 26 ends the file, and what follows it is never
    read.
    """
    header = b"\x0c" + b"Every byte value, 16 to a row; this line is drawn over the bar".ljust(78) + b"\x0b"
    lines = [header]
    for high in range(16):
        row = b"%02X: " % (high * 16)
        for low in range(16):
            b = high * 16 + low
            row += (b"." if b in ACTING_BYTES else bytes([b])) + b" "
        lines.append(row)
    lines.append(b"Acting: 0[\x00] 7[\x07] 9[\x09] 28[\x1c] 29[x\x1d] 30,31[\x1e\x1f] "
                 b"10[\x0a]continued on the next row")
    return b"\r".join(lines) + b"\r\x1a" + b"never read\r"


def numbered_lines_file():
    """60 numbered lines, each longer than a row, so Down and Right both show."""
    text = "abcdefghijklmnopqrstuvwxyz0123456789"
    return b"".join(b"Line %02d: %s\r\n" % (n, (text * 5).encode()) for n in range(1, 61))


def write_fixtures(folder):
    with open(os.path.join(folder, "allbytes.txt"), "wb") as f:
        f.write(every_byte_file())
    with open(os.path.join(folder, "numbers.txt"), "wb") as f:
        f.write(numbered_lines_file())


def run_model(scenario, folder):
    """The console model's run: {"status", "ended", "waits": [SCREEN...], "final"}."""
    command = [CONSOLE_CELLS, "-C", folder, "-k", ""]
    for step in scenario.steps:
        command += ["-k", ",".join(step)]
    command += ["--"] + scenario.args
    done = subprocess.run(command, stdout=subprocess.PIPE, check=True)
    return json.loads(done.stdout.decode("utf-8"))


def run_binary(scenario, folder, description):
    """The real binary's run: (the bytes written in each step, exit status, whether it
    ended by itself).

    The first step is what it writes until it first waits; each later one starts with
    the keys of a step and the last one ends when it has exited."""
    viewer = Pty(BINARY, scenario.args, cwd=folder,
                 environment=terminal_environment(description.name))
    try:
        chunks = [viewer.read_step(QUIET_SECONDS, STEP_LIMIT_SECONDS)]
        for step in scenario.steps:
            if viewer.closed:
                break
            for key in step:
                viewer.write(description.key_bytes(key))
            chunks.append(viewer.read_step(QUIET_SECONDS, STEP_LIMIT_SECONDS))
        ended = viewer.closed
        if not ended:
            os.kill(viewer.pid, signal.SIGKILL)
            chunks[-1] += viewer.read_step(QUIET_SECONDS, STEP_LIMIT_SECONDS)
        status = viewer.wait()
    finally:
        viewer.close()
    return chunks, status, ended


# What the terminal showed before the viewer started: a shell's screen, in the
# terminal's default colours, so that a cell the viewer never draws is seen.
SHELL_SCREEN = "".join("$ earlier shell output, line %d\r\n" % n for n in range(1, ROWS)) + "$ "


def render(chunks):
    """xterm.js's screen after each chunk, after the shell's screen."""
    recording = {"cols": COLUMNS, "rows": ROWS,
                 "chunks": [base64.b64encode(c).decode() for c in
                            [SHELL_SCREEN.encode()] + list(chunks)]}
    with tempfile.NamedTemporaryFile("w", suffix=".json", delete=False) as f:
        json.dump(recording, f)
    try:
        done = subprocess.run(["node", RENDERER, f.name], stdout=subprocess.PIPE, check=True)
    finally:
        os.unlink(f.name)
    return json.loads(done.stdout.decode("utf-8"))[1:]


# ---------------------------------------------------------------------------------------
# Comparing and telling what differs.

def shown_glyph(chars):
    return chars if chars else " "


def colour_name(mode, value):
    if mode in ("p16", "p256"):
        return str(value)
    return mode if mode != "rgb" else "#%06x" % value


def describe_terminal_cell(cell, kind):
    chars, fg_mode, fg, bg_mode, bg, bold, blink, inverse = cell
    if kind == MONOCHROME:
        return "reverse" if inverse else "plain"
    text = "fg %s bg %s" % (colour_name(fg_mode, fg), colour_name(bg_mode, bg))
    for flag, name in ((bold, "bold"), (blink, "blink"), (inverse, "inverse")):
        if flag:
            text += " " + name
    return text


def describe_rendering(want):
    if want.fg is None:
        return "reverse" if want.inverse else "plain"
    text = "fg %d bg %d" % (want.fg, want.bg)
    if want.bold:
        text += " bold"
    if want.blink:
        text += " blink"
    return text


def palette(mode, value, index):
    return mode in ("p16", "p256") and value == index


def cell_matches(model_cell, terminal_cell, kind):
    glyph, fg, bg = model_cell
    chars, fg_mode, t_fg, bg_mode, t_bg, bold, blink, inverse = terminal_cell
    if shown_glyph(chars) != glyph:
        return False
    want = terminal_rendering(fg, bg, kind)
    if kind == MONOCHROME:
        return bool(inverse) == want.inverse
    if glyph == " ":
        # A blank shows only its background (the foreground, where it is reversed).
        shown = (fg_mode, t_fg) if inverse else (bg_mode, t_bg)
        return palette(shown[0], shown[1], want.bg)
    return (palette(fg_mode, t_fg, want.fg) and palette(bg_mode, t_bg, want.bg) and
            bool(bold) == want.bold and bool(blink) == want.blink and not inverse)


def column_ranges(columns):
    """Columns counted from 0 as short text from 1: "1-3 5 7-9"."""
    ranges = []
    for c in columns:
        if ranges and ranges[-1][1] == c - 1:
            ranges[-1][1] = c
        else:
            ranges.append([c, c])
    return " ".join("%d" % (f + 1) if f == l else "%d-%d" % (f + 1, l + 1) for f, l in ranges)


# Rows shown in full in a report; the others that differ are only named.
ROWS_IN_FULL = 6


def differences(model_screen, picture, kind):
    """The rows where the emulator's cells are not the model's, as readable text: each
    row's glyphs on both sides, then each way in which its cells differ with the columns
    where it does."""
    out = []
    differing_rows = []
    cells = 0
    for r in range(ROWS):
        model_row = model_screen["rows"][r]
        term_row = picture["rows"][r]
        wrong = [c for c in range(COLUMNS) if not cell_matches(model_row[c], term_row[c], kind)]
        if not wrong:
            continue
        cells += len(wrong)
        differing_rows.append(r + 1)
        if len(differing_rows) > ROWS_IN_FULL:
            continue
        model_text = "".join(cell[0] for cell in model_row)
        term_text = "".join(shown_glyph(cell[0]) for cell in term_row)
        out.append("row %d:" % (r + 1))
        if model_text == term_text:
            out.append("  glyphs   |%s|" % model_text)
        else:
            out.append("  model    |%s|" % model_text)
            out.append("  terminal |%s|" % term_text)
        ways = collections.OrderedDict()
        for c in wrong:
            m = model_row[c]
            how = "model %d/%d, wanted %s; terminal %s%s" % (
                m[1], m[2], describe_rendering(terminal_rendering(m[1], m[2], kind)),
                describe_terminal_cell(term_row[c], kind),
                "" if shown_glyph(term_row[c][0]) == m[0] else " (glyph differs)")
            ways.setdefault(how, []).append(c)
        for how, columns in ways.items():
            out.append("  %s %s: %s" % ("col" if len(columns) == 1 else "cols",
                                         column_ranges(columns), how))
    if len(differing_rows) > ROWS_IN_FULL:
        out.append("rows %s differ too" % " ".join(str(r) for r in differing_rows[ROWS_IN_FULL:]))
    if out:
        out.insert(0, "%d of %d cells differ, in rows %s" % (
            cells, ROWS * COLUMNS, " ".join(str(r) for r in differing_rows)))
    return out


def visible(data):
    """Bytes with escapes and controls made readable: ESC[1m ESC[33m."""
    text = data.decode("utf-8", "replace")
    out = []
    for ch in text:
        if ch == "\x1b":
            out.append(" ESC")
        elif ord(ch) < 32 or ord(ch) == 127:
            out.append("^%s" % chr(ord(ch) ^ 64))
        else:
            out.append(ch)
    return "".join(out)


# Everything a terminal takes as a command rather than as text: control sequences, string
# commands (OSC, DCS and their kin), character set designations, other escapes, controls.
COMMANDS = re.compile(
    r"\x1b\[[0-?]*[ -/]*[@-~]"
    r"|\x1b[\]P_^X][^\x07\x1b]*(?:\x07|\x1b\\)?"
    r"|\x1b[ -/]+[0-~]"
    r"|\x1b[0-~]"
    r"|[\x00-\x1f\x7f]")


def printed(data):
    """The text among what was written: what lands in cells."""
    return COMMANDS.sub("", data.decode("utf-8", "replace"))


SGR = re.compile(rb"\x1b\[[0-9;:]*m")
OTHER_CSI = re.compile(rb"\x1b\[[?>=]?[0-9;]*[A-Za-ln-z@`]|\x1b[()][0-9A-Z]|\x1b[=>78]")


def evidence(data):
    """What the binary wrote in one step, in short: its colour and attribute codes, its
    other control sequences, and how it began."""
    sgr = sorted(set(visible(m).strip() for m in SGR.findall(data)))
    other = sorted(set(visible(m).strip() for m in OTHER_CSI.findall(data)))
    return ["  %d bytes written; attribute codes: %s" % (len(data), " ".join(sgr) or "none"),
            "  other sequences: %s" % (" ".join(other) or "none"),
            "  begins: %s" % visible(data)[:400].strip()]


class RenderingTest(unittest.TestCase):
    """terminal_rendering, the expectation every cell is held to, case by case."""

    CASES = [
        # (what, fg, bg, kind, expected)
        ("light grey on black", 7, 0, BRIGHT, Rendering(7, 0, False, False, False)),
        ("blue on light grey: PC blue is terminal 4", 1, 7, BRIGHT, Rendering(4, 7, False, False, False)),
        ("brown is terminal 3", 6, 0, BRIGHT, Rendering(3, 0, False, False, False)),
        ("yellow is bright 11, not bold", 14, 1, BRIGHT, Rendering(11, 4, False, False, False)),
        ("white is bright 15", 15, 1, BRIGHT, Rendering(15, 4, False, False, False)),
        ("dark grey is bright 8", 8, 0, BRIGHT, Rendering(8, 0, False, False, False)),
        ("16 to 31 blink: 28 is blinking light red", 28, 4, BRIGHT, Rendering(9, 1, False, True, False)),
        ("16 is blinking black", 16, 7, BRIGHT, Rendering(0, 7, False, True, False)),
        ("a background of 8 to 15 shows 8 lower", 0, 14, BRIGHT, Rendering(0, 3, False, False, False)),
        ("8 colours without bright: bold yellow", 14, 1, BOLD_BRIGHT, Rendering(3, 4, True, False, False)),
        ("8 colours: blinking bold light red", 28, 4, BOLD_BRIGHT, Rendering(1, 1, True, True, False)),
        ("8 colours: the dark half stays plain", 6, 0, BOLD_BRIGHT, Rendering(3, 0, False, False, False)),
        ("monochrome: black background is plain", 15, 0, MONOCHROME, Rendering(None, None, None, None, False)),
        ("monochrome: grey background is reverse", 0, 7, MONOCHROME, Rendering(None, None, None, None, True)),
        ("monochrome: background 8 shows black", 7, 8, MONOCHROME, Rendering(None, None, None, None, False)),
    ]

    def test_cases(self):
        for what, fg, bg, kind, expected in self.CASES:
            with self.subTest(what):
                self.assertEqual(terminal_rendering(fg, bg, kind), expected)


class DescriptionKindTest(unittest.TestCase):
    """What a description can show, as the harness reads it from terminfo."""

    CASES = [
        ("xterm-256color", BRIGHT),
        ("xterm", BRIGHT),      # 8 colours, set by SGR: takes 90-97 as well
        ("linux", BRIGHT),
        ("rxvt-unicode", BRIGHT),
        ("vt220", MONOCHROME),
        ("d220-dg", BOLD_BRIGHT),  # 8 colours set by a code of its own
    ]

    def test_cases(self):
        for name, kind in self.CASES:
            with self.subTest(name):
                if subprocess.run(["infocmp", name], stdout=subprocess.DEVNULL,
                                  stderr=subprocess.DEVNULL).returncode != 0:
                    self.skipTest("%s is not installed (ncurses-term)" % name)
                self.assertEqual(Description(name).kind, kind)


# ---------------------------------------------------------------------------------------
# The test.

DESCRIPTION = None  # set from the command line


def missing_prerequisite():
    """One line that says what to install, or None when everything is there."""
    if shutil.which("node") is None:
        return "terminal tests need Node.js: apt-get install nodejs npm"
    if not os.path.exists(XTERM_PACKAGE):
        return ("terminal tests need the xterm.js package: npm ci --prefix tests/terminals "
                "(from the top of the source tree)")
    if shutil.which("tput") is None or shutil.which("infocmp") is None:
        return "terminal tests need the ncurses tools: apt-get install ncurses-bin"
    if subprocess.run(["infocmp", DESCRIPTION], stdout=subprocess.DEVNULL,
                      stderr=subprocess.DEVNULL).returncode != 0:
        return "terminal description %s is not installed: apt-get install ncurses-term" % DESCRIPTION
    for path, what in ((BINARY, "pagorin"), (CONSOLE_CELLS, "console_cells")):
        if not os.access(path, os.X_OK):
            return "%s is not built at %s: cmake --build %s --target %s" % (
                what, path, os.path.dirname(path), what)
    return None


class TerminalTest(unittest.TestCase):
    """Every scenario under one description: the cells after each step and at the end."""

    runs = None

    @classmethod
    def setUpClass(cls):
        cls.description = Description(DESCRIPTION)
        cls.folder = tempfile.mkdtemp(prefix="pagorin-terminal-")
        cls.addClassCleanup(shutil.rmtree, cls.folder, ignore_errors=True)
        write_fixtures(cls.folder)
        cls.runs = {}
        started = time.monotonic()
        for scenario in SCENARIOS:
            model = run_model(scenario, cls.folder)
            chunks, status, ended = run_binary(scenario, cls.folder, cls.description)
            pictures = render(chunks)
            cls.runs[scenario.name] = Run(model, chunks, status, ended, pictures)
            cls.keep_log(scenario, chunks)
        cls.seconds = time.monotonic() - started

    @classmethod
    def keep_log(cls, scenario, chunks):
        if not LOGS:
            return
        os.makedirs(LOGS, exist_ok=True)
        stem = os.path.join(LOGS, re.sub(r"[^a-z0-9]+", "-", scenario.name.lower()))
        with open(stem + ".bytes", "wb") as f:
            f.write(b"".join(chunks))
        with open(stem + ".txt", "w") as f:
            for i, chunk in enumerate(chunks):
                f.write("--- step %d ---\n%s\n" % (i, visible(chunk)))

    def model_screens(self, model):
        """The model's screens in the order of the binary's steps: one per wait, then the
        console at the end."""
        return model["waits"] + [model["final"]]

    def check_scenario(self, scenario):
        model, chunks, _, ended, pictures = self.runs[scenario.name]
        screens = self.model_screens(model)
        report = []
        if not ended:
            report.append("the viewer had not ended after the last keys: killed")
        if len(pictures) != len(screens):
            report.append("the binary went through %d steps, the model through %d "
                          "(the binary %s)" % (len(pictures), len(screens),
                                               "ended early" if len(pictures) < len(screens)
                                               else "did not end"))
        for i, (screen, picture) in enumerate(zip(screens, pictures)):
            last = i == len(screens) - 1
            where = "after the viewer ended" if last else (
                "at start-up" if i == 0 else "after keys %s" % ",".join(scenario.steps[i - 1]))
            problems = differences(screen, picture, self.description.kind)
            if picture["alternate"]:
                problems.insert(0, "the terminal is on its alternate screen")
            if problems:
                report.append("%s, %s (%s kind), cells that differ %s:" % (
                    scenario.name, self.description.name, self.description.kind, where))
                report.extend(problems)
                report.extend(evidence(chunks[i]))
        # Where the console's last frame is the one already shown, the end adds nothing.
        if (model["ended"] and len(screens) > 1 and len(chunks) == len(screens)
                and screens[-1]["rows"] == screens[-2]["rows"] and printed(chunks[-1])):
            report.append("%s, %s: after its last frame the viewer wrote %r over it, a repaint"
                          % (scenario.name, self.description.name, printed(chunks[-1])[:80]))
        if report:
            self.fail("\n" + "\n".join(report))

    def test_bells(self):
        """The terminal rings the bell as often as the console does (byte 7 in a file)."""
        wrong = ["%s: terminal %d, model %d" % (name, run.pictures[-1]["bells"], run.model["bells"])
                 for name, run in self.runs.items()
                 if run.pictures and run.pictures[-1]["bells"] != run.model["bells"]]
        if wrong:
            self.fail("\n" + "\n".join(wrong))

    def test_exit_status(self):
        """The binary exits with the model's status."""
        wrong = ["%s: binary %d, model %d" % (name, run.status, run.model["status"])
                 for name, run in self.runs.items() if run.status != run.model["status"]]
        if wrong:
            self.fail("\n" + "\n".join(wrong))

    def test_cursor(self):
        """While the viewer runs no cursor shows: hidden where the description can hide
        it, else parked in the bottom right cell. After the end it is visible."""
        wrong = []
        for scenario in SCENARIOS:
            pictures = self.runs[scenario.name].pictures
            for i, picture in enumerate(pictures):
                cursor = picture["cursor"]
                at = "row %d, column %d" % (cursor["y"] + 1, cursor["x"] + 1)
                if i == len(pictures) - 1:
                    if cursor["hidden"]:
                        wrong.append("%s: hidden after the end (at %s)" % (scenario.name, at))
                elif self.description.can_hide_cursor:
                    if not cursor["hidden"]:
                        wrong.append("%s, step %d: visible at %s" % (scenario.name, i, at))
                elif cursor["hidden"] or cursor["y"] != ROWS - 1 or cursor["x"] < COLUMNS - 1:
                    wrong.append("%s, step %d: %s at %s, not parked at row 25, column 80" % (
                        scenario.name, i, "hidden" if cursor["hidden"] else "visible", at))
        if wrong:
            self.fail("\n" + "\n".join(wrong))


def add_scenario_tests():
    for n, scenario in enumerate(SCENARIOS):
        name = "test_%d_%s" % (n + 1, re.sub(r"[^a-z0-9]+", "_", scenario.name.lower()).strip("_"))

        def test(self, scenario=scenario):
            self.check_scenario(scenario)
        test.__doc__ = scenario.name
        setattr(TerminalTest, name, test)


add_scenario_tests()


def main():
    global DESCRIPTION
    if len(sys.argv) < 2 or sys.argv[1].startswith("-"):
        print("usage: terminal_test.py DESCRIPTION [unittest options]", file=sys.stderr)
        return 2
    DESCRIPTION = sys.argv[1]
    problem = missing_prerequisite()
    if problem:
        print("FAILED: " + problem)
        return 1
    program = unittest.main(argv=[sys.argv[0], "-v"] + sys.argv[2:], exit=False)
    if TerminalTest.runs is not None and hasattr(TerminalTest, "seconds"):
        print("%s: %.1f s for %d scenarios" % (DESCRIPTION, TerminalTest.seconds, len(SCENARIOS)))
    return 0 if program.result.wasSuccessful() else 1


if __name__ == "__main__":
    sys.exit(main())
