"""The drivers of the end-to-end tests leave nothing running: what a tmux pane or a
pseudo-terminal started is gone once the test has closed it, and a viewer that
outlives the close fails the test, named."""

import os
import shlex
import signal
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from pty_driver import Pty, process_state, runs, session_members  # noqa: E402
from tmux_driver import BINARY, Pane  # noqa: E402


def alive(pid):
    return process_state(pid) not in (None, "Z")


class CleanupTest(unittest.TestCase):
    def setUp(self):
        folder = tempfile.TemporaryDirectory(prefix="pagorin-cleanup-")
        self.addCleanup(folder.cleanup)
        self.dir = folder.name
        with open(os.path.join(self.dir, "f.txt"), "wb") as f:
            f.write(b"".join(b"line %d\r\n" % n for n in range(1, 50)))

    def test_a_closed_pane_leaves_no_viewer_server_or_socket(self):
        # The viewer still runs when the test closes its pane, as in most tests.
        p = Pane(["/Of.txt"], cwd=self.dir)
        p.wait_for_text(1, "ESC - EXIT")
        viewer, server = p.pid(), int(p._tmux("display-message", "-p", "#{pid}").stdout)
        p.close()
        self.assertFalse(alive(viewer), "the viewer still runs after its pane was closed")
        self.assertFalse(alive(server), "the tmux server still runs after the close")
        self.assertFalse(os.path.exists(p.socket), "the tmux socket was left behind")

    def test_a_viewer_that_outlives_its_pane_fails_the_close_by_name(self):
        # SIGTERM ignored by whoever started it stays ignored, so the close's SIGTERM
        # cannot end this viewer: the close must say so, and end it.
        p = Pane(["/Of.txt"], cwd=self.dir, prelude="trap '' TERM;")
        p.wait_for_text(1, "ESC - EXIT")
        viewer = p.pid()
        p.ending_seconds = 0.5
        with self.assertRaises(AssertionError) as raised:
            p.close()
        self.assertIn("process %d" % viewer, str(raised.exception))
        self.assertIn(os.path.basename(BINARY), str(raised.exception))
        self.assertFalse(alive(viewer), "the close left the viewer it named running")

    def test_a_closed_pty_leaves_nothing_of_its_session(self):
        # A shell on the pty that started the viewer and a job in the background.
        command = "sleep 300 & exec %s /Of.txt" % shlex.quote(BINARY)
        shell = Pty("sh", ["-c", command], cwd=self.dir)
        self.assertTrue(shell.read_until(b"line 24"), shell.output)
        session = [pid for pid in session_members(shell.pid)]
        self.assertTrue(any(runs(pid, BINARY) for pid in session), session)
        self.assertGreater(len(session), 1, "the background job did not start")
        shell.close()
        self.assertEqual([pid for pid in session if alive(pid)], [],
                         "processes of the closed terminal still run")

    def test_a_pty_whose_program_has_ended_closes_cleanly(self):
        v = Pty(BINARY, ["/Of.txt"], cwd=self.dir)
        self.assertTrue(v.read_until(b"line 24"), v.output)
        os.kill(v.pid, signal.SIGTERM)
        self.assertEqual(v.wait(), 128 + signal.SIGTERM)
        started = time.monotonic()
        v.close()
        self.assertLess(time.monotonic() - started, 1.0, "the close waited for nothing")


if __name__ == "__main__":
    unittest.main()
