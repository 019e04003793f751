"""The command line read in the locale's character set, at the level of the bytes.

Under an 8-bit locale every byte of the command line is one character of that set: a
title of Latin-1 bytes shows those characters, written back in the same bytes, and a
file whose name is not ASCII opens by the bytes of its name. In a locale whose set is
ASCII (C, POSIX, a name the system lacks) no byte at or above 0x80 ever goes out, whatever
the file and the command line hold.
"""

import os
import shutil
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from locales import TestLocale  # noqa: E402
from pty_driver import Pty, pagorin_binary, terminal_environment  # noqa: E402

BINARY = pagorin_binary()


class CommandLineCharsetTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.latin1 = TestLocale("de_DE.ISO-8859-1")
        cls.addClassCleanup(cls.latin1.clean_up)
        cls.problem = cls.latin1.prepare()

    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="pagorin-e2e-charset-")
        self.addCleanup(shutil.rmtree, self.dir, ignore_errors=True)

    def run_viewer(self, locale, args, until):
        """The bytes the viewer writes until `until` has been written (or it waits), then
        Esc; (bytes, exit status)."""
        environment = terminal_environment("xterm-256color")
        locale.apply(environment)
        viewer = Pty(BINARY, args, cwd=self.dir, environment=environment)
        self.addCleanup(viewer.close)
        viewer.read_until(until)
        viewer.read_step()
        viewer.write(b"\x1b")
        status = viewer.wait()
        return bytes(viewer.output), status

    def test_latin1_title_and_file_name(self):
        if self.problem:
            self.fail(self.problem)
        with open(os.path.join(os.fsencode(self.dir), b"\xe9t\xe9.txt"), "wb") as f:
            f.write(b"inside the file of a Latin-1 name\r\n")
        # e acute, t (made a capital), e acute, a blank, u umlaut: all in Latin-1.
        out, status = self.run_viewer(self.latin1, [b"/T\xe9t\xe9 \xfc", b"/O\xe9t\xe9.txt"],
                                      b"inside the file")
        self.assertIn(b"inside the file of a Latin-1 name", out, "the file did not open")
        self.assertIn(b"\xe9T\xe9 \xfc", out, "the title is not the Latin-1 text it was given")
        self.assertEqual(status, 0)

    def test_ascii_locales_send_no_byte_above_0x7f(self):
        with open(os.path.join(self.dir, "g.txt"), "wb") as f:
            f.write(b"a\xb3\xc4\xda\xdb\x01\x82\x9c\xf8 all bytes " + bytes(range(0x80, 0x100)) +
                    b"\r\n")
        for name in ("C", "POSIX", "unset", "missing"):
            with self.subTest(name):
                locale = TestLocale(name)
                self.assertIsNone(locale.prepare())
                out, status = self.run_viewer(locale, [b"/Tt\xe9\x82", b"/Og.txt"], b"all bytes")
                self.assertIn(b"all bytes", out)
                high = sorted({b for b in out if b >= 0x80})
                self.assertEqual(high, [], "bytes above 0x7F under %s: %s" % (
                    name, " ".join("%02X" % b for b in high)))
                self.assertEqual(status, 0)


if __name__ == "__main__":
    unittest.main()
