"""Drives the real pagorin binary in a tmux pane and reads back whole screens.

Each Pane runs one viewer in a tmux server of its own (80x25 unless told otherwise),
through a small shell that records the exit status in a file and then sleeps, so the
screen the viewer leaves behind can still be captured after it has ended. The server's
socket lives in the pane's own temporary folder, which close() removes.

close() ends what the pane started and waits for it: a viewer still running is ended
with SIGTERM before its terminal goes (so that it exits as it does for a user, with the
sanitizers' checks at exit), then the server is killed, and the close fails, naming them,
when a viewer or any other process of the pane outlives that.
"""

import os
import shlex
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from pty_driver import (describe_process, pagorin_binary, process_state, runs,  # noqa: E402
                        session_members)

BINARY = pagorin_binary()

# A viewer asked to end (SIGTERM) has this long to go; a sanitizer build's leak check at
# exit takes a good part of a second.
ENDING_SECONDS = 10.0
# What the pane's terminal held has this long to disappear once the server is killed.
GONE_SECONDS = 5.0


def wait_gone(pids, seconds):
    """Waits until none of the processes is alive; those that still are."""
    deadline = time.monotonic() + seconds
    while True:
        alive = [pid for pid in pids if process_state(pid) not in (None, "Z")]
        if not alive or time.monotonic() > deadline:
            return alive
        time.sleep(0.02)

# Terminal colour index -> PC colour number (the inverse of PC c -> {0,4,2,6,1,5,3,7}[c]).
_ANSI_TO_PC = [0, 4, 2, 6, 1, 5, 3, 7]


class Cell:
    __slots__ = ("char", "fg", "bg", "bold", "blink", "reverse")

    def __init__(self, char=" ", fg=None, bg=None, bold=False, blink=False, reverse=False):
        self.char, self.fg, self.bg, self.bold, self.blink = char, fg, bg, bold, blink
        self.reverse = reverse

    def pc_colours(self):
        """(fg, bg) as PC colour numbers; None where the terminal default is in force."""
        def pc(c):
            if c is None:
                return None
            return _ANSI_TO_PC[c % 8] + (8 if c >= 8 else 0)
        fg = pc(self.fg)
        if fg is not None and self.bold and fg < 8:
            fg += 8
        if fg is not None and self.blink:
            fg += 16
        return fg, pc(self.bg)

    def shown_background(self):
        """The PC colour a blank shows: its background, or its foreground where it is
        reversed (without bold or blink, which a blank does not show)."""
        c = self.fg if self.reverse else self.bg
        return None if c is None else _ANSI_TO_PC[c % 8] + (8 if c >= 8 else 0)

    def __repr__(self):
        return "Cell(%r, %s%s)" % (self.char, self.pc_colours(), " reverse" if self.reverse else "")


class Screen:
    """A captured pane: rows of Cells, counted from 1 in row() and cell()."""

    def __init__(self, rows, cursor):
        self.rows = rows
        self.cursor = cursor  # (row, column), from 1

    def row(self, r):
        return "".join(c.char for c in self.rows[r - 1])

    def text(self, r, first, last):
        return self.row(r)[first - 1:last]

    def cell(self, r, c):
        return self.rows[r - 1][c - 1]

    def colours(self, r, c):
        return self.cell(r, c).pc_colours()

    def dump(self):
        return "\n".join("%2d|%s|" % (i + 1, self.row(i + 1)) for i in range(len(self.rows)))


# The glyphs of the VT100 line-drawing set by the letter that selects them, as tmux
# draws them; the cells drawn from that set come in a capture between SO and SI.
LINE_DRAWING = {
    "`": "\u25c6", "a": "\u2592", "f": "\u00b0", "g": "\u00b1", "j": "\u2518", "k": "\u2510",
    "l": "\u250c", "m": "\u2514", "n": "\u253c", "q": "\u2500", "t": "\u251c", "u": "\u2524",
    "v": "\u2534", "w": "\u252c", "x": "\u2502", "y": "\u2264", "z": "\u2265", "{": "\u03c0",
    "}": "\u00a3", "~": "\u00b7",
}


def parse_capture(text, width, height):
    """Parses `capture-pane -p -e -N` output into rows of Cells.

    tmux writes only the changes of attributes from one cell to the next, across the
    ends of rows too, so the attributes carry over from row to row. Cells of the
    line-drawing set show as the glyphs of their shapes.
    """
    rows = []
    fg = bg = None
    bold = blink = reverse = False
    line_drawing = False
    for line in text.split("\n")[:height]:
        cells = []
        i = 0
        while i < len(line):
            ch = line[i]
            if ch == "\x1b" and i + 1 < len(line) and line[i + 1] == "[":
                j = i + 2
                while j < len(line) and not ("@" <= line[j] <= "~"):
                    j += 1
                params = line[i + 2:j]
                final = line[j] if j < len(line) else ""
                i = j + 1
                if final != "m":
                    continue
                codes = [int(p) if p else 0 for p in params.split(";")] if params else [0]
                k = 0
                while k < len(codes):
                    code = codes[k]
                    if code == 0:
                        fg = bg = None
                        bold = blink = reverse = False
                    elif code == 1:
                        bold = True
                    elif code == 22:
                        bold = False
                    elif code == 5:
                        blink = True
                    elif code == 25:
                        blink = False
                    elif code == 7:
                        reverse = True
                    elif code == 27:
                        reverse = False
                    elif 30 <= code <= 37:
                        fg = code - 30
                    elif code == 39:
                        fg = None
                    elif 40 <= code <= 47:
                        bg = code - 40
                    elif code == 49:
                        bg = None
                    elif 90 <= code <= 97:
                        fg = code - 90 + 8
                    elif 100 <= code <= 107:
                        bg = code - 100 + 8
                    elif code in (38, 48) and k + 2 < len(codes) and codes[k + 1] == 5:
                        if code == 38:
                            fg = codes[k + 2]
                        else:
                            bg = codes[k + 2]
                        k += 2
                    k += 1
                continue
            if ch in "\x0e\x0f":
                line_drawing = ch == "\x0e"
                i += 1
                continue
            if ch == "\x1b":  # other escapes (charset selection): skip two bytes
                i += 2
                continue
            if line_drawing:
                ch = LINE_DRAWING.get(ch, ch)
            cells.append(Cell(ch, fg, bg, bold, blink, reverse))
            i += 1
        while len(cells) < width:
            cells.append(Cell(" ", None, None))
        rows.append(cells[:width])
    while len(rows) < height:
        rows.append([Cell(" ") for _ in range(width)])
    return rows


class Pane:
    """One tmux server with one pane. It runs the viewer with `args`, or with `command`
    (an argument list, such as an interactive shell) that program instead."""

    def __init__(self, args=(), cwd=None, width=80, height=25, env=None, term="tmux-256color",
                 prelude="", command=None):
        self.width, self.height = width, height
        self.tmp = tempfile.mkdtemp(prefix="pagorin-e2e-")
        self.socket = os.path.join(self.tmp, "tmux.socket")
        self.status_file = os.path.join(self.tmp, "status")
        self.pid_file = os.path.join(self.tmp, "pid")
        self.closed = False
        self.ending_seconds = ENDING_SECONDS
        # The viewer's command writes its process id down first, then becomes the viewer.
        viewer = " ".join(shlex.quote(a) for a in [
            "sh", "-c", 'echo $$ > "$0"; exec "$@"', self.pid_file,
            os.path.abspath(BINARY)] + list(args))
        # prelude: shell commands run in the pane before the viewer (text on the terminal).
        script = "%s %s; echo $? > %s; exec sleep 3600" % (
            prelude, viewer, shlex.quote(self.status_file))
        full_env = dict(os.environ)
        full_env.setdefault("LANG", "C.UTF-8")
        full_env.pop("TMUX", None)
        if env:
            full_env.update(env)
        conf = os.path.join(self.tmp, "tmux.conf")
        with open(conf, "w") as f:
            # No status line: the pane is the whole 80x25 window.
            f.write("set -g status off\nset -g default-terminal %s\n" % term)
        self._tmux("-f", conf, "new-session", "-d", "-x", str(width), "-y", str(height),
                   "-c", cwd or os.getcwd(), *(command or ["sh", "-c", script]), env=full_env)

    def _tmux(self, *args, env=None, check=True):
        return subprocess.run(["tmux", "-S", self.socket] + list(args), env=env, check=check,
                              stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)

    def send(self, *keys):
        """tmux key names ("Down", "F1", "Escape", "PageDown") or literal text."""
        for key in keys:
            self._tmux("send-keys", "-t", "0", key)
            time.sleep(0.05)

    def send_literal(self, text):
        self._tmux("send-keys", "-t", "0", "-l", text)

    def capture(self):
        out = self._tmux("capture-pane", "-p", "-e", "-N", "-t", "0").stdout
        pos = self._tmux("display-message", "-p", "-t", "0", "#{cursor_y} #{cursor_x}").stdout.split()
        rows = parse_capture(out, self.width, self.height)
        return Screen(rows, (int(pos[0]) + 1, int(pos[1]) + 1))

    def wait_for(self, predicate, timeout=5.0):
        """Captures until predicate(screen) holds on a screen that has stopped changing
        (the viewer may still be drawing the rest of the frame); returns that screen, or
        the last one captured."""
        deadline = time.time() + timeout
        screen = self.capture()
        while time.time() < deadline:
            if predicate(screen):
                time.sleep(0.1)
                again = self.capture()
                if again.dump() == screen.dump() and again.cursor == screen.cursor:
                    return again
                screen = again
                continue
            time.sleep(0.05)
            screen = self.capture()
        return screen

    def wait_for_text(self, row, text, timeout=5.0):
        return self.wait_for(lambda s: text in s.row(row), timeout)

    def settle(self, timeout=5.0):
        """Waits until two captures a little apart are the same; returns the screen."""
        deadline = time.time() + timeout
        previous = self.capture()
        while time.time() < deadline:
            time.sleep(0.15)
            current = self.capture()
            if current.dump() == previous.dump():
                return current
            previous = current
        return previous

    def exit_status(self, timeout=5.0):
        """The viewer's exit status once it has ended, or None when it is still running."""
        deadline = time.time() + timeout
        while time.time() < deadline:
            if os.path.exists(self.status_file):
                with open(self.status_file) as f:
                    content = f.read().strip()
                if content:
                    return int(content)
            time.sleep(0.05)
        return None

    def pid(self, timeout=5.0):
        """The process id of the viewer, once it has started; None if it never did."""
        deadline = time.time() + timeout
        while time.time() < deadline:
            try:
                with open(self.pid_file) as f:
                    return int(f.read())
            except (OSError, ValueError):
                time.sleep(0.02)
        return None

    def resize(self, width, height):
        self._tmux("resize-window", "-t", "0", "-x", str(width), "-y", str(height))
        self.width, self.height = width, height

    def size(self):
        """The pane's (columns, rows) as tmux has them now."""
        out = self._tmux("display-message", "-p", "-t", "0", "#{pane_width} #{pane_height}").stdout
        return tuple(int(v) for v in out.split())

    def _value(self, *args):
        """A number tmux reports, or None."""
        out = self._tmux("display-message", "-p", *args, check=False).stdout.strip()
        return int(out) if out.isdigit() else None

    def close(self):
        """Ends the viewer and the server, waits for them; see the module's comment."""
        if self.closed:
            return
        self.closed = True
        server = self._value("#{pid}")
        session = self._value("-t", "0", "#{pane_pid}")  # the pane's program leads it
        left = []
        if session is not None:
            viewers = [pid for pid in session_members(session) if runs(pid, BINARY)]
            for pid in viewers:
                try:
                    os.kill(pid, signal.SIGTERM)
                    if process_state(pid) in ("T", "t"):
                        os.kill(pid, signal.SIGCONT)
                except ProcessLookupError:
                    pass
            left += ["%s, which did not end on SIGTERM" % describe_process(pid)
                     for pid in wait_gone(viewers, self.ending_seconds)]
        self._tmux("kill-server", check=False)
        pids = session_members(session) if session is not None else []
        pids += [server] if server is not None else []
        still = wait_gone(pids, GONE_SECONDS)
        left += [describe_process(pid) for pid in still]
        for pid in still:
            try:
                os.kill(pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
        shutil.rmtree(self.tmp, ignore_errors=True)
        if left:
            raise AssertionError("the pane left processes running: " + "; ".join(left))

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()


class PaneTestCase(unittest.TestCase):
    """A test with a temporary folder of files, and panes whose viewer starts in it."""

    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="pagorin-e2e-files-")
        self.addCleanup(shutil.rmtree, self.dir, ignore_errors=True)

    def path(self, name):
        return os.path.join(self.dir, name)

    def write(self, name, data):
        path = self.path(name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(data)
        return path

    def pane(self, *args, **kw):
        p = Pane(list(args), cwd=self.dir, **kw)
        self.addCleanup(p.close)
        return p
