"""After the end-to-end tests of one build: fails, naming them, when anything they
started is still running, and ends it so that the next run starts clean.

    leftover_processes.py BINARY

What counts: a process of BINARY (a viewer, or a copy the sanitizers' leak check made of
one), and any process that carries PAGORIN_BINARY=BINARY in its environment, which the
tests hand to everything they start: tmux servers, the shells of their panes, programs
run on a pseudo-terminal. Another build's binary, or another build's tests running at the
same time, are not this build's and are left alone.
"""

import os
import shutil
import signal
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from pty_driver import describe_process, process_state, runs  # noqa: E402

GONE_SECONDS = 5.0


def started_by_the_tests(pid, binary, marker):
    if runs(pid, binary):
        return True
    try:
        with open("/proc/%d/environ" % pid, "rb") as f:
            return marker in f.read().split(b"\0")
    except OSError:
        return False


def leftovers(binary):
    marker = b"PAGORIN_BINARY=" + os.fsencode(binary)
    mine = {os.getpid(), os.getppid()}
    return [int(name) for name in os.listdir("/proc")
            if name.isdigit() and int(name) not in mine
            and process_state(int(name)) not in (None, "Z")
            and started_by_the_tests(int(name), binary, marker)]


def tmux_folder(pid):
    """The temporary folder of a tmux server the tests started (its socket is in it)."""
    try:
        with open("/proc/%d/cmdline" % pid, "rb") as f:
            args = f.read().decode("utf-8", "replace").split("\0")
    except OSError:
        return None
    if "-S" in args[:-1]:
        folder = os.path.dirname(args[args.index("-S") + 1])
        if os.path.basename(folder).startswith("pagorin-e2e-"):
            return folder
    return None


def main():
    if len(sys.argv) != 2:
        print(__doc__.strip().splitlines()[3].strip(), file=sys.stderr)
        return 2
    binary = os.path.realpath(sys.argv[1])
    found = leftovers(binary)
    if not found:
        print("nothing the end-to-end tests of %s started is still running" % binary)
        return 0
    print("FAILED: the end-to-end tests left these running:")
    folders = set()
    for pid in found:
        print("  " + describe_process(pid))
        folders.add(tmux_folder(pid))
    for pid in found:
        try:
            os.kill(pid, signal.SIGKILL)
        except ProcessLookupError:
            pass
    deadline = time.monotonic() + GONE_SECONDS
    while leftovers(binary) and time.monotonic() < deadline:
        time.sleep(0.05)
    for folder in folders - {None}:
        shutil.rmtree(folder, ignore_errors=True)
    print("(ended with SIGKILL)")
    return 1


if __name__ == "__main__":
    sys.exit(main())
