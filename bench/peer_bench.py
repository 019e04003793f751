#!/usr/bin/env python3
"""The real viewer next to `less -S`, key by key, through a pseudo-terminal.

    peer_bench.py PATH_TO_PAGORIN [REPETITIONS]

Both programs run on an 80x25 pseudo-terminal (TERM=xterm-256color) on the same
fixtures, made in a temporary folder that is removed afterwards: a 1 KiB file and a
10 MB file of 32,767 lines of 299 bytes, each line ending in CR LF. The two run side
by side and take turns, start by start and key by key, the order swapping every time;
the table gives the medians. A key is measured as the CPU time the program uses from
the moment the key is sent to the moment its output has been quiet for 100 ms: the
time on a processor that the scheduler counts for the process (/proc/PID/schedstat),
so that neither the wait for quiet nor other work on the machine is counted.

Also printed, side by side: the bytes written to the terminal for a key; the number
of write() calls that make up a frame, of poll() calls that return at once, and of all
system calls, for the key (each program runs once more under `strace`, and the lines
its log gains are counted); the instructions of
the first screens and of each key at the top (each program under callgrind, its
counters zeroed before the key and dumped after it: a figure that does not depend on
what else the machine is doing); and the peak resident memory (VmHWM) after 32,766
Down keys sent all at once, next to a run that was sent one. Without strace or
valgrind, their rows show "-".

Without less, the figures of pagorin alone are printed. Exits with status 1 when a
program does not behave (does not start, does not show the lines a key brings into
view, does not end); a figure that misses its goal is reported, not an error.
"""

import curses
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

from terminal_bench import (ESC, TERMINAL, ViewerFailed, Viewer, cpu_source, numbered_line,
                            write_lines)

LINE_COUNT = 32767          # the most lines pagorin takes
LINE_LENGTH = 299           # plus CR LF: 32,767 x 301 bytes, about 10 MB
SMALL_LINES = 24            # the small file: 24 lines of 40 bytes plus CR LF, 1 KiB
SMALL_LINE_LENGTH = 40
BURST_KEYS = 32766          # Down keys sent at once for the memory figure
BURST_LINE_LENGTH = 8       # the burst's file: 32,767 short lines, cheap to reread
TEXT_ROWS = 24              # both programs show 24 lines of a file
PAGE_DOWNS_TO_END = LINE_COUNT // TEXT_ROWS  # PgDn presses from line 1 to the last page

REPETITIONS = 9             # runs of each program on the 10 MB file
PRESSES_PER_RUN = 3         # each key is pressed this often a run; as many small runs
QUIET = 0.1                 # output quiet this long: the program waits for a key
TIMEOUT = 20.0


def key_sequence(capability, fallback):
    """What a key sends as the terminal's description names it: xterm's arrows in
    keypad mode (ESC O B), which is what less looks for; pagorin takes ESC [ B too."""
    return curses.tigetstr(capability) or fallback


curses.setupterm(TERMINAL, -1)


DOWN = key_sequence("kcud1", b"\x1b[B")
UP = key_sequence("kcuu1", b"\x1b[A")
PG_DN = key_sequence("knp", b"\x1b[6~")
PG_UP = key_sequence("kpp", b"\x1b[5~")
RIGHT = key_sequence("kcuf1", b"\x1b[C")
LEFT = key_sequence("kcub1", b"\x1b[D")
LESS_END = b"G"
LESS_QUIT = b"q"

# less as a user starts it, without a user's settings or history.
LESS_ENVIRONMENT = {"LESS": None, "LESSOPEN": None, "LESSCLOSE": None, "LESSKEY": None,
                    "LESSKEYIN": None, "LESSHISTFILE": "-", "LESSCHARSET": None}

# (figure, what is done, goal) in the order of the table; a goal is a ratio to less.
FIGURES = [
    ("first screen, 1 KiB file", "start to the first screen, 24 lines", 1.0),
    ("first screen, 10 MB file", "the same; pagorin also counts the lines", None),
    ("Down at the top", "line 25 comes into view", 1.0),
    ("PgDn at the top", "lines 25 to 48 come into view", None),
    ("Right at the left edge", "pagorin: 1 column; less: half a screen", 1.0),
    ("Down on the last page", "nothing moves; pagorin rereads the file", None),
]
BYTES_FIGURES = ["Down at the top", "PgDn at the top", "Right at the left edge"]


def marker(line):
    """The number a line of the fixtures starts with: shown when the line is."""
    return numbered_line(line, 8)


def varied_line(number, length):
    """A line that starts with its number, its text after the number taken from a place
    of its own in a sentence: neighbouring lines share no cells after the number, as in
    most text, so that a terminal update cannot be small only because the lines of the
    fixture look alike."""
    filler = b" the quick brown fox jumps over the lazy dog"
    start = number * 7 % len(filler)
    text = marker(number) + filler[start:] + filler * (length // len(filler) + 1)
    return text[:length]


def new_digits(line, digits):
    """The last `digits` digits of a line's number. pagorin's terminal output sends only
    the cells that changed: a line drawn over another in the same row shows up in the
    output only as the digits of its number that differ."""
    return marker(line)[-digits:]


# The keys measured at the top of the 10 MB file: what each must write (None: any
# output), and the key that undoes it with what that writes.
TOP_KEYS = [
    ("Down at the top", DOWN, marker(TEXT_ROWS + 1), UP, marker(1)),
    ("PgDn at the top", PG_DN, new_digits(2 * TEXT_ROWS, 2), PG_UP, new_digits(TEXT_ROWS, 2)),
    ("Right at the left edge", RIGHT, None, LEFT, None),
]
# The last line's number as it replaces line 24 in the bottom row: the last page.
LAST_PAGE = new_digits(LINE_COUNT, 5)


class Program:
    """How to start one of the two programs on a file of the fixture folder."""

    def __init__(self, name, binary, file_args, quit_key, end_keys, environment=None):
        self.name = name
        self.binary = binary
        self.file_args = file_args
        self.quit_key = quit_key
        self.end_keys = end_keys  # from line 1 to the last page of the 10 MB file
        self.environment = environment

    def start(self, folder, file_name, expected, wrapper=(), quiet=QUIET):
        """The program on `file_name`, once its first screen shows `expected` and has
        gone quiet; under `wrapper` (a command and its arguments) when one is given."""
        args = self.file_args(file_name)
        if wrapper:
            viewer = Viewer(wrapper[0], list(wrapper[1:]) + [self.binary] + args, folder,
                            self.quit_key, self.environment)
        else:
            viewer = Viewer(self.binary, args, folder, self.quit_key, self.environment)
        settle(viewer, expected, "the first screen of %s" % file_name, quiet)
        return viewer


def pagorin_program(binary):
    # The name is a relative one in the program's folder, found without regard to case.
    return Program("pagorin", binary, lambda name: ["/O" + name.upper()], ESC,
                   PG_DN * PAGE_DOWNS_TO_END)


def less_program():
    binary = shutil.which("less")
    if binary is None:
        return None
    return Program("less -S", binary, lambda name: ["-S", name], LESS_QUIT, LESS_END,
                   LESS_ENVIRONMENT)


def less_version(less):
    try:
        out = subprocess.run([less.binary, "--version"], capture_output=True, text=True,
                             timeout=10).stdout
        return out.splitlines()[0].strip()
    except (OSError, IndexError, subprocess.SubprocessError):
        return less.binary


def settle(viewer, expected, what, quiet=QUIET):
    """Reads the terminal until `expected` (bytes, or None) has been written and then
    nothing for `quiet` seconds; returns what was written."""
    def seen(got):
        return expected is None or expected in got

    got = viewer.read(quiet, limit=TIMEOUT, until=seen)
    if seen(got):
        return got
    viewer.close()
    raise ViewerFailed("%s: %s did not show %r; it wrote %r"
                       % (os.path.basename(viewer.binary), what, expected, got[-300:]))


def press(viewer, key, expected, what, quiet=QUIET):
    """Sends a key; returns the CPU nanoseconds it cost and the bytes it wrote."""
    before = viewer.cpu_used()
    viewer.write(key)
    written = settle(viewer, expected, what, quiet)
    return viewer.cpu_used() - before, written


class Samples:
    """The measured values of each program, by figure."""

    def __init__(self):
        self.cpu = {}    # (program, figure) -> [nanoseconds]
        self.bytes = {}  # (program, figure) -> [bytes]

    def add(self, program, figure, nanoseconds, written=None):
        self.cpu.setdefault((program.name, figure), []).append(nanoseconds)
        if written is not None:
            self.bytes.setdefault((program.name, figure), []).append(len(written))


def run_small(program, folder, samples):
    viewer = program.start(folder, "small.txt", marker(SMALL_LINES))
    samples.add(program, FIGURES[0][0], viewer.cpu_used())
    viewer.finish()


def run_large(programs, folder, samples):
    """One run of each program on the 10 MB file, side by side: their first screens,
    then each key at the top (and the key that undoes it, unmeasured), pressed in one
    program and then in the other, then each key on the last page likewise."""
    viewers = []
    for program in programs:
        viewers.append(program.start(folder, "wide.txt", marker(TEXT_ROWS)))
        samples.add(program, FIGURES[1][0], viewers[-1].cpu_used())
    both = list(zip(programs, viewers))
    for turn in range(PRESSES_PER_RUN):
        for figure, key, expected, back, back_expected in TOP_KEYS:
            for program, viewer in (both if turn % 2 == 0 else both[::-1]):
                cost, written = press(viewer, key, expected, figure)
                if not written:
                    raise ViewerFailed("%s wrote nothing for %s" % (program.name, figure))
                samples.add(program, figure, cost, written)
                press(viewer, back, back_expected, "the way back from " + figure)
    for program, viewer in both:
        press(viewer, program.end_keys, LAST_PAGE, "the last page")
    for turn in range(PRESSES_PER_RUN):
        for program, viewer in (both if turn % 2 == 0 else both[::-1]):
            cost, _ = press(viewer, DOWN, None, "Down on the last page")
            samples.add(program, "Down on the last page", cost)
    for viewer in viewers:
        viewer.finish()


# Lines of strace's log: a write() call to the terminal (standard output: what a
# program writes to a pipe of its own is not the terminal's), a poll() that returned
# at once (a program looking for keys typed ahead), and any system call at all.
SYSTEM_CALLS = {
    "write": re.compile(r"^(?:\[pid +\d+\] |\d+ +)?write\(1,"),
    "poll": re.compile(r"^(?:\[pid +\d+\] |\d+ +)?poll\(.*, 0\) += "),
    "any": re.compile(r"^(?:\[pid +\d+\] |\d+ +)?[a-z_0-9]+\("),
}

# Goals of the other figures, against less in the same run: (row, figure) -> the most
# pagorin may take, as a ratio to less ("ratio") or as a count ("count").
OTHER_GOALS = {
    ("bytes", "Down at the top"): ("ratio", 1.0),
    ("bytes", "PgDn at the top"): ("ratio", 1.0),
    ("bytes", "Right at the left edge"): ("count", 1600),
    ("instructions", "Down at the top"): ("ratio", 1.0),
}


def count_writes(program, folder):
    """write() and zero-timeout poll() calls per frame for Down, PgDn and Right at the
    top of the 10 MB file, as {(call, figure): count}: the program runs under strace,
    which logs each call as it is made, and the lines the log gains are counted once
    the frame has gone quiet. None without strace."""
    strace = shutil.which("strace")
    if strace is None:
        return None
    log = os.path.join(folder, "writes.log")
    wrapper = (strace, "-f", "-qq", "-o", log, "--")
    viewer = program.start(folder, "wide.txt", marker(TEXT_ROWS), wrapper)

    def calls():
        with open(log, errors="replace") as f:
            lines = f.readlines()
        return {call: sum(1 for line in lines if pattern.match(line))
                for call, pattern in SYSTEM_CALLS.items()}

    counts = {}
    for figure, key, expected, back, back_expected in TOP_KEYS:
        before = calls()
        press(viewer, key, expected, figure)
        after = calls()
        for call in SYSTEM_CALLS:
            counts[call, figure] = after[call] - before[call]
        press(viewer, back, back_expected, "the way back from " + figure)
    viewer.finish()
    os.remove(log)
    return counts


CALLGRIND_QUIET = 0.5  # a program under callgrind runs some 50 times slower


def count_instructions(program, folder):
    """Instructions (user space) of the first screen of each file and of each key at
    the top of the 10 MB file, counted by callgrind: the counters are zeroed before a
    key and dumped once its frame has gone quiet. None without valgrind."""
    valgrind = shutil.which("valgrind")
    control = shutil.which("callgrind_control")
    if valgrind is None or control is None:
        return None
    counts = {}
    for file_name, figure in (("small.txt", FIGURES[0][0]), ("wide.txt", FIGURES[1][0])):
        out = os.path.join(folder, "callgrind.%s" % file_name)
        wrapper = (valgrind, "-q", "--tool=callgrind", "--callgrind-out-file=" + out)
        expected = marker(SMALL_LINES if file_name == "small.txt" else TEXT_ROWS)
        viewer = program.start(folder, file_name, expected, wrapper, CALLGRIND_QUIET)
        dumps = []

        def control_call(*args):
            subprocess.run([control, *args, str(viewer.pid)], check=True,
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                           timeout=TIMEOUT)

        def dump():
            control_call("-d")
            dumps.append(out + ".%d" % (len(dumps) + 1))
            with open(dumps[-1]) as f:
                return next(int(line.split()[1]) for line in f
                            if line.startswith("summary:"))

        counts[figure] = dump()
        if file_name == "wide.txt":
            for key_figure, key, key_expected, back, back_expected in TOP_KEYS:
                control_call("-z")
                press(viewer, key, key_expected, key_figure, CALLGRIND_QUIET)
                counts[key_figure] = dump()
                press(viewer, back, back_expected, "the way back", CALLGRIND_QUIET)
        viewer.finish()
        for path in dumps + [out]:
            if os.path.exists(path):
                os.remove(path)
    return counts


def burst_memory(program, folder):
    """Peak resident memory (KiB) after one Down and after BURST_KEYS Downs at once,
    each in a run of its own on a file of 32,767 short lines."""
    peaks = []
    for keys in (1, BURST_KEYS):
        viewer = program.start(folder, "burst.txt", marker(TEXT_ROWS))
        viewer.write(DOWN * keys)
        expected = marker(TEXT_ROWS + 1) if keys == 1 else LAST_PAGE
        settle(viewer, expected, "%d Down keys" % keys)
        peaks.append(viewer.peak_memory_kib())
        viewer.finish()
    return peaks


def format_cpu(nanoseconds):
    if nanoseconds >= 1e6:
        return "%.2f ms" % (nanoseconds / 1e6)
    return "%.0f us" % (nanoseconds / 1e3)


def print_table(programs, samples, writes, instructions, memory, repetitions):
    """The CPU table with ratios and goals, then the other figures side by side.
    Each of writes, instructions and memory has one entry a program, None where it
    was not measured."""
    peer = programs[1].name if len(programs) > 1 else "less -S"

    def medians(table, figure):
        values = [table.get((program.name, figure)) for program in programs]
        return [statistics.median(v) if v else None for v in values]

    def side_by_side(name, work, values, show, with_ratio=False, goal=None):
        values = (values + [None, None])[:2]
        cells = ["-" if v is None else show(v) for v in values]
        line = "%-26s %-42s %9s %9s" % (name, work, *cells)
        if with_ratio and None not in values and values[1] > 0:
            line += " %6.2f" % (values[0] / values[1])
        if goal is not None and values[0] is not None:
            kind, most = goal
            if kind == "count":
                line += "  <= %d %s" % (most, "met" if values[0] <= most else "MISSED")
            elif values[1]:
                met = values[0] <= most * values[1]
                line += "  <= %.1fx less %s" % (most, "met" if met else "MISSED")
        print(line)

    print()
    print("%-26s %-42s %9s %9s %6s %s" % ("peer figure (CPU)", "work", "pagorin", peer,
                                         "ratio", "goal"))
    for figure, work, goal in FIGURES:
        mine, theirs = (medians(samples.cpu, figure) + [None])[:2]
        line = "%-26s %-42s %9s" % (figure, work, format_cpu(mine))
        if theirs is None:
            print(line + " %9s" % "no less")
            continue
        ratio = mine / theirs
        verdict = ("<= %.1f %s" % (goal, "met" if ratio <= goal else "MISSED")
                   if goal is not None else "report only")
        print(line + " %9s %6.2f %s" % (format_cpu(theirs), ratio, verdict))

    print()
    print("%-26s %-42s %9s %9s" % ("other figures", "", "pagorin", peer))
    for figure in BYTES_FIGURES:
        side_by_side(figure, "bytes written to the terminal",
                     medians(samples.bytes, figure), lambda v: "%d" % v,
                     goal=OTHER_GOALS.get(("bytes", figure)))
    for figure in BYTES_FIGURES:
        side_by_side(figure, "write() calls to the terminal for the frame",
                     [w and w["write", figure] for w in writes], lambda v: "%d" % v)
    for figure in BYTES_FIGURES:
        side_by_side(figure, "poll() calls that do not wait, same key",
                     [w and w["poll", figure] for w in writes], lambda v: "%d" % v)
    for figure in BYTES_FIGURES:
        side_by_side(figure, "system calls for the key, the wait included",
                     [w and w["any", figure] for w in writes], lambda v: "%d" % v)
    for figure, _, _ in FIGURES[:5]:
        side_by_side(figure, "instructions (callgrind)",
                     [i and i[figure] for i in instructions], lambda v: "%.0f K" % (v / 1e3),
                     with_ratio=True, goal=OTHER_GOALS.get(("instructions", figure)))
    side_by_side("peak memory (VmHWM)", "after 1 Down", [m and m[0] for m in memory],
                 lambda v: "%d KiB" % v)
    side_by_side("", "after %d Down keys sent at once" % BURST_KEYS,
                 [m and m[1] for m in memory], lambda v: "%d KiB" % v)
    print("(medians: %d runs of each program on the 10 MB file and %d on the small one,"
          " in turns,\n each key pressed %d times a run; CPU time from %s;\n"
          " write() and poll() calls counted under strace, instructions in user space"
          " by callgrind\n in one run each;"
          % (repetitions, repetitions * PRESSES_PER_RUN, PRESSES_PER_RUN, cpu_source()),
          end="")


def main():
    if len(sys.argv) not in (2, 3):
        print(__doc__.strip().splitlines()[2].strip(), file=sys.stderr)
        return 2
    repetitions = int(sys.argv[2]) if len(sys.argv) == 3 else REPETITIONS
    programs = [pagorin_program(os.path.abspath(sys.argv[1]))]
    less = less_program()
    if less is None:
        print("less is not installed: the peer figures show pagorin alone")
    else:
        programs.append(less)
    started = time.monotonic()
    samples = Samples()
    with tempfile.TemporaryDirectory(prefix="pagorin_peer.") as folder:
        for name, count, length in (("small.txt", SMALL_LINES, SMALL_LINE_LENGTH),
                                    ("wide.txt", LINE_COUNT, LINE_LENGTH),
                                    ("burst.txt", LINE_COUNT, BURST_LINE_LENGTH)):
            write_lines(os.path.join(folder, name), count, length, varied_line)
        try:
            for repetition in range(repetitions):
                turn = programs if repetition % 2 == 0 else programs[::-1]
                for _ in range(PRESSES_PER_RUN):
                    for program in turn:
                        run_small(program, folder, samples)
                run_large(turn, folder, samples)
            writes = [count_writes(program, folder) for program in programs]
            instructions = [count_instructions(program, folder) for program in programs]
            memory = [burst_memory(program, folder) for program in programs]
        except (ViewerFailed, TimeoutError) as failure:
            print("peer figures: FAILED: %s" % failure)
            return 1
    print_table(programs, samples, writes, instructions, memory, repetitions)
    if less is not None:
        print(" %s;" % less_version(less), end="")
    print(" %.0f s in all)" % (time.monotonic() - started))
    return 0


if __name__ == "__main__":
    sys.exit(main())
