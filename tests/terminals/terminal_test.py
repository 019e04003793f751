"""The real viewer in a real terminal emulator, under one terminal description.

    python3 terminal_test.py DESCRIPTION [--locale LOCALE] [--size COLUMNSxROWS]
                             [unittest options]

The binary (build/pagorin, or $PAGORIN_BINARY) runs in a pseudo-terminal of 80x25 (or of
the size given, never smaller) with TERM=DESCRIPTION in C.UTF-8, or in LOCALE (see
LOCALE). Keys are sent one step at a time, each once the viewer has gone quiet and
waits, and every byte it writes is fed to xterm.js headless (render.js), decoded first
as a terminal in the locale's character set reads it.
The oracle is the console model: the same command line and the same keys run in-process
by build/console_cells (or $PAGORIN_CONSOLE_CELLS), which gives the frame shown at each
wait and the console at the end. After every step, and after the viewer has exited,
every cell the emulator shows must be the model's cell as terminal_rendering() says a
terminal shows it, with its glyph as glyph_as_shown() says the locale's character set
lets it show; every cell outside the console (at the top left) must be blank. In a
locale that is not UTF-8, every byte written must belong to its character set.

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
import unicodedata
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE_DIR = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, os.path.dirname(HERE))
from locales import TestLocale  # noqa: E402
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
DIRECT = "direct"        # colours named by their RGB value: the PC palette's own colours
BOLD_BRIGHT = "bold"     # 8 colours that cannot be made bright: bold plus the base colour
MONOCHROME = "mono"      # no colours: glyphs and reverse only

Rendering = collections.namedtuple("Rendering", "fg bg bold blink inverse")
# A colour named by its value, 0xRRGGBB, where a direct-colour terminal shows a cell.
Rgb = collections.namedtuple("Rgb", "value")

# The PC's own colours, by PC colour number.
PC_PALETTE_RGB = (0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
                  0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF)


def terminal_rendering(fg, bg, kind):
    """How a terminal of this kind must show a console cell of PC colours fg and bg.

    fg is 0 to 31 (16 to 31: colour fg - 16, blinking), bg 0 to 15 (8 to 15 shows as
    bg - 8). Under a colour kind, fg and bg of the result are terminal palette indexes,
    always explicit (a cell never takes the terminal's default colours), and the bright
    colours 8 to 15 are the palette's bright half, not bold; only BOLD_BRIGHT shows them
    as bold plus colours 0 to 7. Under DIRECT they are the PC palette's own colours, as
    Rgb values. Under MONOCHROME only reverse counts (fg, bg, bold and blink are None): a
    cell is reverse when its background is not black.
    """
    if kind == MONOCHROME:
        return Rendering(None, None, None, None, bg % 8 != 0)
    blink = fg >= 16
    colour = fg % 16
    if kind == DIRECT:
        return Rendering(Rgb(PC_PALETTE_RGB[colour]), Rgb(PC_PALETTE_RGB[bg % 8]), False, blink,
                         False)
    terminal_fg = PC_TO_TERMINAL[colour % 8] + (8 if colour >= 8 else 0)
    terminal_bg = PC_TO_TERMINAL[bg % 8]
    bold = False
    if kind == BOLD_BRIGHT and terminal_fg >= 8:
        terminal_fg -= 8
        bold = True
    return Rendering(terminal_fg, terminal_bg, bold, blink, False)


# How xterm.js, like the VT100, draws the letters of the DEC line-drawing set.
DEC_LINE_DRAWING = {
    "`": "\u25c6", "a": "\u2592", "f": "\u00b0", "g": "\u00b1", "h": "\u2424",
    "i": "\u240b", "j": "\u2518", "k": "\u2510", "l": "\u250c", "m": "\u2514",
    "n": "\u253c", "o": "\u23ba", "p": "\u23bb", "q": "\u2500", "r": "\u23bc",
    "s": "\u23bd", "t": "\u251c", "u": "\u2524", "v": "\u2534", "w": "\u252c",
    "x": "\u2502", "y": "\u2264", "z": "\u2265", "{": "\u03c0", "|": "\u2260",
    "}": "\u00a3", "~": "\u00b7",
}


def line_drawing_set(description):
    """The shapes the terminal draws in its alternate character set, as the description's
    acsc pairs them: {VT100 letter: the glyph it shows}; empty without smacs or acsc."""
    acsc = tput(description, "acsc") or ""
    if not tput(description, "smacs"):
        return {}
    return {acsc[i]: DEC_LINE_DRAWING.get(acsc[i + 1], acsc[i + 1])
            for i in range(0, len(acsc) - 1, 2)}


def tput(description, capability):
    """A capability of the description as text; None when it has none."""
    done = subprocess.run(["tput", "-T", description, capability],
                          stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    return done.stdout.decode("latin-1") if done.returncode == 0 else None


def expanded(description, capability, *parameters):
    """A capability with its parameters filled in as the C library does (tput); None when
    the description has none."""
    done = subprocess.run(["tput", "-T", description, capability] + [str(p) for p in parameters],
                          stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    return done.stdout.decode("latin-1") if done.returncode == 0 and done.stdout else None


# What a terminal shows for the SGR colour codes of a sequence, read from the sequence:
# a colour named by its red, green and blue (38;2;R;G;B, 38:2::R:G:B, 38:2:R:G:B); a
# bright one (90-97, or 38;5;N with N of 8 to 15); a base one (30-37).
SGR_RGB = re.compile(r"\x1b\[(?:[0-9;:]*[;:])?38[:;]2[:;]+18[:;]52[:;]86m")
SGR_BRIGHT = re.compile(r"\x1b\[(?:9[0-7]|38[;:]5[;:](?:9|1[0-5]))m")
SGR_BASE = re.compile(r"\x1b\[3[0-7]m")


def colour_kind(name, colours):
    """The kind of a description, from what its colour strings say once expanded:
    DIRECT where setaf of 0x123456 names that value's red, green and blue; BRIGHT where
    setaf of 9 is a bright colour, or where its colours are the SGR codes 30 to 37, which
    every terminal that has them takes with the bright codes 90 to 97 as well; MONOCHROME
    without 8 colours or a way to set them; else BOLD_BRIGHT (setf and setb, or codes of
    a terminal's own)."""
    def setaf(n):
        return expanded(name, "setaf", n) or ""

    if colours < 8 or not (setaf(1) or expanded(name, "setf", 1)):
        return MONOCHROME
    if SGR_RGB.fullmatch(setaf(0x123456)):
        return DIRECT
    if (colours >= 16 and SGR_BRIGHT.fullmatch(setaf(9))) or (
            SGR_BASE.fullmatch(setaf(1)) and setaf(1) == "\x1b[31m"):
        return BRIGHT
    return BOLD_BRIGHT


class Description:
    """What the harness needs to know of one terminal description."""

    def __init__(self, name):
        self.name = name
        colours = tput(name, "colors")
        self.colours = int(colours) if colours and colours.strip().lstrip("-").isdigit() else -1
        self.setaf = tput(name, "setaf") or ""
        self.can_hide_cursor = bool(tput(name, "civis"))
        self.line_drawing = line_drawing_set(name)
        self.kind = colour_kind(name, self.colours)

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
            # A description without the key: what most terminals send for it.
            common = {"F1": b"\x1bOP", "PgUp": b"\x1b[5~", "PgDn": b"\x1b[6~"}
            if name in common:
                return common[name]
            raise ValueError("%s has no key %s" % (self.name, name))
        if len(name) == 1:
            return name.encode()
        raise ValueError("unknown key " + name)


# ---------------------------------------------------------------------------------------
# The locale of the runs, and how a terminal in its character set shows each glyph.

# The locale of the runs (set from the command line): C.UTF-8, C, POSIX, "unset" (no
# locale variable at all), "missing" (a name the system lacks), or any other name, built
# with localedef where the system does not have it. Its character set is what `locale
# charmap` says; C and the others that name none are ASCII.
LOCALE = TestLocale("C.UTF-8")

# A cell drawn as a blank in swapped colours: its foreground shows as the background.
SWAPPED = "swapped"
FULL_BLOCK = "\u2588"

# The glyphs of code page 437's bytes 1 to 31 and 127 (the other bytes are Python's
# cp437 codec, and byte 0 shows as a blank).
CP437_LOW = ("\u263a\u263b\u2665\u2666\u2663\u2660\u2022\u25d8\u25cb\u25d9\u2642\u2640"
             "\u266a\u266b\u263c\u25ba\u25c4\u2195\u203c\u00b6\u00a7\u25ac\u21a8\u2191"
             "\u2193\u2192\u2190\u221f\u2194\u25b2\u25bc")
CP437_HOUSE = "\u2302"


def cp437_byte(glyph):
    """The code page 437 byte whose glyph this is (the console model's cells hold glyphs)."""
    if glyph in CP437_LOW:
        return CP437_LOW.index(glyph) + 1
    if glyph == CP437_HOUSE:
        return 0x7F
    return glyph.encode("cp437")[0]


# The ASCII character that stands for each byte of code page 437 where the terminal can
# show neither the glyph nor a shape of its line-drawing set: the program's stand-ins.
ASCII_STAND_INS = (
    " @@****.o.Oooff*><|!PS-|^v><L-^v" + "".join(chr(b) for b in range(32, 127)) + "^" +
    "CueaaaaceeeiiiAA" "EaAooouuyOUcLYPf" "aiounNao?--24!<>" + "#" * 48 +
    "aBGpSsmtFTOd8fEn" "=+><||/=o.. n2# ")

# The shapes of the VT100 line-drawing set by the letter that selects them (ncurses'
# ACS_ names), past the lines and corners, which are found by their Unicode names; and the
# code page 437 glyphs that are drawn with a shape close to their own.
ACS_SHAPES = {"`": "\u25c6", "a": "\u2592", "f": "\u00b0", "g": "\u00b1", "h": "\u2591",
              "~": "\u00b7", "y": "\u2264", "z": "\u2265", "{": "\u03c0", "}": "\u00a3",
              "-": "\u2191", ".": "\u2193", "+": "\u2192", ",": "\u2190", "0": "\u2588"}
NEAR_SHAPES = {"\u2666": "\u25c6", "\u2593": "\u2592", "\u2219": "\u00b7", "\u2022": "\u00b7",
               "\u2584": "\u2588", "\u258c": "\u2588", "\u2590": "\u2588", "\u2580": "\u2588",
               "\u25a0": "\u2588"}


def line_shape_letter(glyph):
    """The letter of the VT100 line-drawing set whose shape stands for a glyph, or None:
    single and double lines alike are the set's lines of the same directions."""
    shape = NEAR_SHAPES.get(glyph, glyph)
    for letter, drawn in ACS_SHAPES.items():
        if drawn == shape:
            return letter
    name = unicodedata.name(glyph, "")
    if not name.startswith("BOX DRAWINGS "):
        return None
    directions = " ".join(w for w in name.split() if w not in ("LIGHT", "DOUBLE", "SINGLE"))
    for letter, drawn in DEC_LINE_DRAWING.items():
        if letter in "jklmnqtuvwx" and directions == " ".join(
                w for w in unicodedata.name(drawn).split() if w != "LIGHT"):
            return letter
    return None


def sendable(glyph, codec):
    """Whether the character set has the glyph as a byte a terminal prints: ASCII, or
    0xA0 and above (0x80 to 0x9F are control codes to an 8-bit terminal)."""
    try:
        sent = glyph.encode(codec)
    except UnicodeEncodeError:
        return False
    return len(sent) == 1 and (0x20 <= sent[0] < 0x7F or sent[0] >= 0xA0)


def glyph_as_shown(glyph, codec, description):
    """What a terminal in this character set shows for a console glyph: the glyph where
    the set has it; the full block as a blank in swapped colours (SWAPPED); a shape of
    the terminal's line-drawing set; else the glyph's ASCII stand-in."""
    if sendable(glyph, codec):
        return glyph
    if glyph == FULL_BLOCK:
        return SWAPPED
    letter = line_shape_letter(glyph)
    if letter and letter in description.line_drawing:
        return description.line_drawing[letter]
    return ASCII_STAND_INS[cp437_byte(glyph)]


def model_as_shown(model, description):
    """The model's screens with each glyph as the terminal must show it in the locale's
    character set (glyph_as_shown); a cell to be shown as a swapped blank becomes
    [" ", FG, BG, SWAPPED]."""
    if LOCALE.utf8:
        return model
    for screen in model["waits"] + [model["final"]]:
        for row in screen["rows"]:
            for cell in row:
                shown = glyph_as_shown(cell[0], LOCALE.codec, description)
                if shown == SWAPPED:
                    cell[:] = [" ", cell[1], cell[2], SWAPPED]
                else:
                    cell[:] = [shown, cell[1], cell[2]]
    return model


def charset_problems(chunks, model):
    """Where the bytes the binary wrote leave the locale's character set: any byte at or
    above 0x80 under ASCII, any of 0x80 to 0x9F under an 8-bit set (C1 controls to a
    terminal), and the UTF-8 form of any glyph the console shows."""
    if LOCALE.utf8:
        return []
    data = b"".join(chunks)
    out = []
    if LOCALE.codec == "ascii":
        wrong = [b for b in data if b >= 0x80]
    else:
        wrong = [b for b in data if 0x80 <= b <= 0x9F]
    if wrong:
        where = min(i for i, b in enumerate(data) if b in set(wrong))
        out.append("%d bytes outside %s (%s), the first at byte %d: ...%s..." % (
            len(wrong), LOCALE.codec, " ".join("%02X" % b for b in sorted(set(wrong))[:16]),
            where, visible(data[max(0, where - 20):where + 20])))
    glyphs = {cell[0] for screen in model["waits"] + [model["final"]]
              for row in screen["rows"] for cell in row if ord(cell[0][0]) >= 0x80}
    utf8 = sorted(g for g in glyphs if g.encode("utf-8") in data)
    if utf8:
        out.append("glyphs sent in UTF-8: %s" % " ".join(utf8))
    return out


def as_terminal_text(data):
    """The bytes as a terminal in the locale's character set takes them, in UTF-8 for
    xterm.js: each byte one character (every control sequence is ASCII)."""
    if LOCALE.utf8:
        return data
    return data.decode(LOCALE.codec, "replace").encode("utf-8")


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
    # The moves a terminal may make by inserting or deleting a line or a character.
    Scenario("PgDn, Up, Right and Left", ["/Onumbers.txt"],
             [["PgDn"], ["Up"], ["Up"], ["Up"], ["Right"], ["Right"], ["Left"], ["Left"],
              ["Esc"]]),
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
    environment = terminal_environment(description.name)
    LOCALE.apply(environment)
    viewer = Pty(BINARY, scenario.args, cwd=folder, environment=environment,
                 rows=TERMINAL_SIZE[1], columns=TERMINAL_SIZE[0])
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


def shell_screen():
    """What the terminal showed before the viewer started: a shell's screen, full to the
    last row and column but one, in the terminal's default colours, so that a cell the
    viewer never draws is seen."""
    columns, rows = TERMINAL_SIZE
    lines = [("$ earlier shell output, line %d " % n).ljust(columns - 1, ".")
             for n in range(1, rows)]
    return "\r\n".join(lines) + "\r\n$ "


def render(chunks):
    """xterm.js's screen after each chunk, after the shell's screen; the bytes as a
    terminal in the locale's character set reads them."""
    recording = {"cols": TERMINAL_SIZE[0], "rows": TERMINAL_SIZE[1],
                 "chunks": [base64.b64encode(c).decode() for c in
                            [shell_screen().encode()] + [as_terminal_text(c) for c in chunks]]}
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


def wanted_colour_name(colour):
    return "#%06x" % colour.value if isinstance(colour, Rgb) else str(colour)


def describe_rendering(want):
    if want.fg is None:
        return "reverse" if want.inverse else "plain"
    text = "fg %s bg %s" % (wanted_colour_name(want.fg), wanted_colour_name(want.bg))
    if want.bold:
        text += " bold"
    if want.blink:
        text += " blink"
    return text


def palette(mode, value, index):
    return mode in ("p16", "p256") and value == index


def colour_is(mode, value, want):
    """Whether a colour as xterm.js holds it is the wanted one: a palette index, or an
    Rgb value. Black may also be palette colour 0: direct-colour descriptions send the
    values below 8 as SGR 30-37 and 40-47."""
    if isinstance(want, Rgb):
        return (mode == "rgb" and value == want.value) or (
            want.value == 0 and palette(mode, value, 0))
    return palette(mode, value, want)


def swapped_colour(fg, kind):
    """The colour that a blank in swapped colours shows, for a cell of foreground fg: the
    foreground, bright where it is (an 8-colour terminal shows its base colour)."""
    colour = fg % 16
    if kind == DIRECT:
        return Rgb(PC_PALETTE_RGB[colour])
    return PC_TO_TERMINAL[colour % 8] + (8 if colour >= 8 and kind == BRIGHT else 0)


def cell_matches(model_cell, terminal_cell, kind):
    glyph, fg, bg = model_cell[:3]
    chars, fg_mode, t_fg, bg_mode, t_bg, bold, blink, inverse = terminal_cell
    if shown_glyph(chars) != glyph:
        return False
    if model_cell[3:] == [SWAPPED]:
        if kind == MONOCHROME:
            return bool(inverse) == (fg % 8 != 0)
        shown = (fg_mode, t_fg) if inverse else (bg_mode, t_bg)
        return colour_is(shown[0], shown[1], swapped_colour(fg, kind))
    want = terminal_rendering(fg, bg, kind)
    if kind == MONOCHROME:
        return bool(inverse) == want.inverse
    if glyph == " ":
        # A blank shows only its background (the foreground, where it is reversed).
        shown = (fg_mode, t_fg) if inverse else (bg_mode, t_bg)
        return colour_is(shown[0], shown[1], want.bg)
    return (colour_is(fg_mode, t_fg, want.fg) and colour_is(bg_mode, t_bg, want.bg) and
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
            wanted = ("a blank showing %s" % wanted_colour_name(swapped_colour(m[1], kind))
                      if m[3:] == [SWAPPED] else
                      describe_rendering(terminal_rendering(m[1], m[2], kind)))
            how = "model %d/%d, wanted %s; terminal %s%s" % (
                m[1], m[2], wanted,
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
    return out + outside_differences(picture)


def blank(terminal_cell):
    """Whether a terminal cell is a blank in the terminal's default colours."""
    chars, fg_mode, _, bg_mode, _, bold, blink, inverse = terminal_cell
    return (shown_glyph(chars) == " " and fg_mode == "default" and bg_mode == "default"
            and not (bold or blink or inverse))


def outside_differences(picture):
    """The cells of a terminal larger than the console that are not blank, outside it:
    the console stands at the top left, and nothing the viewer does reaches past it."""
    out = []
    for r, row in enumerate(picture["rows"]):
        wrong = [c for c, cell in enumerate(row) if (r >= ROWS or c >= COLUMNS) and not blank(cell)]
        if wrong:
            if len(out) < ROWS_IN_FULL:
                out.append("row %d outside the console, not blank at cols %s: |%s|" % (
                    r + 1, column_ranges(wrong), "".join(shown_glyph(cell[0]) for cell in row)))
            else:
                out.append("row %d outside the console is not blank too" % (r + 1))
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
        ("direct: yellow on blue by value", 14, 1, DIRECT,
         Rendering(Rgb(0xFFFF55), Rgb(0x0000AA), False, False, False)),
        ("direct: brown is not dark yellow", 6, 7, DIRECT,
         Rendering(Rgb(0xAA5500), Rgb(0xAAAAAA), False, False, False)),
        ("direct: dark grey is not near black", 8, 0, DIRECT,
         Rendering(Rgb(0x555555), Rgb(0x000000), False, False, False)),
        ("direct: 28 is blinking light red on red", 28, 4, DIRECT,
         Rendering(Rgb(0xFF5555), Rgb(0xAA0000), False, True, False)),
        ("direct: a background of 8 to 15 shows 8 lower", 15, 14, DIRECT,
         Rendering(Rgb(0xFFFFFF), Rgb(0xAA5500), False, False, False)),
    ]

    def test_cases(self):
        for what, fg, bg, kind, expected in self.CASES:
            with self.subTest(what):
                self.assertEqual(terminal_rendering(fg, bg, kind), expected)


class ColourIsTest(unittest.TestCase):
    """colour_is, which holds a colour xterm.js reports to the wanted one."""

    CASES = [
        # (what, mode, value, wanted, matches)
        ("palette index", "p16", 11, 11, True),
        ("another palette index", "p16", 3, 11, False),
        ("a 256-colour index", "p256", 11, 11, True),
        ("the default is never a colour", "default", 0, 0, False),
        ("RGB by value", "rgb", 0xFFFF55, Rgb(0xFFFF55), True),
        ("RGB of the low bits only: the fault of sending 11 as a value", "rgb", 0x00000B,
         Rgb(0xFFFF55), False),
        ("a palette colour is not an RGB value", "p16", 11, Rgb(0xFFFF55), False),
        ("black may be palette 0", "p16", 0, Rgb(0x000000), True),
        ("but blue is not palette 4", "p16", 4, Rgb(0x0000AA), False),
    ]

    def test_cases(self):
        for what, mode, value, wanted, matches in self.CASES:
            with self.subTest(what):
                self.assertEqual(colour_is(mode, value, wanted), matches)


class LineDrawingTest(unittest.TestCase):
    """What a terminal shows for the console's frames where the program draws without
    Unicode: the description's alternate set as xterm.js draws it, or nothing."""

    CASES = [
        # (description, letter, shown)
        ("xterm-256color", "q", "\u2500"),
        ("xterm-256color", "l", "\u250c"),
        ("putty", "x", "\u2502"),
        ("xterm-256color", "0", None),  # no solid block in its set
        ("vt100", "i", None),           # no lantern
        ("dumb", "q", None),            # no alternate set at all
    ]

    def test_cases(self):
        for name, letter, shown in self.CASES:
            with self.subTest("%s %s" % (name, letter)):
                self.assertEqual(line_drawing_set(name).get(letter), shown)


class GlyphShownTest(unittest.TestCase):
    """glyph_as_shown: what a terminal in each character set shows for a console glyph."""

    CASES = [
        # (what, glyph, codec, description, shown)
        ("Latin-1 has e acute", "\u00e9", "iso8859-1", "xterm-256color", "\u00e9"),
        ("and the pound, plus-minus, degree", "\u00a3\u00b1\u00b0", "iso8859-1", "xterm-256color",
         "\u00a3\u00b1\u00b0"),
        ("KOI8-R has the double lines", "\u2554", "koi8-r", "xterm-256color", "\u2554"),
        ("KOI8-R's single lines are at 0x80-0x9F: the line-drawing set", "\u2500", "koi8-r",
         "xterm-256color", "\u2500"),
        ("KOI8-R's degree is at 0x9C: the line-drawing set", "\u00b0", "koi8-r",
         "xterm-256color", "\u00b0"),
        ("the full block is a swapped blank", FULL_BLOCK, "iso8859-1", "xterm-256color", SWAPPED),
        ("in ASCII too", FULL_BLOCK, "ascii", "putty", SWAPPED),
        ("ASCII: a double corner is the set's single one", "\u2554", "ascii", "xterm-256color",
         "\u250c"),
        ("ASCII: a mixed tee", "\u2561", "ascii", "xterm-256color", "\u2524"),
        ("ASCII: e acute stands as e", "\u00e9", "ascii", "xterm-256color", "e"),
        ("ASCII: the smiley stands as @", "\u263a", "ascii", "xterm-256color", "@"),
        ("ASCII: the light shade, which xterm's set lacks", "\u2591", "ascii", "xterm-256color",
         "#"),
        ("ASCII: the half block, which xterm's set lacks", "\u2584", "ascii", "xterm-256color",
         "#"),
        ("ASCII: the pound from the line-drawing set", "\u00a3", "ascii", "xterm-256color",
         "\u00a3"),
        ("no line-drawing set: the stand-in", "\u2554", "ascii", "dumb", "#"),
        ("the house", CP437_HOUSE, "ascii", "dumb", "^"),
    ]

    def test_cases(self):
        for what, glyphs, codec, name, shown in self.CASES:
            with self.subTest(what):
                description = Description(name)
                if shown == SWAPPED:
                    self.assertEqual(glyph_as_shown(glyphs, codec, description), SWAPPED)
                else:
                    self.assertEqual("".join(glyph_as_shown(g, codec, description) for g in glyphs),
                                     shown)


class DescriptionKindTest(unittest.TestCase):
    """What a description can show, as the harness reads it from terminfo."""

    CASES = [
        ("xterm-256color", BRIGHT),
        ("xterm", BRIGHT),      # 8 colours, set by SGR: takes 90-97 as well
        ("linux", BRIGHT),
        ("rxvt-unicode", BRIGHT),
        ("vt220", MONOCHROME),
        ("d220-dg", BOLD_BRIGHT),  # 8 colours set by a code of its own
        ("xterm-direct", DIRECT),
        ("kitty-direct", DIRECT),
        ("xterm-mono", MONOCHROME),
        ("xterm-16color", BRIGHT),   # 16 colours: setaf 9 is SGR 91
        ("xterm-256color", BRIGHT),  # setaf 9 is 38;5;9
        ("alacritty-direct", DIRECT),
        ("ansi", BRIGHT),
        ("putty", BRIGHT),
        ("vt100", MONOCHROME),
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
TERMINAL_SIZE = (COLUMNS, ROWS)  # the terminal's columns and rows; the console is 80x25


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
            model = model_as_shown(run_model(scenario, cls.folder), cls.description)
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

    def test_bytes_in_the_character_set(self):
        """In a locale that is not UTF-8 every byte the binary writes is one that a
        terminal in its character set prints or takes as a command."""
        wrong = ["%s: %s" % (name, problem) for name, run in self.runs.items()
                 for problem in charset_problems(run.chunks, run.model)]
        if wrong:
            self.fail("\n" + "\n".join(wrong))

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
    global DESCRIPTION, LOCALE, TERMINAL_SIZE
    usage = ("usage: terminal_test.py DESCRIPTION [--locale LOCALE] [--size COLUMNSxROWS] "
             "[unittest options]")
    if len(sys.argv) < 2 or sys.argv[1].startswith("-"):
        print(usage, file=sys.stderr)
        return 2
    DESCRIPTION = sys.argv[1]
    rest = sys.argv[2:]
    while rest[:1] in (["--locale"], ["--size"]):
        size = re.fullmatch(r"(\d+)x(\d+)", rest[1]) if len(rest) > 1 else None
        if len(rest) < 2 or (rest[0] == "--size" and not size):
            print(usage, file=sys.stderr)
            return 2
        if rest[0] == "--locale":
            LOCALE = TestLocale(rest[1])
        else:
            TERMINAL_SIZE = (max(COLUMNS, int(size.group(1))), max(ROWS, int(size.group(2))))
        rest = rest[2:]
    problem = missing_prerequisite() or LOCALE.prepare()
    if problem:
        LOCALE.clean_up()
        print("FAILED: " + problem)
        return 1
    try:
        program = unittest.main(argv=[sys.argv[0], "-v"] + rest, exit=False)
    finally:
        LOCALE.clean_up()
    if TerminalTest.runs is not None and hasattr(TerminalTest, "seconds"):
        print("%s in %s at %dx%d: %.1f s for %d scenarios" % (
            DESCRIPTION, LOCALE.name, TERMINAL_SIZE[0], TERMINAL_SIZE[1], TerminalTest.seconds,
            len(SCENARIOS)))
    return 0 if program.result.wasSuccessful() else 1


if __name__ == "__main__":
    sys.exit(main())
