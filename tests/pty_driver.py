"""One program on a pseudo-terminal of its own, for the tests and the benchmarks.

A Pty starts a program (the viewer, a shell, a peer such as less) on the far side of a
new pseudo-terminal of 80x25 cells, as the leader of a session whose controlling
terminal that is, the way a terminal emulator starts its shell. The size is set before
the program runs, so it never starts on a terminal of no size. The test holds the master:
it sends bytes as keys, reads every byte the program writes, and takes its exit status.

    viewer = Pty(pagorin_binary(), ["/Olines.txt"], cwd=folder)
    viewer.read(until=lambda got: b"line 24" in got)
    viewer.send(b"\\x1b")
    status = viewer.wait()
    viewer.close()

close() ends every process of the terminal's session, waits until they are gone, and
fails naming any that outlived SIGKILL: a test that closes its Pty leaves nothing
running.
"""

import errno
import fcntl
import os
import pty
import resource
import select
import signal
import struct
import termios
import time

ROWS, COLUMNS = 25, 80

QUIET = 0.3          # a program that wrote nothing this long waits for a key
PATIENCE = 10.0      # longest wait for anything; a hang fails the test, it is no timing
GONE_SECONDS = 5.0   # how long the processes of a closed terminal may take to disappear

SOURCE_DIR = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def pagorin_binary():
    """The binary under test: $PAGORIN_BINARY, else build/pagorin; absolute, since the
    program runs in the folder of its fixtures."""
    return os.path.abspath(os.environ.get("PAGORIN_BINARY") or
                           os.path.join(SOURCE_DIR, "build", "pagorin"))


def terminal_environment(term="xterm-256color", changes=None):
    """The caller's environment as a terminal emulator gives it to its program: TERM of
    this description, C.UTF-8, no LINES or COLUMNS (the terminal's own size holds), not
    inside tmux. `changes` adds names; a value of None takes one out."""
    environment = {k: v for k, v in os.environ.items()
                   if k not in ("LINES", "COLUMNS", "TMUX") and not k.startswith("LC_")}
    environment.update(TERM=term, LANG="C.UTF-8", LC_ALL="C.UTF-8")
    for name, value in (changes or {}).items():
        if value is None:
            environment.pop(name, None)
        else:
            environment[name] = value
    return environment


def wait_until(predicate, timeout=5.0):
    """Whether `predicate()` holds within `timeout` seconds; it is asked every 10 ms."""
    deadline = time.monotonic() + timeout
    while not predicate():
        if time.monotonic() > deadline:
            return False
        time.sleep(0.01)
    return True


def process_state(pid):
    """The state letter of a process (R, S, T, Z, ...), or None when there is none."""
    try:
        with open("/proc/%d/stat" % pid) as f:
            return f.read().rpartition(")")[2].split()[0]
    except (OSError, IndexError):
        return None


def asleep(pid):
    """Whether a process waits (asleep, stopped) rather than runs or is about to; one
    that has gone counts as asleep: its last bytes are all in the terminal."""
    return process_state(pid) in (None, "S", "Z", "T", "t", "I")


def runs(pid, path):
    """Whether the process runs the program at `path` (for the binary under test: a
    viewer, or the copy of one that the sanitizers' leak check makes)."""
    try:
        return os.readlink("/proc/%d/exe" % pid) == os.path.realpath(path)
    except OSError:
        return False


def describe_process(pid):
    """A process in one line: its id, state, command line, and what traces it."""
    try:
        with open("/proc/%d/cmdline" % pid, "rb") as f:
            command = f.read().replace(b"\0", b" ").decode("utf-8", "replace").strip()
        with open("/proc/%d/status" % pid) as f:
            status = dict(line.split(":\t", 1) for line in f.read().splitlines() if ":\t" in line)
    except OSError:
        return "process %d (gone)" % pid
    text = "process %d, state %s: %s" % (pid, status.get("State", "?").strip(), command)
    tracer = status.get("TracerPid", "0").strip()
    if tracer != "0":
        text += " (traced by process %s)" % tracer
    return text


def session_members(session):
    """The processes of a session that are still alive (not zombies), by id."""
    members = []
    for name in os.listdir("/proc"):
        if not name.isdigit():
            continue
        try:
            with open("/proc/%s/stat" % name) as f:
                fields = f.read().rpartition(")")[2].split()
        except OSError:
            continue
        # After the command: state, ppid, pgrp, session.
        if len(fields) > 3 and int(fields[3]) == session and fields[0] != "Z":
            members.append(int(name))
    return members


class Pty:
    """One program on a pseudo-terminal of its own; see the module's comment.

    `args` follow `program`; `environment` is the whole environment of the program
    (terminal_environment() when None). In the child, before the program starts: every
    signal is put back to its default action and unblocked, whatever the test run
    inherited (nohup ignores SIGHUP; a Python parent ignores SIGPIPE and SIGXFSZ and
    handles SIGINT); `ignored` signals are ignored;
    `nofile` limits the open files (and closes what the test runner left open, which
    would count too); `before_exec()` runs last, with the terminal as its standard
    input and output.
    """

    def __init__(self, program, args=(), cwd=None, environment=None, rows=ROWS,
                 columns=COLUMNS, ignored=(), nofile=None, before_exec=None):
        if environment is None:
            environment = terminal_environment()
        pid, fd = pty.fork()
        if pid == 0:
            try:
                fcntl.ioctl(0, termios.TIOCSWINSZ, struct.pack("HHHH", rows, columns, 0, 0))
                if cwd:
                    os.chdir(cwd)
                for signo in range(1, signal.NSIG):
                    if signo not in (signal.SIGKILL, signal.SIGSTOP):
                        try:
                            signal.signal(signo, signal.SIG_DFL)
                        except (OSError, ValueError):
                            pass  # one the C library keeps for itself
                signal.pthread_sigmask(signal.SIG_SETMASK, [])
                for signo in ignored:
                    signal.signal(signo, signal.SIG_IGN)
                if nofile:
                    os.closerange(3, 4096)
                    resource.setrlimit(resource.RLIMIT_NOFILE, (nofile, nofile))
                if before_exec:
                    before_exec()
                os.execvpe(program, [program] + list(args), environment)
            finally:
                os._exit(127)
        self.program = program
        self.pid = pid
        self.fd = fd
        self.output = bytearray()  # everything the program wrote so far
        self.status = None         # the exit status, once it has been taken
        self.closed = False        # the terminal closed: nothing runs on it any more
        self.reaped = False        # close() has ended and waited for everything

    def read(self, quiet=QUIET, limit=PATIENCE, until=None):
        """Reads what the program writes until it has written nothing for `quiet`
        seconds while `until(got)` holds (any time, without one), until the terminal
        closes, or for at most `limit` seconds. Returns the bytes of this call; all of
        them are kept in `output` too."""
        got = bytearray()
        deadline = time.monotonic() + limit
        while not self.closed:
            left = deadline - time.monotonic()
            if left <= 0:
                break
            ready, _, _ = select.select([self.fd], [], [], min(quiet, left))
            if not ready:
                if until is None or until(bytes(got)):
                    break
                continue
            try:
                chunk = os.read(self.fd, 65536)
            except OSError as e:
                if e.errno != errno.EIO:  # EIO: every process of the terminal has gone
                    raise
                chunk = b""
            if not chunk:
                self.closed = True
                break
            got += chunk
            self.output += chunk
        return bytes(got)

    def read_until(self, text, limit=PATIENCE):
        """Reads until `text` has been written (since the start); whether it was."""
        self.read(quiet=0.05, limit=limit, until=lambda _: text in self.output)
        return text in self.output

    def read_step(self, quiet=QUIET, limit=PATIENCE):
        """Reads until the program has gone quiet and sleeps (it waits for a key, or has
        ended), however long it computes in between."""
        return self.read(quiet=quiet, limit=limit, until=lambda _: asleep(self.pid))

    def send(self, data, quiet=QUIET):
        """Types `data`, then returns what the program wrote until it went quiet."""
        self.write(data)
        return self.read(quiet)

    def write(self, data):
        """Types `data`, all of it, reading what the program writes meanwhile so that
        neither side waits for the other."""
        data = bytes(data)
        while data:
            readable, writable, _ = select.select([self.fd], [self.fd], [], PATIENCE)
            if not readable and not writable:
                raise TimeoutError("%s took no keys for %g s" % (self.program, PATIENCE))
            if readable:
                self.read(quiet=0, limit=0.001)
            if writable:
                os.set_blocking(self.fd, False)
                try:
                    data = data[os.write(self.fd, data[:4096]):]
                except BlockingIOError:
                    pass
                finally:
                    os.set_blocking(self.fd, True)

    def modes(self):
        """The terminal's termios modes as tcgetattr gives them."""
        return termios.tcgetattr(self.fd)

    def poll(self):
        """The exit status once the program has ended, else None; never waits."""
        if self.status is None:
            pid, status = os.waitpid(self.pid, os.WNOHANG)
            if pid:
                self.status = os.waitstatus_to_exitcode(status)
        return self.status

    def wait(self, limit=PATIENCE):
        """Waits for the program to end, reading what it writes meanwhile; its exit
        status, or None when it still runs after `limit` seconds."""
        deadline = time.monotonic() + limit
        while self.poll() is None and time.monotonic() < deadline:
            if self.closed:
                time.sleep(0.01)
            else:
                self.read(quiet=0.02, limit=0.05)
        if self.status is not None and not self.closed:
            self.read(quiet=0.05, limit=0.5)
        return self.status

    def hang_up(self):
        """Closes the master, as a terminal window that is closed does: the kernel hangs
        the terminal up and signals its session. close() still ends and waits for what
        is left."""
        if self.fd is not None:
            os.close(self.fd)
            self.fd = None
            self.closed = True

    def close(self):
        """Ends every process of the terminal's session with SIGKILL, waits until they
        have gone, and closes the master. Raises AssertionError naming what is still
        there after GONE_SECONDS."""
        if self.reaped:
            return
        left = []
        deadline = time.monotonic() + GONE_SECONDS
        while True:
            # The session's number is the leader's id, reserved until it is reaped.
            left = session_members(self.pid)
            if not left or time.monotonic() > deadline:
                break
            for pid in left:
                try:
                    os.kill(pid, signal.SIGKILL)
                except ProcessLookupError:
                    pass
            time.sleep(0.01)
        if self.status is None:
            try:
                os.waitpid(self.pid, 0)
            except ChildProcessError:
                pass
        self.reaped = True
        self.hang_up()
        if left:
            raise AssertionError("still running after the terminal was closed: " +
                                 "; ".join(describe_process(pid) for pid in left))
