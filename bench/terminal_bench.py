#!/usr/bin/env python3
"""What the real viewer costs on a terminal, measured through a pseudo-terminal.

    terminal_bench.py PATH_TO_PAGORIN

Runs the binary three times on an 80x25 pseudo-terminal, each time on a file of its
own in a temporary folder that is removed afterwards, and prints:

- the peak resident memory (VmHWM) of a viewer on a 256 MiB file of one single line and
  of a viewer on a 1 KiB file: the viewer holds no more than a block and a page of the
  file, so the two must be the same within 1 MiB;
- the CPU time a viewer uses while it sits idle for 5 seconds, which must be nothing;
- the bytes written to the terminal for one Down press on a full screen of 80-character
  lines, next to the 24 x 80 = 1,920 bytes of the cells that the press changes.

Exits with status 1 when a viewer does not behave (does not start, shows the wrong
text, does not end on Esc); a figure that misses its goal is reported, not an error.
"""

import curses
import os
import statistics
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests"))
from pty_driver import COLUMNS, ROWS, Pty, terminal_environment  # noqa: E402

TEXT_ROWS = ROWS - 1
TERMINAL = "xterm-256color"
ESC = b"\x1b"

ONE_LINE_SIZE = 256 << 20       # the one-line file: 256 MiB, no byte 13
SMALL_FILE_SIZE = 1024          # the small file: 1 KiB
CHUNK_SIZE = 4 << 20            # fixtures are written this much at a time
MEMORY_GOAL_KIB = 1024          # the two peaks may differ by this much
IDLE_SECONDS = 5.0
DOWN_PRESSES = 5                # Down is pressed this often; the median is reported
FULL_SCREEN_LINES = 100         # lines of the file of 80-character lines

QUIET_SECONDS = 0.5             # a viewer that wrote nothing this long is waiting
START_TIMEOUT = 60.0            # reading 256 MiB takes well under a second; be patient
EXIT_TIMEOUT = 10.0


class ViewerFailed(Exception):
    pass


def numbered_line(number, length):
    """A line that starts with its number, padded with ordinary text."""
    filler = " the quick brown fox jumps over the lazy dog"
    text = "%08d" % number
    while len(text) < length:
        text += filler[len(text) % len(filler)]
    return text[:length].encode("ascii")


def write_one_line(path, size):
    """One line of `size` bytes: rows of 80 bytes that end in byte 10, no byte 13."""
    rows = CHUNK_SIZE // COLUMNS
    chunk = b"".join(numbered_line(n, COLUMNS - 1) + b"\n" for n in range(1, rows + 1))
    with open(path, "wb") as out:
        left = size
        while left > 0:
            piece = chunk[:left]
            out.write(piece)
            left -= len(piece)


def write_lines(path, count, length, line=numbered_line):
    """`count` lines made by `line(number, length)`, each ending in CR LF."""
    with open(path, "wb") as out:
        out.write(b"".join(line(n, length) + b"\r\n" for n in range(1, count + 1)))


def own_cpu_nanoseconds(pid="self"):
    """Time on a processor so far: the scheduler's own count in nanoseconds where the
    system keeps one (/proc/PID/schedstat), else user plus system time in clock ticks
    (/proc/PID/stat), which is only as fine as a tick."""
    try:
        with open("/proc/%s/schedstat" % pid) as f:
            return int(f.read().split()[0])
    except (OSError, ValueError, IndexError):
        pass
    with open("/proc/%s/stat" % pid) as f:
        fields = f.read().rsplit(")", 1)[1].split()
    ticks = int(fields[11]) + int(fields[12])  # utime and stime
    return ticks * 1000000000 // os.sysconf("SC_CLK_TCK")


def cpu_source():
    """Where own_cpu_nanoseconds takes its figures from, for the notes under a table."""
    if os.path.exists("/proc/self/schedstat"):
        return "the scheduler's count, /proc/PID/schedstat"
    return "utime + stime from /proc/PID/stat, in ticks of %d ms" % (
        1000 // os.sysconf("SC_CLK_TCK"))


class Viewer(Pty):
    """One run of a program on its own pseudo-terminal of 80 x 25 cells.

    `args` follow the binary; `environment` adds to the caller's environment, a value
    of None taking the name out; `quit_key` ends the program. `cpu_at_exec` is the CPU
    time the process had used when it turned into the program, so that the program's
    own CPU time is own_cpu_nanoseconds(pid) - cpu_at_exec.
    """

    def __init__(self, binary, args, folder, quit_key=ESC, environment=None):
        started_read, started_write = os.pipe()  # neither is inherited across exec

        def report_cpu():
            os.close(started_read)
            os.write(started_write, b"%d" % own_cpu_nanoseconds())

        super().__init__(binary, args, cwd=folder,
                         environment=terminal_environment(TERMINAL, environment),
                         before_exec=report_cpu)
        os.close(started_write)
        with os.fdopen(started_read, "rb") as started:
            self.cpu_at_exec = int(started.read() or b"0")
        self.binary = binary
        self.quit_key = quit_key

    def read_until_quiet(self, timeout, quiet=QUIET_SECONDS):
        """Everything the viewer writes until it has been silent for `quiet` seconds."""
        return self.read(quiet, limit=timeout, until=bool)

    def _proc(self, name):
        with open("/proc/%d/%s" % (self.pid, name)) as f:
            return f.read()

    def peak_memory_kib(self):
        for line in self._proc("status").splitlines():
            if line.startswith("VmHWM:"):
                return int(line.split()[1])
        raise ViewerFailed("no VmHWM in /proc/%d/status" % self.pid)

    def cpu_seconds(self):
        """User plus system time as the system reports it, in its clock ticks."""
        fields = self._proc("stat").rsplit(")", 1)[1].split()
        ticks = int(fields[11]) + int(fields[12])  # utime and stime
        return ticks / os.sysconf("SC_CLK_TCK")

    def cpu_nanoseconds(self):
        """Time on a processor to the nanosecond, where the system keeps it."""
        try:
            return int(self._proc("schedstat").split()[0])
        except (OSError, ValueError, IndexError):
            return None

    def cpu_used(self):
        """The program's CPU time since it started, in nanoseconds (see cpu_source)."""
        return own_cpu_nanoseconds(self.pid) - self.cpu_at_exec

    def finish(self):
        """Presses the quit key and waits for the program to end; returns its exit status."""
        self.write(self.quit_key)
        status = self.wait(EXIT_TIMEOUT)
        self.close()
        if status is None:
            raise ViewerFailed("%s did not end on %r" % (os.path.basename(self.binary), self.quit_key))
        return status


def start(binary, folder, name, marker):
    """A viewer on `name`, once it has drawn a screen that shows `marker`."""
    viewer = Viewer(binary, ["/O" + name], folder)
    first = viewer.read_until_quiet(START_TIMEOUT)
    if marker not in first:
        viewer.finish()
        raise ViewerFailed("the viewer of %s did not show %r; it wrote %r"
                           % (name, marker, first[-400:]))
    return viewer


def measure_memory_and_idle(binary, folder):
    write_one_line(os.path.join(folder, "one_line.txt"), ONE_LINE_SIZE)
    with open(os.path.join(folder, "small.txt"), "wb") as out:
        line = numbered_line(1, 40) + b"\r\n"
        out.write((line * (SMALL_FILE_SIZE // len(line) + 1))[:SMALL_FILE_SIZE])

    first_line = numbered_line(1, 8)
    big = start(binary, folder, "ONE_LINE.TXT", first_line)
    big_peak = big.peak_memory_kib()
    big.finish()
    os.remove(os.path.join(folder, "one_line.txt"))

    small = start(binary, folder, "SMALL.TXT", first_line)
    cpu_before, ns_before = small.cpu_seconds(), small.cpu_nanoseconds()
    idle_output = small.read_until_quiet(IDLE_SECONDS, quiet=IDLE_SECONDS)
    cpu_after, ns_after = small.cpu_seconds(), small.cpu_nanoseconds()
    small_peak = small.peak_memory_kib()
    small.finish()

    idle_ns = None if ns_before is None or ns_after is None else ns_after - ns_before
    return big_peak, small_peak, cpu_after - cpu_before, idle_ns, len(idle_output)


def measure_down_press(binary, folder):
    write_lines(os.path.join(folder, "lines80.txt"), FULL_SCREEN_LINES, COLUMNS)
    viewer = start(binary, folder, "LINES80.TXT", numbered_line(1, 8))
    curses.setupterm(TERMINAL, viewer.fd)
    down = curses.tigetstr("kcud1") or b"\x1b[B"
    sizes = []
    for press in range(1, DOWN_PRESSES + 1):
        viewer.write(down)
        written = viewer.read_until_quiet(START_TIMEOUT)
        if numbered_line(TEXT_ROWS + press, 8) not in written:
            viewer.finish()
            raise ViewerFailed("Down did not bring line %d into view; the viewer wrote %r"
                               % (TEXT_ROWS + press, written))
        sizes.append(len(written))
    viewer.finish()
    return sizes


def main():
    if len(sys.argv) != 2:
        print(__doc__.strip().splitlines()[2].strip(), file=sys.stderr)
        return 2
    binary = os.path.abspath(sys.argv[1])
    with tempfile.TemporaryDirectory(prefix="pagorin_terminal.") as folder:
        try:
            big_peak, small_peak, idle_cpu, idle_ns, idle_bytes = measure_memory_and_idle(
                binary, folder)
            down_sizes = measure_down_press(binary, folder)
        except ViewerFailed as failure:
            print("terminal figures: FAILED: %s" % failure)
            return 1

    difference = abs(big_peak - small_peak)
    cells = TEXT_ROWS * COLUMNS
    on_cpu = "" if idle_ns is None else ", %d us on a processor" % (idle_ns // 1000)
    rows = [
        ("peak memory, 256 MiB one-line file", "%d KiB" % big_peak, "", ""),
        ("peak memory, 1 KiB file", "%d KiB" % small_peak, "", ""),
        ("  difference", "%d KiB" % difference, "<= %d KiB" % MEMORY_GOAL_KIB,
         "met" if difference <= MEMORY_GOAL_KIB else "MISSED"),
        ("CPU time idle for %g s" % IDLE_SECONDS,
         "%.2f s%s, %d bytes written" % (idle_cpu, on_cpu, idle_bytes), "0.00 s",
         "met" if idle_cpu == 0 else "MISSED"),
        ("bytes written for one Down press",
         "%d (median of %s)" % (statistics.median(down_sizes),
                                " ".join(str(s) for s in down_sizes)),
         "cells: %d" % cells, ""),
    ]
    print()
    print("%-36s %-44s %-12s" % ("terminal figure", "measured", "goal"))
    for name, measured, goal, verdict in rows:
        print("%-36s %-44s %-12s %s" % (name, measured, goal, verdict))
    print("(%s on a %dx%d pseudo-terminal, TERM=%s)" % (binary, COLUMNS, ROWS, TERMINAL))
    return 0


if __name__ == "__main__":
    sys.exit(main())
