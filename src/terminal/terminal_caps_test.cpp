#include "terminal/terminal_caps.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>

namespace pagorin {
namespace {

TerminalCaps read(const char* term, bool utf8 = true) {
  std::string failure;
  std::optional<TerminalCaps> caps = read_terminal_caps(term, STDOUT_FILENO, utf8, failure);
  EXPECT_TRUE(caps.has_value()) << term << ": " << failure;
  return caps.value_or(TerminalCaps{});
}

// What tput sends for a capability of the description of `term` (its arguments in
// `args`): the oracle for the strings that the caps expand from the same description.
// Null when tput does not know the description.
std::optional<std::string> tput(const std::string& term, const std::string& args) {
  const std::string command = "tput -T '" + term + "' " + args + " 2>/dev/null";
  FILE* out = ::popen(command.c_str(), "r");
  if (out == nullptr) return std::nullopt;
  std::string bytes;
  char buffer[256];
  for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, out)) > 0;) {
    bytes.append(buffer, got);
  }
  const int status = ::pclose(out);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
  return bytes;
}

// Whether this machine has the description (ncurses-term holds the older terminals').
bool described(const std::string& term) { return tput(term, "longname").has_value(); }

std::string address(const TerminalCaps& caps, int row, int column) {
  std::string out;
  caps.cursor_address.append(out, row, column);
  EXPECT_EQ(out.size(), caps.cursor_address.length(row, column));
  return out;
}

TEST(TerminalCaps, CommonDescriptions) {
  // What each description gives the renderer: colours, the ways to scroll the text rows
  // and to write the last cell, whether the cursor hides, and the cursor address read as
  // text around two numbers (vt100's padding taken out).
  struct Case {
    const char* term;
    ColourDepth depth;
    const char* yellow;  // the foreground of PC colour 14 (terminal colour 11)
    bool region, lines, rmam, xenl, hides, joinable;
  };
  const Case cases[] = {
      {"xterm-256color", ColourDepth::kSixteen, "\x1b[93m", true, true, true, true, true, true},
      // 8 colours with the standard strings: bright colours by SGR 90-97.
      {"xterm", ColourDepth::kSixteen, "\x1b[93m", true, true, true, true, true, true},
      {"linux", ColourDepth::kSixteen, "\x1b[93m", true, true, true, true, true, true},
      {"ansi", ColourDepth::kSixteen, "\x1b[93m", false, true, false, false, false, false},
      {"vt100", ColourDepth::kMonochrome, "", true, false, true, true, false, true},
      {"screen", ColourDepth::kSixteen, "\x1b[93m", true, true, false, true, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.term);
    const TerminalCaps caps = read(c.term);
    EXPECT_EQ(caps.depth, c.depth);
    EXPECT_EQ(caps.foreground[11], c.yellow);
    EXPECT_EQ(!caps.scroll_region_text_rows.empty() && !caps.scroll_forward.empty(), c.region);
    EXPECT_EQ(!caps.delete_line.empty() && !caps.insert_line.empty(), c.lines);
    EXPECT_EQ(!caps.autowrap_off.empty(), c.rmam);
    EXPECT_EQ(caps.eat_newline_glitch, c.xenl);
    EXPECT_EQ(!caps.cursor_invisible.empty(), c.hides);
    EXPECT_EQ(caps.joinable_sgr, c.joinable);
    EXPECT_TRUE(caps.cursor_address.table.empty());
    EXPECT_EQ(address(caps, 0, 0), "\x1b[1;1H");
    EXPECT_EQ(address(caps, 24, 79), "\x1b[25;80H");
    EXPECT_TRUE(caps.ecma48);
    EXPECT_FALSE(caps.key_strings.empty());
    if (c.region) {
      EXPECT_EQ(caps.scroll_region_text_rows, "\x1b[2;25r");
      EXPECT_EQ(caps.scroll_region_all, "\x1b[r");
    }
  }
}

TEST(TerminalCaps, BlinkForWidenedDescriptionsThatNameNone) {
  EXPECT_EQ(read("xterm-color").blink, "\x1b[5m");
  EXPECT_EQ(read("xterm-color").foreground[9], "\x1b[91m");
  EXPECT_EQ(read("xterm-color").background[4], "\x1b[44m");
}

TEST(TerminalCaps, DirectColourGetsThePcPalette) {
  // xterm-direct names a colour by its RGB value; values below 8 are its palette's.
  const TerminalCaps caps = read("xterm-direct");
  EXPECT_EQ(caps.depth, ColourDepth::kSixteen);
  EXPECT_EQ(caps.foreground[11], "\x1b[38:2::255:255:85m");  // yellow, PC colour 14
  EXPECT_EQ(caps.background[4], "\x1b[48:2::0:0:170m");      // blue, PC colour 1
  EXPECT_EQ(caps.foreground[3], "\x1b[38:2::170:85:0m");     // brown, PC colour 6
  // Black is RGB too, not the palette's colour 0 (the theme's black).
  EXPECT_EQ(caps.foreground[0], "\x1b[38:2::0:0:0m");
  EXPECT_EQ(caps.background[0], "\x1b[48:2::0:0:0m");
  EXPECT_FALSE(caps.joinable_sgr);
  const TerminalCaps semicolons = read("alacritty-direct");
  EXPECT_EQ(semicolons.foreground[0], "\x1b[38;2;0;0;0m");
  EXPECT_EQ(semicolons.background[1], "\x1b[48;2;170;0;0m");
}

TEST(TerminalCaps, APercentSpeltTwiceInAStringWithoutParametersIsOne) {
  // tvi950's rmacs is \E%%: sent as it is, the terminal would show a '%'.
  EXPECT_EQ(read("tvi950").exit_alt_charset, "\x1b%");
  EXPECT_EQ(read("tvi950").enter_alt_charset, "\x1b$");
}

TEST(TerminalCaps, StandoutWhereThereIsNoReverse) {
  // Monochrome descriptions with standout and no rev still show reversed cells.
  EXPECT_EQ(read("vt100-nav").reverse, "\x1b[7m");
  EXPECT_EQ(read("h19").reverse, "\x1bp");
  EXPECT_EQ(read("xterm").reverse, "\x1b[7m");  // rev itself where there is one
}

TEST(TerminalCaps, GlyphsInTheLocalesCharacterSet) {
  // The tests run in the C locale: ASCII. The full block is a blank in swapped colours,
  // lines come from the terminal's own set, the rest are ASCII stand-ins.
  const TerminalCaps caps = read("xterm-256color", false);
  EXPECT_EQ(caps.glyphs.way[219], GlyphWay::kSwappedBlank);
  EXPECT_EQ(caps.glyphs.way[196], GlyphWay::kLineDrawing);
  EXPECT_EQ(caps.glyphs.byte[196], 'q');
  EXPECT_EQ(caps.glyphs.way[130], GlyphWay::kText);
  EXPECT_EQ(caps.glyphs.byte[130], 'e');  // é
  for (int b = 0; b < 256; ++b) {
    EXPECT_LT(static_cast<unsigned char>(caps.glyphs.byte[b]), 0x80) << b;
    EXPECT_GE(static_cast<unsigned char>(caps.glyphs.byte[b]), 0x20) << b;
  }
}

TEST(TerminalCaps, LineDrawingWhereTheLocaleIsNotUtf8) {
  const TerminalCaps caps = read("vt100", false);
  EXPECT_FALSE(caps.utf8);
  EXPECT_EQ(caps.enter_alt_charset, "\x0e");
  EXPECT_EQ(caps.enable_alt_charset, "\x1b(B\x1b)0");
  EXPECT_EQ(caps.alt_charset['q'], 'q');
  EXPECT_EQ(caps.alt_charset['x'], 'x');
  // ansi's set is the PC's own bytes; one that a terminal would act on is never used.
  const TerminalCaps ansi = read("ansi", false);
  EXPECT_EQ(ansi.alt_charset['q'], '\xc4');
  EXPECT_EQ(ansi.alt_charset['+'], 0);  // \020 in its acsc
  EXPECT_EQ(ansi.alt_charset['}'], 0);  // \234, ST to a terminal that reads 8-bit controls
}

TEST(TerminalCaps, OneMessagePerCause) {
  struct Case {
    std::string term;
    const char* message;
  };
  const Case cases[] = {
      {"no-such-terminal", "is not known"},
      {std::string(600, 'x'), "is not known"},
      {"dumb", "cannot place the cursor"},
  };
  for (const Case& c : cases) {
    std::string failure;
    EXPECT_FALSE(read_terminal_caps(c.term, STDOUT_FILENO, true, failure).has_value());
    EXPECT_NE(failure.find(c.message), std::string::npos) << failure;
  }
}

TEST(TerminalCaps, PaddingIsTakenOut) {
  EXPECT_EQ(strip_padding("\x1b[H$<5>"), "\x1b[H");
  EXPECT_EQ(strip_padding("$<2*/>\x1b[m"), "\x1b[m");
  EXPECT_EQ(strip_padding("$<x>"), "$<x>");  // not padding
  EXPECT_EQ(strip_padding("$"), "$");
}

TEST(TerminalCaps, ThePcPalette) {
  EXPECT_EQ(pc_palette_rgb(0), 0x000000);
  EXPECT_EQ(pc_palette_rgb(1), 0xAA0000);   // terminal red is PC colour 4
  EXPECT_EQ(pc_palette_rgb(3), 0xAA5500);   // terminal yellow is PC brown
  EXPECT_EQ(pc_palette_rgb(11), 0xFFFF55);  // bright yellow is PC colour 14
  EXPECT_EQ(pc_palette_rgb(15), 0xFFFFFF);
}

TEST(TerminalCaps, WidenedDescriptionsNumberTheBrightColoursFromDarkGrey) {
  // An 8-colour description with the standard strings sends what the same terminal's
  // 16-colour description sends for each of the 16 foregrounds and 8 backgrounds.
  const std::string wide = "xterm-16color";
  if (!described(wide)) GTEST_SKIP() << "no terminfo description of " << wide;
  for (const char* term : {"xterm", "xterm-color"}) {
    SCOPED_TRACE(term);
    const TerminalCaps caps = read(term);
    ASSERT_EQ(caps.depth, ColourDepth::kSixteen);
    for (int t = 0; t < 16; ++t) {
      EXPECT_EQ(caps.foreground[t], tput(wide, "setaf " + std::to_string(t))) << t;
      if (t < 8) EXPECT_EQ(caps.background[t], tput(wide, "setab " + std::to_string(t))) << t;
    }
  }
}

TEST(TerminalCaps, ACursorAddressOfCharacterCodesIsATableOfEveryPosition) {
  // vt52, adm3a and wy50 send the row and the column as one character each (%c), which
  // no text around two decimal numbers spells: every position is expanded once.
  const int positions[][2] = {{0, 0},   {0, 1},  {1, 0},  {0, 79},  {24, 0},
                              {24, 79}, {9, 10}, {10, 9}, {12, 40}, {23, 78}};
  for (const char* term : {"vt52", "adm3a", "wy50"}) {
    SCOPED_TRACE(term);
    if (!described(term)) GTEST_SKIP() << "no terminfo description of " << term;
    const TerminalCaps caps = read(term);
    EXPECT_EQ(caps.cursor_address.table.size(), std::size_t{kScreenRows * kScreenColumns});
    for (const auto& rc : positions) {
      const std::string args = "cup " + std::to_string(rc[0]) + " " + std::to_string(rc[1]);
      EXPECT_EQ(address(caps, rc[0], rc[1]), tput(term, args)) << args;
    }
  }
}

TEST(TerminalCaps, TheOlderColourStringsNumberRedAndBlueTheOtherWayRound) {
  // wy370 names its colours by setf and setb only, whose numbers go blue 1, red 4 (the
  // PC's order), where the terminal colours of setaf go red 1, blue 4.
  const std::string term = "wy370";
  if (!described(term)) GTEST_SKIP() << "no terminfo description of " << term;
  const TerminalCaps caps = read(term.c_str());
  ASSERT_EQ(caps.depth, ColourDepth::kSixteen);
  // The setf number of terminal colours 0 to 7: black, red, green, yellow, blue,
  // magenta, cyan, white.
  constexpr int kSetfNumber[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  for (int t = 0; t < 16; ++t) {
    const std::string number = std::to_string(kSetfNumber[t % 8] + (t & 8));
    EXPECT_EQ(caps.foreground[t], tput(term, "setf " + number)) << t;
    if (t < 8) EXPECT_EQ(caps.background[t], tput(term, "setb " + number)) << t;
  }
  EXPECT_FALSE(caps.joinable_sgr);
}

}  // namespace
}  // namespace pagorin
