"""The viewer writes nothing to disk: from start-up to its end it makes no directory,
creates no file (nor one in memory), removes none and renames none, under each common
terminal description and locale, on its three kinds of first screen.

Each run is the real binary under strace, in tmux, with HOME and TMPDIR in a folder of
their own that must still be empty at the end.
"""

import os
import re
import shutil
import tempfile
import unittest

from tmux_driver import BINARY, PaneTestCase

# What strace watches: every call that makes, creates, removes or renames a name, the
# opens that may create one, and the exec that starts the viewer (what the pane's shell
# does before it, such as noting the viewer's process id, is not the viewer's).
TRACED = ("mkdir,mkdirat,open,openat,creat,unlink,unlinkat,rmdir,memfd_create,"
          "rename,renameat,renameat2,link,linkat,symlink,symlinkat,mknod,mknodat,execve")

# A line of `strace -f -o`: the process, the call and its arguments (the rest of a call
# that another process interrupted comes on a later "resumed" line, which adds nothing
# here).
CALL = re.compile(r"^\d+\s+(\w+)\((.*)$")

WRITES = {
    "mkdir": "made a directory", "mkdirat": "made a directory",
    "creat": "created a file", "mknod": "created a file", "mknodat": "created a file",
    "unlink": "removed a file", "unlinkat": "removed a file", "rmdir": "removed a directory",
    "memfd_create": "created a file in memory",
    "rename": "renamed a file", "renameat": "renamed a file", "renameat2": "renamed a file",
    "link": "linked a file", "linkat": "linked a file",
    "symlink": "linked a file", "symlinkat": "linked a file",
}


def writes(trace, program):
    """The calls in a trace that write to disk once `program` has been started, each as
    "what: the call"."""
    found = []
    started = False
    for line in trace.splitlines():
        call = CALL.match(line)
        if not call:
            continue
        name, rest = call.groups()
        if name == "execve":
            started = started or (rest.startswith('"%s"' % program) and rest.endswith("= 0"))
            continue
        if not started:
            continue
        what = WRITES.get(name)
        if name in ("open", "openat") and re.search(r"\bO_(CREAT|TMPFILE)\b", rest):
            what = "created a file"
        if what:
            found.append("%s: %s(%s" % (what, name, rest))
    return found


class TracedCallsTest(unittest.TestCase):
    """writes(), on lines as strace writes them, after the viewer's start."""

    START = '12 execve("/bin/pagorin", ["/bin/pagorin", "/Of.txt"], 0x7ffd /* 9 vars */) = 0\n'
    CASES = [
        # (line, found)
        ('12 openat(AT_FDCWD, "f.txt", O_RDONLY|O_CLOEXEC) = 3', False),
        ('12 openat(AT_FDCWD, "/dev/shm/x/xterm", O_WRONLY|O_CREAT|O_EXCL, 0600) = 6', True),
        ('12 openat(AT_FDCWD, "/tmp", O_RDWR|O_TMPFILE, 0600 <unfinished ...>', True),
        ('12 open("/etc/terminfo/x/xterm", O_RDONLY) = -1 ENOENT', False),
        ('12 mkdir("/dev/shm/pagorin-terminfo-fD8g2d", 0700) = 0', True),
        ('12 mkdir("/root/.terminfo", 0755) = -1 EEXIST (File exists)', True),  # tried is enough
        ('12 unlinkat(AT_FDCWD, "x", 0) = 0', True),
        ('12 memfd_create("pagorin-frame", MFD_CLOEXEC) = 5', True),
        ('12 +++ exited with 0 +++', False),
        ('12 <... openat resumed>) = 3', False),
    ]

    def test_cases(self):
        for line, found in self.CASES:
            with self.subTest(line):
                self.assertEqual(bool(writes(self.START + line, "/bin/pagorin")), found)

    def test_what_comes_before_the_viewer_is_not_its(self):
        shell = '12 openat(AT_FDCWD, "/tmp/pid", O_WRONLY|O_CREAT|O_TRUNC, 0666) = 3\n'
        failed = '12 execve("/bin/pagorin", ["/bin/pagorin"], 0x7ffd /* 9 vars */) = -1 ENOENT\n'
        self.assertEqual(writes(shell + failed + shell, "/bin/pagorin"), [])
        self.assertEqual(len(writes(shell + self.START + shell, "/bin/pagorin")), 1)


# (what, TERM, the locale as `env` sets it, arguments, a text that shows the first
# screen is up, the key that ends the run, its exit status)
UTF8 = "LC_ALL=C.UTF-8"
RUNS = [
    ("a file under xterm", "xterm", UTF8, ["/Of.txt"], "ESC - EXIT", "Escape", 0),
    ("a file under xterm-256color", "xterm-256color", UTF8, ["/Of.txt"], "ESC - EXIT",
     "Escape", 0),
    ("a file under tmux-256color", "tmux-256color", UTF8, ["/Of.txt"], "ESC - EXIT", "Escape", 0),
    ("a file under linux", "linux", UTF8, ["/Of.txt"], "ESC - EXIT", "Escape", 0),
    ("a file under vt100", "vt100", UTF8, ["/Of.txt"], "ESC - EXIT", "Escape", 0),
    ("a file under putty", "putty", UTF8, ["/Of.txt"], "ESC - EXIT", "Escape", 0),
    ("a file under xterm-direct", "xterm-direct", UTF8, ["/Of.txt"], "ESC - EXIT", "Escape", 0),
    ("a file under the C locale", "xterm-256color", "-u LANG LC_ALL=C", ["/Of.txt"],
     "ESC - EXIT", "Escape", 0),
    ("the usage page", "xterm-256color", UTF8, [], "OLM Software", "Escape", 0),
    ("the error screen of a missing file", "xterm-256color", UTF8, ["/Omissing.txt"],
     "File not found", "x", 53),
]


def sanitizer_options():
    """The sanitizers' settings of a sanitizer build, for a run under strace: no leak
    check (it cannot run under ptrace) and reports on the screen, not in a log file that
    the run-time would make a folder for. A report still ends the run with a status of
    its own."""
    options = {}
    for name in ("ASAN_OPTIONS", "UBSAN_OPTIONS"):
        if name in os.environ:
            kept = [o for o in os.environ[name].split(":") if o and not o.startswith("log_path=")]
            if name == "ASAN_OPTIONS":
                kept.append("detect_leaks=0")
            options[name] = ":".join(kept)
    return options


class NoDiskWritesTest(PaneTestCase):
    def run_traced(self, term, locale, args, shown, key):
        """Runs the viewer under strace until `shown` is on the screen, then sends key.
        Returns (exit status, the trace, the screen at the end, what the run left in its
        HOME)."""
        home = tempfile.mkdtemp(prefix="pagorin-e2e-home-")
        self.addCleanup(shutil.rmtree, home, ignore_errors=True)
        trace = self.path("trace")
        # The pane's shell runs the prelude and the viewer's command as one command line:
        # env sets the locale, strace starts the viewer, and its status is the viewer's.
        env = dict(sanitizer_options(), HOME=home, TMPDIR=home)
        pane = self.pane(*args, term=term, env=env,
                         prelude="env %s strace -f -qq -o %s -e trace=%s" % (
                             locale, trace, TRACED))
        screen = pane.wait_for(lambda s: shown in s.dump(), timeout=10)
        self.assertIn(shown, screen.dump(), "the first screen never came up")
        pane.send(key)
        status = pane.exit_status(timeout=10)
        with open(trace) as f:
            traced = f.read()
        return status, traced, pane.capture().dump(), os.listdir(home)

    def test_nothing_is_written(self):
        if shutil.which("strace") is None:
            self.fail("this test needs strace: apt-get install strace")
        self.write("f.txt", b"".join(b"line %d\r\n" % n for n in range(1, 40)))
        for what, term, locale, args, shown, key, want_status in RUNS:
            with self.subTest(what):
                status, trace, screen, left = self.run_traced(term, locale, args, shown, key)
                self.assertEqual(status, want_status, "strace or the viewer failed:\n%s\n%s" % (
                    trace, screen))
                found = writes(trace, os.path.abspath(BINARY))
                if found:
                    self.fail("under TERM=%s the viewer wrote to disk:\n%s" % (
                        term, "\n".join(found)))
                self.assertEqual(left, [], "the viewer left files in its HOME and TMPDIR")


if __name__ == "__main__":
    unittest.main()
