"""End-to-end tests of what a Linux user types and keeps: names in any bytes, characters
that are text, numbers in any locale, and the README's recipe for converting a file."""

import os
import re
import shutil
import subprocess
import tempfile
import unittest

from tmux_driver import PaneTestCase

README = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "README.md")
BLOCK = "\u2588"


def numbered(count):
    return b"".join(b"line %d\r\n" % i for i in range(1, count + 1))


def readme_recipe():
    """The shell lines of the README's conversion recipe: the fenced block that runs iconv."""
    with open(README, encoding="utf-8") as f:
        text = f.read()
    for block in re.findall(r"```sh\n(.*?)```", text, re.S):
        if "iconv" in block:
            return block
    raise AssertionError("the README has no conversion recipe")


class NamesTest(PaneTestCase):
    def assertShowsFile(self, p, first_line):
        s = p.wait_for_text(1, "ESC - EXIT")
        self.assertEqual(s.row(2).rstrip(), first_line, s.dump())
        p.send("Escape")
        self.assertEqual(p.exit_status(), 0)

    def test_a_name_opens_whatever_bytes_it_holds(self):
        names = ["\u20ac.txt", "\u65e5\u672c.txt", "a\U0001f600.txt", "\u263a.txt",
                 os.fsdecode(b"caf\xe9.txt")]
        for name in names:
            with self.subTest(repr(name)):
                self.write(name, b"inside\r\n")
                self.assertShowsFile(self.pane("/O" + name), "inside")

    def test_a_typed_character_is_text_and_never_a_control_byte(self):
        self.write("one.txt", numbered(30))
        # A note is the glyph of byte 13: it must not end the command text, so /F14 holds.
        p = self.pane("/Oone.txt", "/Tab\u266acd", "/F14")
        s = p.wait_for_text(1, "ESC - EXIT")
        self.assertIn(BLOCK + "AB?CD" + BLOCK, s.row(1), s.dump())
        self.assertEqual(s.colours(2, 1), (14, 0), s.dump())
        p.send("Escape")
        self.assertEqual(p.exit_status(), 0)
        # An inverse circle is the glyph of byte 10: the title stays on the bar.
        p = self.pane("/Oone.txt", "/Tab\u25d9cd")
        s = p.wait_for_text(1, "ESC - EXIT")
        self.assertIn(BLOCK + "AB?CD" + BLOCK, s.row(1), s.dump())
        self.assertEqual(s.row(2).rstrip(), "line 1", s.dump())
        p.send("Escape")
        self.assertEqual(p.exit_status(), 0)


class LocaleTest(PaneTestCase):
    @classmethod
    def setUpClass(cls):
        cls.locales = tempfile.mkdtemp(prefix="pagorin-e2e-locale-")
        made = subprocess.run(["localedef", "-i", "de_DE", "-f", "UTF-8",
                               os.path.join(cls.locales, "de_DE.UTF-8")],
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        cls.made = made.returncode == 0

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.locales, ignore_errors=True)

    def test_numbers_read_the_same_under_a_decimal_comma(self):
        if not self.made:
            self.skipTest("localedef could not build de_DE.UTF-8")
        self.write("f.txt", numbered(30))
        env = {"LOCPATH": self.locales, "LC_ALL": "de_DE.UTF-8"}
        # 1.5 rounds to 2 (green); 3.5 to 4 (red) on the background.
        p = self.pane("/F1.5", "/B3.5", "/Of.txt", env=env)
        s = p.wait_for_text(1, "ESC - EXIT")
        self.assertEqual(s.colours(2, 1), (2, 4), s.dump())
        p.send("Escape")
        self.assertEqual(p.exit_status(), 0)
        p = self.pane("/F32767.6", "/Of.txt", env=env)
        s = p.wait_for_text(7, "ERROR NUMBER:")
        self.assertEqual(s.text(7, 32, 49), "ERROR NUMBER:  6  ", s.dump())
        self.assertIn("Overflow", s.dump())
        p.send("x")
        self.assertEqual(p.exit_status(), 6)


class ReadmeRecipeTest(PaneTestCase):
    def convert(self, data):
        """Runs the README's recipe on in.txt in the test folder: (status, stderr)."""
        self.write("in.txt", data)
        run = subprocess.run(["sh", "-c", readme_recipe()], cwd=self.dir,
                             capture_output=True)
        return run.returncode, run.stderr.decode(errors="replace")

    def test_unix_and_crlf_files_convert_to_the_same_lines(self):
        text = "caf\u00e9 \u2500\u2502 \u00bd".encode("utf-8")
        want = b"caf\x82 \xc4\xb3 \xab\r\nline 2\r\n"
        for name, data in [("Unix lines", text + b"\nline 2\n"),
                           ("CR LF lines", text + b"\r\nline 2\r\n")]:
            with self.subTest(name):
                status, err = self.convert(data)
                self.assertEqual(status, 0, err)
                with open(self.path("out.txt"), "rb") as f:
                    self.assertEqual(f.read(), want)
                self.assertEqual(sorted(os.listdir(self.dir)), ["in.txt", "out.txt"])
                p = self.pane("/Oout.txt")
                s = p.wait_for_text(1, "ESC - EXIT")
                self.assertIn("of  2 ", s.row(1), s.dump())
                self.assertEqual(s.row(2).rstrip(), "caf\u00e9 \u2500\u2502 \u00bd", s.dump())
                self.assertEqual(s.row(3).rstrip(), "line 2", s.dump())
                p.send("Escape")
                self.assertEqual(p.exit_status(), 0)
                os.remove(self.path("out.txt"))

    def test_text_that_is_not_utf8_fails_and_leaves_no_file(self):
        status, err = self.convert(b"good line\ncaf\xe9\n" + b"more\n" * 1000)
        self.assertNotEqual(status, 0)
        self.assertIn("iconv", err)
        self.assertEqual(os.listdir(self.dir), ["in.txt"])


if __name__ == "__main__":
    unittest.main()
