"""Keys as the terminal's description names them, typed into a pseudo-terminal.

Some descriptions name keys that do not start with ESC (wy50, adm3a and tvi950 send Down
as LF or ^V, Right as ^L, Up as ^K, Left as ^H), short ones (vt52's Up is ESC A), or
one of the terminal's signal characters (dm1520 and apl send Right as ^\\, the quit
character). Each key of the description acts as that key. A terminal left in kitty's
keyboard protocol sends the keys in their CSI u forms, which act as the keys too.

The bytes of each key come from the description (tput); the screen after each key is
the viewer's output read by a small terminal that knows only what the description says
(the strings of its capabilities, with their parameters expanded by the C library), and
every glyph must be the console model's (console_cells) after the same keys.
"""

import base64
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from pty_driver import (COLUMNS, ROWS, SOURCE_DIR, Pty, pagorin_binary,  # noqa: E402
                        terminal_environment)

BINARY = pagorin_binary()
CONSOLE_CELLS = os.path.abspath(os.environ.get("PAGORIN_CONSOLE_CELLS") or
                                os.path.join(SOURCE_DIR, "build", "console_cells"))

# The capability of each key the viewer uses, by the model's name of the key.
KEY_CAPABILITIES = [("Down", "kcud1"), ("Right", "kcuf1"), ("Up", "kcuu1"), ("Left", "kcub1"),
                    ("PgDn", "knp"), ("PgUp", "kpp"), ("Home", "khome"), ("End", "kend"),
                    ("F1", "kf1")]

# What the description's capabilities do to a screen; every other string of it changes
# no glyph (attributes, modes, the cursor's look).
MOVES_BY_ONE = {"cuu1": (-1, 0), "cud1": (1, 0), "cuf1": (0, 1), "cub1": (0, -1)}
ONE_PARAMETER = ["cuu", "cud", "cuf", "cub", "hpa", "vpa", "ich", "dch", "il", "dl", "ech"]
PLAIN = ["home", "clear", "ed", "el", "el1", "ich1", "dch1", "il1", "dl1", "ind", "ri", "nel",
         "sc", "rc", "smir", "rmir", "smam", "rmam"] + list(MOVES_BY_ONE)

# Run in a process of its own for each description: the C library's terminfo reads one
# description per process.
CAPABILITY_READER = r'''
import base64, curses, json, re, subprocess, sys
term, rows, columns = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
curses.setupterm(term, sys.stdout.fileno())
names = []
for line in subprocess.run(["infocmp", "-1", term], stdout=subprocess.PIPE,
                           text=True, errors="replace").stdout.splitlines():
    line = line.strip()
    if "=" in line and not line.startswith("#"):
        names.append(line.split("=", 1)[0])
strings = {}
def add(value, meaning):
    # Padding ($<5>) is a delay, not bytes; a string of text (acsc, labels) is no command.
    value = re.sub(rb"\$<[0-9.]+[*/]*>", b"", value or b"")
    if value and (value[0] < 32 or value[0] == 127):
        strings.setdefault(base64.b64encode(value).decode(), meaning)
def get(name):
    try:
        return curses.tigetstr(name)
    except curses.error:
        return None
cup = get("cup")
if cup:
    for r in range(rows):
        for c in range(columns):
            add(curses.tparm(cup, r, c), ["cup", r, c])
csr = get("csr")
if csr:
    for t in range(rows):
        for b in range(t, rows):
            add(curses.tparm(csr, t, b), ["csr", t, b])
for name in json.loads(sys.argv[4]):
    value = get(name)
    if value:
        for n in range(1, max(rows, columns) + 1):
            add(curses.tparm(value, n), [name, n])
for name in json.loads(sys.argv[5]):
    add(get(name), [name])
sgr = get("sgr")
if sgr:
    for bits in range(512):
        add(curses.tparm(sgr, *[(bits >> i) & 1 for i in range(9)]), ["none"])
for name in ("setaf", "setab", "setf", "setb"):
    value = get(name)
    if value:
        for n in range(256):
            add(curses.tparm(value, n), ["none"])
for name in names:
    value = get(name)
    if value and not name.startswith("k"):
        add(curses.tparm(value) if b"%" in value else value, ["none"])
print(json.dumps({"strings": strings, "am": curses.tigetflag("am") > 0,
                  "xenl": curses.tigetflag("xenl") > 0}))
'''


ANSI_MODES = re.compile(rb"\x1b\[[0-9;:?]*[hlm]|\x1b\[r|\x1b[()][0-9AB]|[\x0e\x0f]")


def tput(description, capability):
    done = subprocess.run(["tput", "-T", description, capability], stdout=subprocess.PIPE,
                          stderr=subprocess.DEVNULL)
    return done.stdout if done.returncode == 0 and done.stdout else None


class DescribedTerminal:
    """A terminal of 80x25 that does what a description's strings say, and keeps only
    glyphs. Bytes that are none of its strings, nor CR, LF, BS, BEL or text, are kept in
    `unknown`."""

    def __init__(self, description):
        done = subprocess.run(
            [sys.executable, "-c", CAPABILITY_READER, description, str(ROWS), str(COLUMNS),
             json.dumps(ONE_PARAMETER), json.dumps(PLAIN)],
            stdout=subprocess.PIPE, check=True)
        table = json.loads(done.stdout)
        self.strings = {base64.b64decode(k): v for k, v in table["strings"].items()}
        self.longest = max(len(s) for s in self.strings)
        self.am, self.xenl = table["am"], table["xenl"]
        self.ansi = any(s.startswith(b"\x1b[") for s in self.strings)
        # A terminal that wraps at once after the last column, and can neither insert nor
        # stop wrapping, would scroll were its bottom right cell written: no program can.
        meanings = {m[0] for m in self.strings.values()}
        self.last_cell_writable = not (self.am and not self.xenl) or bool(
            meanings & {"ich1", "ich", "smir", "rmam"})
        self.cells = [[" "] * COLUMNS for _ in range(ROWS)]
        self.row = self.column = 0
        self.pending = False  # past the last column, where xenl leaves the cursor
        self.top, self.bottom = 0, ROWS - 1
        self.saved = (0, 0)
        self.insert = False
        self.unknown = []

    def screen(self):
        return ["".join(row) for row in self.cells]

    def feed(self, data):
        i = 0
        while i < len(data):
            if data[i] in b"\r\n\b\a":  # as every terminal takes them, whatever names them
                i += self.control_or_text(data, i)
                continue
            for n in range(min(self.longest, len(data) - i), 0, -1):
                meaning = self.strings.get(data[i:i + n])
                if meaning is not None:
                    self.act(meaning)
                    i += n
                    break
            else:
                i += self.control_or_text(data, i)

    def control_or_text(self, data, i):
        b = data[i]
        # Modes, attributes and the character set in ECMA-48 form move no glyph.
        mode = ANSI_MODES.match(data, i)
        if mode and self.ansi:
            if mode.group(0) == b"\x1b[r":  # the scroll region reset to the whole screen
                self.top, self.bottom = 0, ROWS - 1
                self.row = self.column = 0
            return len(mode.group(0))
        if b == 13:
            self.column, self.pending = 0, False
        elif b == 10:
            self.line_feed()
        elif b == 8:
            self.column, self.pending = max(0, self.column - 1), False
        elif b == 7:
            pass
        elif b < 32 or b == 127:
            self.unknown.append(data[i:i + 4])
        else:
            length = 1 if b < 0xC0 else 2 if b < 0xE0 else 3 if b < 0xF0 else 4
            self.put(data[i:i + length].decode("utf-8", "replace"))
            return length
        return 1

    def line_feed(self):
        self.pending = False
        if self.row == self.bottom:
            self.delete_lines(self.top, 1)
        elif self.row < ROWS - 1:
            self.row += 1

    def delete_lines(self, at, n):
        for _ in range(n):
            del self.cells[at]
            self.cells.insert(self.bottom, [" "] * COLUMNS)

    def insert_lines(self, at, n):
        for _ in range(n):
            del self.cells[self.bottom]
            self.cells.insert(at, [" "] * COLUMNS)

    def put(self, glyph):
        if self.pending:
            self.column = 0
            self.line_feed()
        row = self.cells[self.row]
        if self.insert:
            row.insert(self.column, glyph)
            row.pop()
        else:
            row[self.column] = glyph
        if self.column < COLUMNS - 1:
            self.column += 1
        elif self.am and self.xenl:
            self.pending = True
        elif self.am:
            self.column = 0
            self.line_feed()

    def act(self, meaning):
        name, args = meaning[0], meaning[1:]
        row = self.cells[self.row]
        if name != "none":
            self.pending = False
        if name == "cup":
            self.row, self.column = args
        elif name == "csr":
            self.top, self.bottom = args
            self.row = self.column = 0
        elif name == "home":
            self.row = self.column = 0
        elif name == "clear":
            self.cells = [[" "] * COLUMNS for _ in range(ROWS)]
            self.row = self.column = 0
        elif name == "ed":
            row[self.column:] = [" "] * (COLUMNS - self.column)
            for r in range(self.row + 1, ROWS):
                self.cells[r] = [" "] * COLUMNS
        elif name == "el":
            row[self.column:] = [" "] * (COLUMNS - self.column)
        elif name == "el1":
            row[:self.column + 1] = [" "] * (self.column + 1)
        elif name in MOVES_BY_ONE:
            dr, dc = MOVES_BY_ONE[name]
            self.row = min(ROWS - 1, max(0, self.row + dr))
            self.column = min(COLUMNS - 1, max(0, self.column + dc))
        elif name in ("cuu", "cud", "cuf", "cub"):
            dr, dc = MOVES_BY_ONE[name + "1"]
            self.row = min(ROWS - 1, max(0, self.row + dr * args[0]))
            self.column = min(COLUMNS - 1, max(0, self.column + dc * args[0]))
        elif name == "hpa":
            self.column = min(COLUMNS - 1, args[0])
        elif name == "vpa":
            self.row = min(ROWS - 1, args[0])
        elif name in ("ich1", "ich"):
            for _ in range(args[0] if args else 1):
                row.insert(self.column, " ")
                row.pop()
        elif name in ("dch1", "dch"):
            for _ in range(args[0] if args else 1):
                del row[self.column]
                row.append(" ")
        elif name == "ech":
            end = min(COLUMNS, self.column + args[0])
            row[self.column:end] = [" "] * (end - self.column)
        elif name in ("il1", "il"):
            self.insert_lines(self.row, args[0] if args else 1)
        elif name in ("dl1", "dl"):
            self.delete_lines(self.row, args[0] if args else 1)
        elif name == "ind":
            self.line_feed()
        elif name == "ri":
            if self.row == self.top:
                self.insert_lines(self.top, 1)
            elif self.row > 0:
                self.row -= 1
        elif name == "nel":
            self.column = 0
            self.line_feed()
        elif name == "sc":
            self.saved = (self.row, self.column)
        elif name == "rc":
            self.row, self.column = self.saved
        elif name in ("smir", "rmir"):
            self.insert = name == "smir"
        elif name in ("smam", "rmam"):
            self.am = name == "smam"


def long_lines():
    """60 numbered lines wider than a row, so Down and Right both show."""
    text = "abcdefghijklmnopqrstuvwxyz0123456789"
    return b"".join(b"Line %02d: %s\r\n" % (n, (text * 4).encode()) for n in range(1, 61))


class DescriptionKeysTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.dir = tempfile.mkdtemp(prefix="pagorin-e2e-keys-")
        cls.addClassCleanup(shutil.rmtree, cls.dir, ignore_errors=True)
        with open(os.path.join(cls.dir, "long.txt"), "wb") as f:
            f.write(long_lines())

    def model(self, steps):
        """The console model's glyphs at each wait and at the end, and its exit status."""
        command = [CONSOLE_CELLS, "-C", self.dir, "-k", ""]
        for names in steps:
            command += ["-k", ",".join(names)]
        done = subprocess.run(command + ["--", "/Olong.txt"], stdout=subprocess.PIPE, check=True)
        model = json.loads(done.stdout)
        screens = [["".join(cell[0] for cell in row) for row in screen["rows"]]
                   for screen in model["waits"] + [model["final"]]]
        return screens, model["status"]

    def run_binary(self, description, steps):
        """The bytes the viewer writes until it first waits, then after each step's bytes;
        its exit status (None when it had to be killed)."""
        viewer = Pty(BINARY, ["/Olong.txt"], cwd=self.dir,
                     environment=terminal_environment(description))
        self.addCleanup(viewer.close)
        chunks = [viewer.read_step()]
        for data in steps:
            if viewer.closed:
                break
            viewer.write(data)
            chunks.append(viewer.read_step())
        status = viewer.wait(limit=5) if viewer.closed or viewer.poll() is not None else None
        return chunks, status

    def check(self, description, steps, names):
        """Types the steps (bytes) under the description and compares every glyph after
        each with the model's after the keys of those names; a report, or None."""
        screens, model_status = self.model(names)
        chunks, status = self.run_binary(description, steps)
        terminal = DescribedTerminal(description)
        report = []
        for i, (chunk, want) in enumerate(zip(chunks, screens)):
            terminal.feed(chunk)
            got = terminal.screen()
            where = "at start" if i == 0 else "after %s" % " ".join(
                "%s (%r)" % (",".join(n), s) for n, s in zip(names[:i], steps[:i]))
            if not terminal.last_cell_writable:
                got[-1], want[-1] = got[-1][:-1], want[-1][:-1]
            wrong = [r for r in range(ROWS) if got[r] != want[r]]
            if wrong:
                report.append("%s, %s: rows %s differ from the model's" % (
                    description, where, " ".join(str(r + 1) for r in wrong)))
                for r in wrong[:3]:
                    report.append("  row %2d model    |%s|" % (r + 1, want[r]))
                    report.append("  row %2d terminal |%s|" % (r + 1, got[r]))
                break
        if terminal.unknown:
            report.append("%s: bytes that are none of the description's strings: %r" % (
                description, terminal.unknown[:5]))
        if len(chunks) < len(screens):
            report.append("%s: the viewer ended after %d of %d steps, status %s" % (
                description, len(chunks) - 1, len(steps), status))
        elif status != model_status:
            report.append("%s: exit status %s, the model's %s" % (description, status,
                                                                   model_status))
        return "\n".join(report) or None

    def test_the_keys_each_description_names(self):
        report = []
        for description in ("wy50", "adm3a", "tvi950", "vt52", "dm1520", "apl"):
            if tput(description, "kcud1") is None:
                continue  # not installed (ncurses-term)
            keys = {name: tput(description, cap) for name, cap in KEY_CAPABILITIES}
            names = [[n] for n in ("Down", "Down", "Right", "Right", "Up", "Left", "PgDn", "End",
                                   "PgUp", "Home", "F1") if keys[n]]
            if keys["F1"]:
                names.append(["x"])  # the help box closes
            steps = [keys[n[0]] if n[0] in keys else n[0].encode() for n in names]
            problem = self.check(description, steps + [b"\x1b"], names + [["Esc"]])
            if problem:
                report.append(problem)
        if report:
            self.fail("\n" + "\n".join(report))

    def test_kitty_keyboard_protocol(self):
        """The CSI u forms, and the arrows, PgDn, PgUp, Home, End and F1 with a modifier of
        1 (none pressed), under xterm-256color; both forms of Esc end the viewer with
        status 0, the terminal restored (its cursor shown again)."""
        steps = [(b"\x1b[1;1B", "Down"), (b"\x1b[1;1C", "Right"), (b"\x1b[1;1D", "Left"),
                 (b"\x1b[1;1A", "Up"), (b"\x1b[6;1~", "PgDn"), (b"\x1b[1;1F", "End"),
                 (b"\x1b[5;1~", "PgUp"), (b"\x1b[1;1H", "Home"), (b"\x1b[13u", "Enter"),
                 (b"\x1b[P", "F1"), (b"x", "x"), (b"\x1b[1;1P", "F1"), (b"x", "x")]
        report = []
        for esc in (b"\x1b[27u", b"\x1b[27;1u"):
            problem = self.check("xterm-256color", [s for s, _ in steps] + [esc],
                                 [[n] for _, n in steps] + [["Esc"]])
            if problem:
                report.append("ending with %r: %s" % (esc, problem))
            chunks, status = self.run_binary("xterm-256color", [esc])
            if status != 0 or tput("xterm-256color", "cnorm") not in chunks[-1]:
                report.append("%r alone: status %s, cursor shown again: %s" % (
                    esc, status, tput("xterm-256color", "cnorm") in chunks[-1]))
        if report:
            self.fail("\n" + "\n".join(report))


if __name__ == "__main__":
    unittest.main()
