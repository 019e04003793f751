"""End-to-end tests: the real binary in tmux at 80x25, whole screens with colours."""

import os
import signal
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from pty_driver import process_state, wait_until  # noqa: E402
from tmux_driver import BINARY, Pane, PaneTestCase  # noqa: E402

BLOCK = "\u2588"
GREY_ON_BLACK = (7, 0)


def numbered(count, width=0):
    lines = []
    for i in range(1, count + 1):
        text = "line %d" % i
        lines.append(text + "." * max(0, width - len(text)))
    return ("\r\n".join(lines) + "\r\n").encode("ascii")


class ViewerTest(PaneTestCase):
    def assertRowColours(self, screen, row, first, last, colours):
        for c in range(first, last + 1):
            self.assertEqual(screen.colours(row, c), colours,
                             "row %d column %d\n%s" % (row, c, screen.dump()))

    def test_first_screen_with_options(self):
        self.write("readme.txt", numbered(350))
        p = self.pane("/F14", "/B1", "/TMy  Title", "/Oreadme.txt")
        p.wait_for_text(25, "line 24")
        s = p.settle()
        title = "MY  TITLE"
        column = 36  # (80 - 9) / 2 = 35.5, a half goes to the even neighbour
        want = "Line 1 of  350  Pos  1 " + BLOCK * (column - 24) + title
        want += BLOCK * (70 - column - len(title)) + "ESC - EXIT" + BLOCK
        self.assertEqual(s.row(1), want, s.dump())
        self.assertRowColours(s, 1, 1, 23, (0, 7))
        self.assertRowColours(s, 1, 24, column - 1, GREY_ON_BLACK)
        self.assertRowColours(s, 1, column, column + len(title) - 1, (1, 7))
        self.assertRowColours(s, 1, 70, 79, (0, 7))
        self.assertEqual(s.colours(1, 80), GREY_ON_BLACK)
        for r in range(2, 26):
            self.assertEqual(s.row(r), ("line %d" % (r - 1)).ljust(80), s.dump())
            self.assertRowColours(s, r, 1, 80, (14, 1))

    def test_first_screen_over_a_terminal_full_of_text(self):
        self.write("f.txt", numbered(30))
        p = self.pane("/Of.txt", prelude="seq 1 12; printf 'no newline';")
        p.wait_for_text(25, "line 24")
        s = p.settle()
        self.assertEqual(s.text(1, 1, 22), "Line 1 of  30  Pos  1 ", s.dump())
        for r in range(2, 26):
            self.assertEqual(s.row(r), ("line %d" % (r - 1)).ljust(80), s.dump())
        p.send("Down")
        s = p.wait_for_text(1, "Line 2 of")
        self.assertEqual(s.text(1, 1, 22), "Line 2 of  30  Pos  1 ", s.dump())
        self.assertEqual(s.text(2, 1, 7), "line 2 ")

    def test_keys_move_the_view(self):
        self.write("f.txt", numbered(100, width=120))
        p = self.pane("/Of.txt")
        p.wait_for_text(1, "ESC - EXIT")
        p.send("PageDown")
        s = p.wait_for_text(1, "Line 25 of")
        self.assertEqual(s.text(2, 1, 8), "line 25.")
        p.send("End")
        s = p.wait_for_text(1, "Pos  81")
        self.assertEqual(s.row(2), "." * 40 + " " * 40)
        p.send("Home", "Down", "Up", "Up", "Right")
        s = p.wait_for_text(1, "Pos  2 ")
        self.assertEqual(s.text(1, 1, 24), "Line 24 of  100  Pos  2 ")
        self.assertEqual(s.text(2, 1, 7), "ine 24.")
        p.send("PageUp", "PageUp", "Left")
        s = p.wait_for_text(1, "Line 1 of  100  Pos  1 ")
        self.assertEqual(s.text(25, 1, 8), "line 24.")

    def test_esc_leaves_a_blank_screen_and_exit_status_0(self):
        self.write("f.txt", numbered(30))
        p = self.pane("/F15", "/B4", "/Of.txt")
        p.wait_for_text(1, "ESC - EXIT")
        p.send("Escape")
        self.assertEqual(p.exit_status(), 0)
        s = p.capture()
        for r in range(1, 26):
            self.assertEqual(s.row(r), " " * 80, s.dump())
        self.assertRowColours(s, 1, 1, 80, GREY_ON_BLACK)
        self.assertRowColours(s, 25, 1, 80, GREY_ON_BLACK)
        self.assertEqual(s.cursor, (1, 1))

    def test_usage_page_stays_after_esc(self):
        p = self.pane("README.DOC")
        p.wait_for_text(1, "ESC - EXIT")
        s = p.settle()
        self.assertEqual(s.text(1, 1, 21), "Line 1 of  1  Pos  1 ")
        self.assertEqual(s.row(7).rstrip(),
                         "commands while browsing a file.  The tags for use are as follows:")
        self.assertEqual(s.row(13).rstrip(),
                         "/NS - Indicates NOT put put the Line and Pos text at the top")
        self.assertEqual(s.row(17).rstrip(), "PAGORIN /F15 /B1 /TMy Super Game Readme /Osuper.txt")
        before = s.dump()
        p.send("Down", "F1", "x")
        p.send("Escape")
        self.assertEqual(p.exit_status(), 0)
        after = p.capture()
        self.assertEqual(after.dump(), before)
        self.assertEqual(after.cursor, (24, 1))  # the start of the row below the page
        self.assertRowColours(after, 2, 1, 80, GREY_ON_BLACK)

    def test_escape_sequences_in_a_file_show_as_glyphs(self):
        hostile = b"\x1b]0;HACKED\x07\x1b[2J\x1b[31mRED\x1b[6n\r\nsecond\r\n"
        self.write("evil.txt", hostile)
        p = self.pane("/Oevil.txt")
        s = p.wait_for_text(1, "ESC - EXIT")
        # ESC shows as its glyph; the bell byte (7) rings and takes no cell.
        self.assertEqual(s.row(2).rstrip(), "\u2190]0;HACKED\u2190[2J\u2190[31mRED\u2190[6n")
        self.assertEqual(s.row(3).rstrip(), "second")
        self.assertRowColours(s, 2, 1, 80, GREY_ON_BLACK)
        title = p._tmux("display-message", "-p", "-t", "0", "#{pane_title}").stdout.strip()
        self.assertNotIn("HACKED", title)
        p.send("Escape")
        self.assertEqual(p.exit_status(), 0)

    def test_keypad_alt_chords_and_flow_control_keys(self):
        # Alt chords and the keypad's operators do nothing (they must not act as Esc),
        # Ctrl-S does not freeze the view, and the keypad's arrows move it.
        self.write("f.txt", numbered(100))
        p = self.pane("/Of.txt")
        p.wait_for_text(1, "ESC - EXIT")
        for key in ("M-a", "M-x", "M-Enter", "C-s", "KP5", "KP+", "KP*", "KPEnter", "Tab"):
            p.send(key)
        p.send("Down")
        s = p.wait_for_text(1, "Line 2 of")
        self.assertEqual(s.text(1, 1, 22), "Line 2 of  100  Pos  1", s.dump())
        p.send("KP3", "KP2", "KP8", "KP6")
        s = p.wait_for_text(1, "Line 26 of  100  Pos  2 ")
        self.assertEqual(s.text(2, 1, 7), "ine 26 ", s.dump())
        self.assertIsNone(p.exit_status(timeout=0.2))
        p.send("Escape")
        self.assertEqual(p.exit_status(), 0)

    def test_esc_typed_while_the_viewer_could_not_read_is_still_esc(self):
        # Keys that pile up while the viewer is held up arrive together: Esc then a
        # letter is then no Alt chord, and Esc ends the run.
        self.write("f.txt", numbered(100))
        p = self.pane("/Of.txt")
        p.wait_for_text(1, "ESC - EXIT")
        pid = p.pid()
        os.kill(pid, signal.SIGSTOP)
        self.assertTrue(wait_until(lambda: process_state(pid) == "T"))
        p.send("Escape", "q")
        os.kill(pid, signal.SIGCONT)
        self.assertEqual(p.exit_status(), 0)

    def test_glyphs_in_a_locale_of_ascii(self):
        # C and POSIX name ASCII, and so does a name the system lacks (the C library
        # takes it as C): lines come from the terminal's line-drawing set, the full block
        # is a blank in swapped colours, and other glyphs are their ASCII stand-ins.
        self.write("g.txt", b"a\xb3\xc4\xda\xdb\x01\r\n")
        for env in ({"LC_ALL": "C"}, {"LC_ALL": "POSIX"}, {"LC_ALL": "xx_YY.UTF-8"}):
            p = self.pane("/Og.txt", env=env)
            s = p.wait_for_text(1, "ESC - EXIT")
            self.assertEqual(s.row(1)[22:34], " " * 12, (env, s.dump()))
            self.assertEqual([s.cell(1, c).shown_background() for c in range(23, 35)], [7] * 12,
                             (env, s.dump()))
            self.assertEqual(s.row(2).rstrip(), "a\u2502\u2500\u250c @", (env, s.dump()))
            self.assertEqual(s.cell(2, 5).shown_background(), 7, (env, s.dump()))
            p.send("Escape")
            self.assertEqual(p.exit_status(), 0)

    def test_f1_box_then_down(self):
        self.write("f.txt", numbered(100))
        p = self.pane("/Of.txt")
        p.wait_for_text(1, "ESC - EXIT")
        p.send("F1")
        s = p.wait_for_text(8, "OLM READER 1.1")
        self.assertEqual(s.text(7, 8, 75), "\u250c" + "\u2500" * 66 + "\u2510")
        self.assertEqual(s.text(14, 8, 75),
                         "\u2502    Controls: Cursor Up/Down -- Move 1 line Up/Down               \u2502")
        self.assertEqual(s.text(19, 8, 75), "\u2514" + "\u2500" * 66 + "\u2518")
        self.assertRowColours(s, 12, 8, 75, (0, 7))
        self.assertEqual(s.text(12, 1, 7), "line 11")
        p.send("Down")
        s = p.wait_for_text(1, "Line 2 of")
        self.assertEqual(s.row(8), "line 8".ljust(80))
        self.assertRowColours(s, 8, 1, 80, GREY_ON_BLACK)

    def test_missing_file_report_then_blank_screen_and_status_53(self):
        p = self.pane("/F14", "/Onofile.txt")
        s = p.wait_for_text(2, "OLM VIEWER")
        self.assertEqual(s.text(2, 27, 53), "... ---  OLM VIEWER --- ...")
        self.assertRowColours(s, 2, 27, 53, (14, 1))
        self.assertEqual(s.text(7, 32, 49), "ERROR NUMBER:  53 ")
        self.assertRowColours(s, 7, 32, 49, (4, 0))
        self.assertEqual(s.text(12, 31, 50), "\u2502  File not found  \u2502")
        self.assertRowColours(s, 12, 31, 50, (0, 7))
        self.assertEqual(s.text(20, 8, 75),
                         "Please write down where the error occured, how it manifested itself,")
        self.assertRowColours(s, 20, 8, 75, (15, 1))
        for r in (1, 3, 9, 15, 25):
            self.assertEqual(s.row(r), " " * 80)
            self.assertRowColours(s, r, 1, 80, (1, 1))
        self.assertIsNone(p.exit_status(timeout=0.3))
        p.send("x")
        self.assertEqual(p.exit_status(), 53)
        s = p.capture()
        self.assertEqual(s.row(2), " " * 80)
        self.assertRowColours(s, 25, 1, 80, GREY_ON_BLACK)
        self.assertEqual(s.cursor, (1, 1))

    def test_ctrl_z_stops_with_the_terminal_restored_and_fg_redraws(self):
        # Job control needs an interactive shell in the pane; the viewer is typed at it.
        self.write("f.txt", numbered(100))
        p = Pane(cwd=self.dir, env={"PS1": "$ "},
                 command=["bash", "--norc", "--noprofile", "-i"])
        self.addCleanup(p.close)

        def tmux(*args):
            return p._tmux(*args, check=False).stdout

        def screen_text():
            return tmux("capture-pane", "-p", "-t", "0").split("\n")

        tmux("send-keys", "-t", "0", "-l", "%s /Of.txt\r" % BINARY)
        self.assertTrue(wait_until(lambda: "ESC - EXIT" in screen_text()[0]), screen_text())

        tmux("send-keys", "-t", "0", "C-z")
        self.assertTrue(wait_until(lambda: any("Stopped" in r for r in screen_text())),
                        screen_text())
        tmux("send-keys", "-t", "0", "-l", "stty -a | tr ' ' '\\n' | grep -x -- '-*icanon'\r")
        self.assertTrue(wait_until(lambda: "icanon" in [r.strip() for r in screen_text()]),
                        screen_text())
        self.assertEqual(tmux("display-message", "-p", "-t", "0", "#{cursor_flag}").strip(), "1")

        tmux("send-keys", "-t", "0", "-l", "fg\r")
        self.assertTrue(wait_until(lambda: screen_text()[1] == "line 1"),
                        screen_text())
        tmux("send-keys", "-t", "0", "Down")
        self.assertTrue(wait_until(lambda: screen_text()[0].startswith("Line 2 of  100")),
                        screen_text())
        tmux("send-keys", "-t", "0", "Escape")
        # Blank but for the shell's prompt: nothing of the screen before the stop.
        self.assertTrue(wait_until(lambda: screen_text()[0].strip() == "$"), screen_text())
        self.assertEqual([r.strip() for r in screen_text()[1:25]], [""] * 24, screen_text())

    def test_no_terminal_gives_one_line_and_status_1(self):
        for env in ({}, {"TERM": "no-such-terminal"}):
            run_env = dict(os.environ, **env)
            result = subprocess.run([BINARY, "/Ofile.txt"], stdin=subprocess.DEVNULL,
                                    stdout=subprocess.PIPE, stderr=subprocess.PIPE, env=run_env)
            self.assertEqual(result.returncode, 1)
            self.assertEqual(result.stdout, b"")
            self.assertEqual(result.stderr.count(b"\n"), 1)
            self.assertTrue(result.stderr.startswith(b"pagorin: "))
            self.assertNotIn(b"\x1b", result.stderr)


if __name__ == "__main__":
    unittest.main()
