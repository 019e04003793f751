#include "terminal/frame_renderer.h"

#include <gtest/gtest.h>

#include <string>

namespace pagorin {
namespace {

// Terminals as their descriptions would fill the caps, by hand.
TerminalCaps xterm_like() {
  TerminalCaps caps;
  caps.cursor_address = {"\x1b[", ";", "H", 1, 1, false, {}};
  caps.carriage_return = "\r";
  caps.cursor_down = "\n";
  caps.cursor_left = "\b";
  caps.cursor_right_by = {"\x1b[", "C"};
  caps.cursor_invisible = "\x1b[?25l";
  caps.cursor_normal = "\x1b[?12l\x1b[?25h";
  caps.clear_screen = "\x1b[H\x1b[2J";
  caps.scroll_region_text_rows = "\x1b[2;25r";
  caps.scroll_region_all = "\x1b[r";
  caps.scroll_forward = "\n";
  caps.scroll_reverse = "\x1bM";
  caps.delete_line = "\x1b[M";
  caps.insert_line = "\x1b[L";
  caps.auto_margins = true;
  caps.eat_newline_glitch = true;
  caps.autowrap_off = "\x1b[?7l";
  caps.autowrap_on = "\x1b[?7h";
  caps.insert_character = "\x1b[1@";
  caps.delete_character = "\x1b[P";
  caps.depth = ColourDepth::kSixteen;
  caps.attributes_off = "\x1b(B\x1b[m";
  caps.bold = "\x1b[1m";
  caps.blink = "\x1b[5m";
  caps.reverse = "\x1b[7m";
  for (int t = 0; t < 16; ++t) {
    caps.foreground[t] = "\x1b[" + std::to_string(t < 8 ? 30 + t : 82 + t) + "m";
    caps.background[t] = "\x1b[" + std::to_string(t < 8 ? 40 + t : 92 + t) + "m";
  }
  caps.joinable_sgr = true;
  caps.enter_alt_charset = "\x1b(0";
  caps.exit_alt_charset = "\x1b(B";
  for (char c : std::string("jklmnqtuvwx")) caps.alt_charset[static_cast<unsigned char>(c)] = c;
  caps.cup_starts_with_csi = true;
  caps.keypad_on = "\x1b[?1h\x1b=";
  caps.keypad_off = "\x1b[?1l\x1b>";
  caps.terminal_reset = terminal_reset_of(caps);
  return caps;
}

// No scroll region, lines deleted and inserted instead; automatic margins without the
// pending wrap, no rmam, an insert; the cursor cannot hide; attributes one string each.
TerminalCaps ansi_like() {
  TerminalCaps caps = xterm_like();
  caps.scroll_region_text_rows.clear();
  caps.scroll_region_all.clear();
  caps.scroll_forward.clear();
  caps.scroll_reverse.clear();
  caps.eat_newline_glitch = false;
  caps.autowrap_off.clear();
  caps.autowrap_on.clear();
  caps.insert_character = "\x1b[@";
  caps.cursor_invisible.clear();
  caps.cursor_normal.clear();
  caps.attributes_off = "\x1b[0;10m";
  caps.joinable_sgr = false;
  caps.terminal_reset = terminal_reset_of(caps);
  return caps;
}

// Nothing to scroll with, nothing for the last cell, no relative moves but CR and LF.
TerminalCaps minimal() {
  TerminalCaps caps = ansi_like();
  caps.delete_line.clear();
  caps.insert_line.clear();
  caps.insert_character.clear();
  caps.cursor_left.clear();
  caps.cursor_right_by = {};
  caps.terminal_reset = terminal_reset_of(caps);
  return caps;
}

Frame blank(int cursor_row = 1, int cursor_column = 1) {
  Frame f;
  f.cursor_row = cursor_row;
  f.cursor_column = cursor_column;
  return f;
}

void put(Frame& f, int row, int column, std::string_view text, uint8_t fg = 7, uint8_t bg = 0) {
  for (char c : text) {
    f.cells[row - 1][column - 1] = Cell{static_cast<uint8_t>(c), fg, bg};
    ++column;
  }
}

// A screen of text rows, each of ten letters of its own ('A' for row 1 and on).
Frame lettered() {
  Frame f = blank(25, 81);
  for (int r = 1; r <= kScreenRows; ++r)
    put(f, r, 1, std::string(10, static_cast<char>('A' + r - 1)));
  return f;
}

// The frame after Down: text rows moved up one, a new row 25.
Frame moved_up(const Frame& a, std::string_view new_row) {
  Frame b = a;
  for (int r = 2; r < kScreenRows; ++r) b.cells[r - 1] = a.cells[r];
  b.cells[kScreenRows - 1] = CellRow{};
  put(b, kScreenRows, 1, new_row);
  return b;
}

std::string render(const Frame* shown, const Frame& next, const TerminalCaps& caps) {
  std::string out;
  render_frame(shown, next, caps, out);
  return out;
}

std::string spaces(int n) { return std::string(static_cast<std::size_t>(n), ' '); }

TEST(FrameRenderer, TheFirstFrameClearsAndWritesEveryCell) {
  // The region of the text rows is set, then every row goes out in full, each in its
  // colours: row ends are written, never erased. A row that ends in column 80 leaves the
  // wrap pending, so CR LF starts the next one; the last cell goes out with autowrap off.
  std::string want = "\x1b[2;25r\x1b(B\x1b[m\x1b[H\x1b[2J\x1b[0;37;40m";
  for (int r = 1; r < kScreenRows; ++r) want += spaces(80) + "\r\n";
  want += spaces(79) + "\x1b[?7l \x1b[?7h" + "\x1b[1;1H";
  EXPECT_EQ(render(nullptr, blank(), xterm_like()), want);
}

TEST(FrameRenderer, OnlyWhatChangedIsSent) {
  const TerminalCaps caps = xterm_like();
  const Frame a = blank();
  Frame b = a;
  put(b, 5, 10, "X", 14, 1);
  struct Case {
    const char* name;
    Frame shown, next;
    std::string want;
  };
  Frame two_apart = a;  // two changes five cells apart: moved over, not written
  put(two_apart, 3, 1, "ab");
  put(two_apart, 3, 8, "cd");
  Frame close = a;  // two changes four cells apart: the cells between are written again
  put(close, 3, 1, "ab");
  put(close, 3, 7, "cd");
  Frame moved_cursor = a;
  moved_cursor.cursor_row = 10;
  moved_cursor.cursor_column = 5;
  Frame right_shift = a;  // Right: a row's text one column to the left
  put(right_shift, 2, 1, "abc");
  Frame after_right = a;
  put(after_right, 2, 1, "bc");
  std::string digits;
  for (int i = 0; i < 8; ++i) digits += "0123456789";
  Frame full = a, full_left = a, full_right = a;
  put(full, 2, 1, digits);
  put(full_left, 2, 1, digits.substr(1) + "x");
  put(full_right, 2, 1, "y" + digits.substr(0, 79));
  Frame edge_then_next = a;  // a run that ends next to the right edge, then the next row
  put(edge_then_next, 3, 77, "abc");
  put(edge_then_next, 4, 3, "d");
  const Case cases[] = {
      {"nothing changed", a, a, ""},
      {"one cell, in its colours", a, b, "\x1b[5;10H\x1b[0;93;44mX\x1b[1;1H"},
      {"a cell back to its old colours", b, a, "\x1b[5;10H\x1b[0;37;40m \x1b[1;1H"},
      {"two runs with a gap", a, two_apart, "\n\n\x1b[0;37;40mab\x1b[5Ccd\x1b[1;1H"},
      {"a short gap rewritten", a, close, "\n\n\x1b[0;37;40mab    cd\x1b[1;1H"},
      {"the cursor alone", a, moved_cursor, "\x1b[10;5H"},
      {"a row one column to the left", right_shift, after_right, "\n\x1b[0;37;40mbc \x1b[1;1H"},
      // A full row moved by a column: the terminal moves its cells, the one that comes
      // in is written.
      {"Right: a full row moved left", full, full_left, "\n\x1b[P\x1b[79C\x1b[0;37;40mx\x1b[1;1H"},
      {"Left: a full row moved right", full, full_right, "\n\x1b[1@\x1b[0;37;40my\x1b[1;1H"},
      // The search for the run's end stops at the row's edge, although the next row's
      // change is only a few cells further on.
      {"a run ending in column 79", a, edge_then_next,
       "\x1b[3;77H\x1b[0;37;40mabc\x1b[4;3Hd\x1b[1;1H"},
  };
  for (const Case& c : cases) EXPECT_EQ(render(&c.shown, c.next, caps), c.want) << c.name;
}

TEST(FrameRenderer, TextRowsThatMovedByALineAreScrolled) {
  const Frame a = lettered();
  const Frame down = moved_up(a, "new");
  Frame up = a;  // Up: text rows moved down one, a new row 2
  for (int r = kScreenRows; r > 2; --r) up.cells[r - 1] = a.cells[r - 2];
  up.cells[1] = CellRow{};
  put(up, 2, 1, "top");
  const std::string row25_xterm = "\x1b[0;37;40mnew" + spaces(76) + "\x1b[?7l \x1b[?7h";
  // ansi: the last cell goes into column 79 and an insert pushes it to column 80.
  const std::string row25_ansi = "\x1b[0;10m\x1b[37m\x1b[40mnew" + spaces(75) + " \b\x1b[@ ";
  struct Case {
    const char* name;
    TerminalCaps caps;
    const Frame& next;
    std::string want;
  };
  std::string redrawn = "\x1b[2;1H\x1b[0;10m\x1b[37m\x1b[40m";
  for (int r = 2; r < kScreenRows; ++r) {
    if (r > 2) redrawn += "\r\n";
    redrawn += std::string(10, static_cast<char>('A' + r));  // row r now shows row r + 1
  }
  redrawn += "\r\nnew       \x1b[25;80H";
  const Case cases[] = {
      // The region holds rows 2 to 25: a line feed at its bottom scrolls them alone.
      {"Down by region and ind", xterm_like(), down, "\r\n" + row25_xterm},
      {"Up by region and ri", xterm_like(), up,
       "\x1b[2;1H\x1bM\x1b[0;37;40mtop" + spaces(77) + "\x1b[25;80H"},
      {"Down by dl1 at row 2", ansi_like(), down, "\x1b[2;1H\x1b[M\x1b[25;1H" + row25_ansi},
      {"Up by il1 at row 2", ansi_like(), up,
       "\x1b[2;1H\x1b[L\x1b[2;1H\x1b[0;10m\x1b[37m\x1b[40mtop" + spaces(77) + "\x1b[25;80H"},
      {"Down redrawn without either", minimal(), down, redrawn},
  };
  for (const Case& c : cases) EXPECT_EQ(render(&a, c.next, c.caps), c.want) << c.name;
}

TEST(FrameRenderer, ALastCellLeftAloneIsWrittenOnceItScrollsUp) {
  // Without a way to write the bottom right cell the terminal never showed it: moved up
  // into row 24 by a Down, it is written there.
  TerminalCaps caps = ansi_like();
  caps.insert_character.clear();
  Frame a = lettered();
  put(a, 25, 80, "Q");
  const Frame b = moved_up(a, "new");
  EXPECT_EQ(render(&a, b, caps),
            "\x1b[2;1H\x1b[M\x1b[24;80H\x1b[0;10m\x1b[37m\x1b[40mQ\x1b[25;1Hnew" + spaces(76));
}

TEST(FrameRenderer, TheBottomRightCellNeverScrollsTheScreen) {
  Frame b = blank(25, 81);
  put(b, 25, 80, "Z");
  const Frame a = blank(25, 81);
  TerminalCaps insert_mode = ansi_like();
  insert_mode.insert_character.clear();
  insert_mode.insert_mode_on = "\x1b[4h";
  insert_mode.insert_mode_off = "\x1b[4l";
  TerminalCaps no_margins = minimal();
  no_margins.auto_margins = false;
  struct Case {
    const char* name;
    TerminalCaps caps;
    std::string want;
  };
  // The cursor rests bottom right already: from there a backspace reaches column 79.
  const Case cases[] = {
      {"autowrap off around it", xterm_like(), "\x1b[?7l\x1b[0;37;40mZ\x1b[?7h"},
      {"written in column 79 and pushed right by ich1", ansi_like(),
       "\b\x1b[0;10m\x1b[37m\x1b[40mZ\b\x1b[@ "},
      {"the same by insert mode", insert_mode, "\b\x1b[0;10m\x1b[37m\x1b[40mZ\b\x1b[4h \x1b[4l"},
      {"a terminal without automatic margins", no_margins, "\x1b[0;10m\x1b[37m\x1b[40mZ"},
      {"left alone when there is no way", minimal(), ""},
  };
  for (const Case& c : cases) EXPECT_EQ(render(&a, b, c.caps), c.want) << c.name;
}

TEST(FrameRenderer, GlyphsAndColoursForEachKindOfTerminal) {
  const Frame a = blank();
  TerminalCaps line_drawing = xterm_like();
  line_drawing.utf8 = false;
  line_drawing.glyphs = make_glyph_set(ascii_bytes(), &line_drawing.alt_charset, false);
  TerminalCaps eight = xterm_like();
  eight.depth = ColourDepth::kEightBold;
  for (int t = 0; t < 8; ++t) eight.foreground[t] = "\x1b[3" + std::to_string(t) + "m";
  TerminalCaps mono = xterm_like();
  mono.depth = ColourDepth::kMonochrome;
  TerminalCaps no_blink = xterm_like();  // kitty, VTE: no blink string
  no_blink.blink.clear();

  Frame box = a;  // two horizontal lines, a corner, a letter, a shade without a shape
  put(box, 5, 1,
      "\xC4\xC4\xBF"
      "A\xB1");
  Frame glyphs = a;  // what a file may hold: control bytes and 127 are glyphs too
  put(glyphs, 5, 1, "\x1b[2J\x07\x7f\xE9");
  Frame yellow = a;
  put(yellow, 5, 1, "Y", 14, 1);
  put(yellow, 5, 2, "b", 31, 4);
  Frame blinking = a;
  put(blinking, 5, 1, "A", 7, 0);
  put(blinking, 5, 2, "B", 23, 0);
  put(blinking, 5, 3, "C", 7, 0);
  Frame reversed = a;
  put(reversed, 5, 1, "r", 7, 1);
  put(reversed, 5, 2, "n", 7, 0);
  struct Case {
    const char* name;
    TerminalCaps caps;
    const Frame& next;
    std::string want;
  };
  const Case cases[] = {
      {"UTF-8 glyphs, control bytes shown as theirs", xterm_like(), glyphs,
       "\n\n\n\n\x1b[0;37;40m\xE2\x86\x90[2J\xE2\x80\xA2\xE2\x8C\x82\xCE\x98\x1b[1;1H"},
      {"line drawing from the alternate set, ASCII stand-ins for the rest", line_drawing, box,
       "\n\n\n\n\x1b[0;37;40m\x1b(0qqk\x1b(BA#\x1b[1;1H"},
      {"8 colours: a bright foreground is bold", eight, yellow,
       "\n\n\n\n\x1b[0;1;33;44mY\x1b[5;37;41mb\x1b[1;1H"},
      {"16 colours: bright, and blink for 16 up", xterm_like(), yellow,
       "\n\n\n\n\x1b[0;93;44mY\x1b[5;97;41mb\x1b[1;1H"},
      // A bare ESC [ m would put the terminal's default colours on B and C.
      {"no blink string: the colours alone", no_blink, blinking,
       "\n\n\n\n\x1b[0;37;40mABC\x1b[1;1H"},
      {"no colours: another background is reversed", mono, reversed,
       "\n\n\n\n\x1b[0;7mr\x1b[0mn\x1b[1;1H"},
  };
  for (const Case& c : cases) EXPECT_EQ(render(&a, c.next, c.caps), c.want) << c.name;
}

// A maximised terminal is larger than the console, which stands at its top left: the
// moves that shift whole rows of the terminal are mended where they reach outside it.
TEST(FrameRenderer, OnALargerTerminalNoMoveChangesACellOutsideTheConsole) {
  std::string digits;
  for (int i = 0; i < 8; ++i) digits += "0123456789";
  Frame full = blank(), full_left = blank(), full_right = blank();
  put(full, 2, 1, digits, 7, 1);
  put(full_left, 2, 1, digits.substr(1) + "x", 7, 1);
  put(full_right, 2, 1, "y" + digits.substr(0, 79), 7, 1);
  const Frame a = lettered();
  const Frame down = moved_up(a, "new");
  Frame up = a;
  for (int r = kScreenRows; r > 2; --r) up.cells[r - 1] = a.cells[r - 2];
  up.cells[1] = CellRow{};
  put(up, 2, 1, "top");
  struct Case {
    const char* name;
    TerminalCaps caps;
    ScreenSize size;
    const Frame &shown, &next;
    std::string want;
  };
  const ScreenSize wide{100, 30}, tall{80, 30};
  const Case cases[] = {
      // The cell that Right pulls in at column 100 is pushed out again by an insert at
      // column 81, with the pen reset.
      {"Right, wider", xterm_like(), wide, full, full_left,
       "\n\x1b[P\x1b[79C\x1b[0;37;44mx\x1b(B\x1b[m\x1b[1@\x1b[1;1H"},
      // The cell that Left pushes into column 81 is deleted there.
      {"Left, wider", xterm_like(), wide, full, full_right,
       "\n\x1b[1@\x1b[0;37;44my\x1b(B\x1b[m\x1b[79C\x1b[P\x1b[1;1H"},
      {"Right, as wide as the console", xterm_like(), tall, full, full_left,
       "\n\x1b[P\x1b[79C\x1b[0;37;44mx\x1b[1;1H"},
      // A scroll brings in a line across the whole terminal: in default colours.
      {"Down by region, wider", xterm_like(), wide, a, down,
       "\r\x1b(B\x1b[m\n\x1b[0;37;40mnew" + spaces(77) + "\b"},
      // Without a region, Up inserts a line at row 2, which pushes row 25 into row 26:
      // it is deleted there. After a line is inserted the cursor's column is not known.
      {"Up by lines, taller", ansi_like(), tall, a, up,
       "\x1b[2;1H\x1b[0;10m\x1b[L\x1b[2;1H\x1b[0;10m\x1b[37m\x1b[40mtop" + spaces(77) +
           "\x1b[0;10m\x1b[26;1H\x1b[M\x1b[25;80H"},
      {"Down by lines, taller", ansi_like(), tall, a, down,
       "\x1b[2;1H\x1b[0;10m\x1b[M\x1b[25;1H\x1b[0;10m\x1b[37m\x1b[40mnew" + spaces(77) +
           "\x1b[25;80H"},
  };
  for (const Case& c : cases) {
    std::string out;
    render_frame(&c.shown, c.next, c.caps, out, c.size);
    EXPECT_EQ(out, c.want) << c.name;
  }
}

// Where the locale is not UTF-8 the full block, the bar's own cell, goes out as a blank
// in swapped colours: the block's colour, a bright one too, as the background.
TEST(FrameRenderer, TheFullBlockIsABlankInSwappedColours) {
  TerminalCaps colour = xterm_like();
  colour.utf8 = false;
  colour.glyphs = make_glyph_set(ascii_bytes(), &colour.alt_charset, true);
  TerminalCaps mono = colour;
  mono.depth = ColourDepth::kMonochrome;
  const Frame a = blank();
  Frame bar = a;
  put(bar, 1, 1, "\xdb\xdb", 15, 1);
  put(bar, 1, 3, "A", 15, 1);
  put(bar, 1, 4, "\xdb", 0, 7);
  EXPECT_EQ(render(&a, bar, colour), "\x1b[0;34;107m  \x1b[97;44mA\x1b[37;40m \r");
  // Monochrome shows a cell on a background other than black reversed: the block is
  // then dark, as a blank that is not reversed.
  EXPECT_EQ(render(&a, bar, mono), "\x1b[0m  \x1b[7mA\x1b[0m \r");
}

TEST(FrameRenderer, TheCursorRestsAtTheConsolesCursorOrParkedBottomRight) {
  const Frame a = blank(1, 1);
  const Frame pending = blank(25, 81);  // past column 80: shown in column 80
  const Frame middle = blank(12, 40);
  EXPECT_EQ(render(&a, pending, xterm_like()), "\x1b[25;80H");
  EXPECT_EQ(render(&a, middle, xterm_like()), "\x1b[12;40H");
  // A cursor that cannot hide stays bottom right whatever the console's cursor.
  EXPECT_EQ(render(&a, middle, ansi_like()), "");
  EXPECT_EQ(render(nullptr, middle, ansi_like()).substr(0, 7), "\x1b[0;10m");
  EXPECT_TRUE(render(nullptr, middle, ansi_like()).ends_with("\b\x1b[@ "));
}

TEST(FrameRenderer, OpeningUndoesWhatAnEarlierProgramLeftAndClosingClearsNothing) {
  // Screen-wide reverse, origin mode, newline mode, the shifted set, attributes, the alternate set,
  // insert mode, autowrap, the scroll region; the keypad's mode and the hidden cursor;
  // then a clear. No alternate screen.
  // ASCII goes into G0 once, with sgr0 here.
  EXPECT_EQ(opening_sequence(xterm_like()),
            "\x1b[?5l\x1b[?6l\x1b[20l\x0f\x1b(B\x1b[m\x1b[4l\x1b[?7h\x1b[r\x1b[?1h\x1b="
            "\x1b[?25l\x1b[H\x1b[2J");
  // Where the description names no scroll region, a terminal that speaks ECMA-48 has its
  // region put back all the same.
  EXPECT_NE(opening_sequence(ansi_like()).find("\x1b[r"), std::string::npos);
  const std::string restore = "\x1b(B\x1b[m\x1b(B\x1b[r\x1b[?1l\x1b>\x1b[?12l\x1b[?25h";
  EXPECT_EQ(closing_sequence(xterm_like(), nullptr), restore);
  // The cursor goes to the start of the row below the console's cursor.
  const Frame at_row_1 = blank(1, 1), after_text = blank(7, 12), at_the_end = blank(25, 81);
  EXPECT_EQ(closing_sequence(xterm_like(), &at_row_1), restore + "\x1b[1;1H");
  EXPECT_EQ(closing_sequence(xterm_like(), &after_text), restore + "\x1b[8;1H");
  EXPECT_EQ(closing_sequence(xterm_like(), &at_the_end), restore + "\x1b[25;1H\r\n");
  // Below a notice of 3 rows.
  EXPECT_EQ(closing_sequence(xterm_like(), nullptr, 3), restore + "\x1b[3;1H\r\n");
  for (const std::string& s :
       {closing_sequence(xterm_like(), &at_the_end), opening_sequence(xterm_like())}) {
    EXPECT_EQ(s.find("\x1b[?1049"), std::string::npos);
    EXPECT_EQ(s.find("\x1b[?47"), std::string::npos);
  }
}

TEST(FrameRenderer, TheNoticeIsPlainTextFromTheTopLeft) {
  EXPECT_EQ(render_notice({"Too small", "a\x1b[2Jb"}, xterm_like()),
            "\x1b[r\x1b(B\x1b[m\x1b(B\x1b[H\x1b[2J\x1b[1;1HToo small\x1b[2;1Ha?[2Jb");
}

}  // namespace
}  // namespace pagorin
