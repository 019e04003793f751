#include "viewer/options.h"

#include <gtest/gtest.h>
#include <locale.h>
#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

#include <clocale>
#include <cstdlib>

#include "errors/viewer_error.h"
#include "screen/scripted_device.h"
#include "screen/text_screen.h"
#include "test_support.h"
#include "viewer/viewer_state.h"

namespace pagorin {
namespace {

using Options = std::vector<std::string>;

TEST(CommandText, DropsLeadingBlanksCutsAtCrOrNulAndCapitalises) {
  EXPECT_EQ(get_command_text("   /tmy title \t"), "/TMY TITLE \t");
  EXPECT_EQ(get_command_text("/oa.txt\r/ns"), "/OA.TXT");
  EXPECT_EQ(get_command_text(std::string("/ob\0/ns", 7)), "/OB");
  EXPECT_EQ(get_command_text("\x82z"), "\x82Z");  // only a to z change
}

TEST(CommandText, ArgumentsJoinWithSingleBlanksAndShowInCp437) {
  const char* argv[] = {"pagorin", "/F14", "/TMy  Title", "/Ocaf\xC3\xA9.txt"};
  const CommandText utf8 = command_line_from_args(4, argv, true);
  EXPECT_EQ(utf8.shown(), "/F14 /TMy  Title /Ocaf\x82.txt");
  EXPECT_EQ(utf8.typed(), "/F14 /TMy  Title /Ocaf\xC3\xA9.txt");
  const CommandText raw = command_line_from_args(4, argv, false);
  EXPECT_EQ(raw.shown(), "/F14 /TMy  Title /Ocaf\xC3\xA9.txt");
  EXPECT_EQ(raw.typed(), raw.shown());
  EXPECT_EQ(command_line_from_args(1, argv, true).shown(), "");
}

// One argument as the console shows it and as the user typed it.
struct TypedCase {
  const char* name;
  const char* argument;
  const char* shown;
  const char* typed;
};

TEST(CommandText, EachCharacterShowsAsItsGlyphAndKeepsItsTypedBytes) {
  const TypedCase cases[] = {
      {"ASCII", "/Ta b", "/Ta b", "/Ta b"},
      {"a letter of code page 437", "\xC3\xA9", "\x82", "\xC3\xA9"},
      {"no glyph", "\xE2\x82\xAC", "?", "\xE2\x82\xAC"},
      {"CJK", "\xE6\x97\xA5\xE6\x9C\xAC", "??", "\xE6\x97\xA5\xE6\x9C\xAC"},
      {"outside the BMP", "a\xF0\x9F\x98\x80", "a?", "a\xF0\x9F\x98\x80"},
      {"Latin-1, not UTF-8", "caf\xE9.txt", "caf?.txt", "caf\xE9.txt"},
      {"a sequence cut short", "\xE2\x98", "?", "\xE2\x98"},
      {"an overlong slash is no separator", "\xC0\xAF", "?", "\xC0\xAF"},
      {"a smiley is drawn as byte 1", "\xE2\x98\xBA", "\x01", "\xE2\x98\xBA"},
      {"a note is no carriage return", "\xE2\x99\xAA", "?", "\xE2\x99\xAA"},
      {"an inverse circle is no line feed", "\xE2\x97\x99", "?", "\xE2\x97\x99"},
      {"a bullet rings no bell", "\xE2\x80\xA2", "?", "\xE2\x80\xA2"},
      {"a circle is no tab", "\xE2\x97\x8B", "?", "\xE2\x97\x8B"},
      {"a triangle moves no cursor", "\xE2\x96\xB2", "?", "\xE2\x96\xB2"},
      {"a real control byte stays one", "a\tb\rc", "a\tb\rc", "a\tb\rc"},
  };
  for (const TypedCase& c : cases) {
    const char* argv[] = {"pagorin", c.argument};
    const CommandText text = command_line_from_args(2, argv, true);
    EXPECT_EQ(text.shown(), c.shown) << c.name;
    EXPECT_EQ(text.typed(), c.typed) << c.name;
  }
}

struct ArgsCase {
  const char* name;
  std::vector<const char*> args;
  const char* title;
  const char* file_name;
  int text_fg;
  const char* first_echo;  // row 1 of the echo, trailing blanks cut
};

// The options as a user types them in a UTF-8 terminal.
TEST(ParseOptions, TypedCharactersAreTextAndNamesKeepTheirBytes) {
  // clang-format off
  const ArgsCase cases[] = {
      {"a note does not end the command text", {"/Tab\xE2\x99\xAA" "cd", "/F14"},
       "AB?CD", "", 14, "TAB?CD"},
      {"an inverse circle does not break the title", {"/Tab\xE2\x97\x99" "cd"},
       "AB?CD", "", 7, "TAB?CD"},
      {"a smiley names a file", {"/O\xE2\x98\xBA.txt"}, "OLM Viewer",
       "\xE2\x98\xBA.TXT", 7, "O\x01.TXT"},
      {"a euro sign names a file", {"/O\xE2\x82\xAC.txt"}, "OLM Viewer",
       "\xE2\x82\xAC.TXT", 7, "O?.TXT"},
      {"a Latin-1 name", {"/Ocaf\xE9.txt"}, "OLM Viewer", "CAF\xE9.TXT", 7, "OCAF?.TXT"},
      {"a name is trimmed of blanks", {"/O", "caf\xC3\xA9.txt ", "/F1"}, "OLM Viewer",
       "CAF\xC3\xA9.TXT", 1, "O CAF\x82.TXT"},
      {"only a to z become capitals", {"/O\xC3\xA9z"}, "OLM Viewer", "\xC3\xA9Z", 7,
       "O\x82Z"},
      {"a real carriage return still ends it", {"/TA\rB", "/F14"}, "A", "", 7, "TA"},
  };
  // clang-format on
  for (const ArgsCase& c : cases) {
    std::vector<const char*> argv = {"pagorin"};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    const CommandText text =
        command_line_from_args(static_cast<int>(argv.size()), argv.data(), true);
    ScriptedDevice device;
    TextScreen screen(device);
    ViewerState state;
    parse_options(text, state, screen);
    EXPECT_EQ(state.title, c.title) << c.name;
    EXPECT_EQ(state.file_name, c.file_name) << c.name;
    EXPECT_EQ(state.text_fg, c.text_fg) << c.name;
    std::string echo = testing::row_text(screen.cells(), 1);
    echo.erase(echo.find_last_not_of(' ') + 1);
    EXPECT_EQ(echo, c.first_echo) << c.name;
  }
}

// The files of those names open, in a whole run.
TEST(ParseOptions, ANameOpensWhateverBytesItHolds) {
  const char* names[] = {"\xE2\x82\xAC.txt",      "\xE6\x97\xA5\xE6\x9C\xAC.txt",
                         "a\xF0\x9F\x98\x80.txt", "caf\xE9.txt",
                         "\xE2\x98\xBA.txt",      "Caf\xC3\xA9 Menu.TXT"};
  testing::TempDir dir;
  testing::InDirectory here(dir.path());
  for (const char* name : names) {
    dir.write(name, std::string("inside ") + name + "\r\n");
    const std::string option = std::string("/O") + name;
    const char* argv[] = {"pagorin", option.c_str()};
    const testing::ViewerRun run = testing::run_script(command_line_from_args(2, argv, true));
    ASSERT_FALSE(run.finished) << name << " ended with " << run.status << "\n"
                               << testing::screen_dump(run.cells);
    EXPECT_EQ(testing::row_text(run.cells, 2, 1, 7), "inside ") << name;
  }
}

struct SplitCase {
  std::string text;
  Options options;
};

TEST(SplitOptions, OptionsAreTheTextsBetweenSeparators) {
  const SplitCase cases[] = {
      {"", {}},
      {"README.DOC", {}},
      {"/F15 /B1 /TMY SUPER GAME README /OREADME.DOC",
       {"F15 ", "B1 ", "TMY SUPER GAME README ", "OREADME.DOC"}},
      {"/F-3", {"F", "3"}},
      {"-OREAD-ME.DOC", {"OREAD", "ME.DOC"}},
      {"/TMY-TITLE", {"TMY", "TITLE"}},
      {"IGNORED /NS", {"NS"}},
      {"/", {""}},
      {"//", {"", ""}},
      {"/A//B", {"A", "", "B"}},
      {"/NS/F15", {"NS", "F15"}},
  };
  for (const SplitCase& c : cases) EXPECT_EQ(split_options(c.text), c.options) << c.text;
}

struct NumberCase {
  std::string text;
  int value;
};

TEST(ReadOptionNumber, ReadsAsTheConsolesNumberReaderDoes) {
  // clang-format off
  const NumberCase cases[] = {
      {"15", 15},       {" 7", 7},          {"\t\n7", 7},      {"+5", 5},
      {"1 5", 15},      {"15X", 15},        {"", 0},           {"X", 0},
      {"1.5", 2},       {"2.5", 2},         {"3.5", 4},        {"0.5", 0},
      {".5", 0},        {"1.2.3", 1},       {"1E1", 10},       {"1e1", 10},
      {"1D1", 10},      {"15E-1", 2},       {"1E", 1},         {"2 5 . 5", 26},
      {"&H0F", 15},     {"&h0f", 15},       {"&O17", 15},      {"&17", 15},
      {"&HFFFF", -1},   {"&H8000", -32768}, {"&H", 0},         {"&", 0},
      {"&H1G", 1},      {"&HFFFFFFFF", -1}, {"&O177777", -1},  {"&18", 1},
      {"15%", 15},      {"15#", 15},        {"15!", 15},       {"&HFFFF%", -1},
      {"15&", 15},      {"32767", 32767},   {"32767.4", 32767}, {"-0", 0},
      {"1E-400", 0},    {"0E999", 0},       {"32766.5", 32766}, {"&HFFFF8000", -32768},
  };
  // clang-format on
  for (const NumberCase& c : cases) {
    try {
      EXPECT_EQ(read_option_number(c.text), c.value) << "'" << c.text << "'";
    } catch (const ViewerError& e) {
      ADD_FAILURE() << "'" << c.text << "' raised " << e.code();
    }
  }
}

// Allocations that the leak checker is not to report, while it lives.
struct LeaksIgnored {
#if defined(__SANITIZE_ADDRESS__)
  LeaksIgnored() { __lsan_disable(); }
  ~LeaksIgnored() { __lsan_enable(); }
#endif
};

// A locale of this name, the system's own or one built for the test with localedef from
// `source` and `charset`; null when neither can be had.
locale_t character_locale(const char* name, const char* source, const char* charset) {
  locale_t found = ::newlocale(LC_CTYPE_MASK, name, locale_t{});
  if (found != locale_t{}) return found;
  testing::TempDir dir;
  const std::string command = std::string("localedef -i ") + source + " -f " + charset + " '" +
                              dir.path().string() + "/" + name + "' >/dev/null 2>&1";
  if (std::system(command.c_str()) != 0) return locale_t{};
  const char* saved = std::getenv("LOCPATH");
  const std::string saved_path = saved ? saved : "";
  ::setenv("LOCPATH", dir.path().c_str(), 1);
  {
    // glibc keeps a copy of LOCPATH it never frees; that is no fault of the program's.
    [[maybe_unused]] LeaksIgnored ignored;
    found = ::newlocale(LC_CTYPE_MASK, name, locale_t{});
  }
  if (saved) {
    ::setenv("LOCPATH", saved_path.c_str(), 1);
  } else {
    ::unsetenv("LOCPATH");
  }
  return found;
}

TEST(CommandText, ALocaleOfAnotherCharacterSetShowsEachCharactersGlyph) {
  const locale_t latin1 = character_locale("de_DE.ISO-8859-1", "de_DE", "ISO-8859-1");
  if (latin1 == locale_t{})
    GTEST_SKIP() << "no Latin-1 locale: neither de_DE.ISO-8859-1 nor localedef";
  const locale_t saved = ::uselocale(latin1);
  // é, ü and É typed in Latin-1 are the PC's é, ü and É; ¤ has no glyph; the name keeps
  // the bytes typed.
  const char* argv[] = {"pagorin", "/TCaf\xE9 M\xFCller \xC9T\xC9 \xA4", "/Ocaf\xE9.txt"};
  const CommandText text = command_line_from_args(3, argv, false);
  ::uselocale(saved);
  ::freelocale(latin1);
  EXPECT_EQ(text.shown(), "/TCaf\x82 M\x81ller \x90T\x90 ? /Ocaf\x82.txt");
  EXPECT_EQ(text.typed(), "/TCaf\xE9 M\xFCller \xC9T\xC9 \xA4 /Ocaf\xE9.txt");
}

// A locale whose decimal separator is a comma: the system's own, or one built for the
// test; null when neither can be had.
locale_t decimal_comma_locale() {
  static const locale_t locale = [] {
    locale_t found = ::newlocale(LC_NUMERIC_MASK, "de_DE.UTF-8", locale_t{});
    if (found != locale_t{}) return found;
    testing::TempDir dir;
    const std::string command =
        "localedef -i de_DE -f UTF-8 '" + dir.path().string() + "/de_DE.UTF-8' >/dev/null 2>&1";
    if (std::system(command.c_str()) != 0) return locale_t{};
    const char* saved = std::getenv("LOCPATH");
    const std::string saved_path = saved ? saved : "";
    ::setenv("LOCPATH", dir.path().c_str(), 1);
    {
      // glibc keeps a copy of LOCPATH it never frees; that is no fault of the program's.
      [[maybe_unused]] LeaksIgnored ignored;
      found = ::newlocale(LC_NUMERIC_MASK, "de_DE.UTF-8", locale_t{});
    }
    if (saved) {
      ::setenv("LOCPATH", saved_path.c_str(), 1);
    } else {
      ::unsetenv("LOCPATH");
    }
    return found;
  }();
  return locale;
}

// The thread reads numbers in a locale for as long as it lives.
class NumbersIn {
 public:
  explicit NumbersIn(locale_t locale) : saved_(::uselocale(locale)) {}
  ~NumbersIn() { ::uselocale(saved_); }

 private:
  locale_t saved_;
};

TEST(ReadOptionNumber, ReadsTheSameInALocaleWithADecimalComma) {
  const locale_t comma = decimal_comma_locale();
  if (comma == locale_t{}) {
    GTEST_SKIP() << "no locale with a decimal comma: neither de_DE.UTF-8 nor localedef";
  }
  NumbersIn numbers(comma);
  ASSERT_STREQ(std::localeconv()->decimal_point, ",");
  // clang-format off
  const NumberCase cases[] = {
      {"1.5", 2}, {"3.5", 4}, {"2.5", 2}, {".5", 0}, {"15E-1", 2}, {"32767.4", 32767},
      {"1,5", 1},  // a comma is no decimal point on this console
  };
  // clang-format on
  for (const NumberCase& c : cases) {
    try {
      EXPECT_EQ(read_option_number(c.text), c.value) << "'" << c.text << "'";
    } catch (const ViewerError& e) {
      ADD_FAILURE() << "'" << c.text << "' raised " << e.code();
    }
  }
  for (const NumberCase& c :
       {NumberCase{"32767.6", 6}, NumberCase{"1.8E308", 6}, NumberCase{"1.5%", 13}}) {
    try {
      const int value = read_option_number(c.text);
      ADD_FAILURE() << "'" << c.text << "' read as " << value;
    } catch (const ViewerError& e) {
      EXPECT_EQ(e.code(), c.value) << "'" << c.text << "'";
    }
  }
}

TEST(ReadOptionNumber, RaisesOverflowAndTypeMismatch) {
  // clang-format off
  const NumberCase cases[] = {
      {"99999", 6},       {"32767.5", 6},     {"&H10000", 6},   {"&HFFFF&", 6},
      {"1E400", 6},       {"&H123456789", 6}, {"1.5%", 13},     {"1E1%", 13},
      {"99999%", 13},     {"&H10000%", 13},   {"1.5&", 13},     {"3000000000&", 13},
      {"99999&", 6},
  };
  // clang-format on
  for (const NumberCase& c : cases) {
    try {
      const int value = read_option_number(c.text);
      ADD_FAILURE() << "'" << c.text << "' read as " << value;
    } catch (const ViewerError& e) {
      EXPECT_EQ(e.code(), c.value) << "'" << c.text << "'";
    }
  }
}

struct Parsed {
  ViewerState state;
  CellGrid cells;
  int raised = 0;
};

Parsed parse(std::string_view command_line) {
  ScriptedDevice device;
  TextScreen screen(device);
  Parsed p;
  try {
    parse_options(command_line, p.state, screen);
  } catch (const ViewerError& e) {
    p.raised = e.code();
  }
  p.cells = screen.cells();
  return p;
}

TEST(ParseOptions, AppliesAndEchoesEachOption) {
  const Parsed p = parse("/F15 /B1 /TMy Super Game Readme /Oreadme.doc");
  EXPECT_EQ(p.state.text_fg, 15);
  EXPECT_EQ(p.state.text_bg, 1);
  EXPECT_EQ(p.state.title, "MY SUPER GAME README");
  EXPECT_EQ(p.state.file_name, "README.DOC");
  EXPECT_FALSE(p.state.hide_status);
  EXPECT_EQ(testing::row_text(p.cells, 1, 1, 5), "F15  ");
  EXPECT_EQ(testing::row_text(p.cells, 2, 1, 4), "B1  ");
  EXPECT_EQ(testing::row_text(p.cells, 3, 1, 23), "TMY SUPER GAME README  ");
  EXPECT_EQ(testing::row_text(p.cells, 4, 1, 12), "OREADME.DOC ");
  EXPECT_EQ(testing::row_text(p.cells, 5), std::string(80, ' '));
}

TEST(ParseOptions, DefaultsWithoutOptions) {
  for (const char* line : {"", "README.DOC", "   "}) {
    const Parsed p = parse(line);
    EXPECT_EQ(p.state.text_fg, 7) << line;
    EXPECT_EQ(p.state.text_bg, 0) << line;
    EXPECT_EQ(p.state.title, "OLM Viewer") << line;
    EXPECT_EQ(p.state.file_name, "") << line;
    EXPECT_FALSE(p.state.hide_status) << line;
  }
}

TEST(ParseOptions, NsMustBeTheWholeOption) {
  EXPECT_FALSE(parse("/NS /F15").state.hide_status);
  EXPECT_TRUE(parse("/F15 /NS").state.hide_status);
  EXPECT_TRUE(parse("/NS/F15").state.hide_status);
  EXPECT_TRUE(parse("/ns").state.hide_status);
  EXPECT_TRUE(parse("/NS   ").state.hide_status);  // the command text is trimmed first
}

TEST(ParseOptions, CuttingAtMinusSignsAndTrimming) {
  EXPECT_EQ(parse("/F-3").state.text_fg, 0);
  EXPECT_EQ(parse("-OREAD-ME.DOC").state.file_name, "READ");
  EXPECT_EQ(parse("/TMY-TITLE").state.title, "ITLE");
  EXPECT_EQ(parse("/T").state.title, "");
  EXPECT_EQ(parse("/O").state.file_name, "");
  EXPECT_EQ(parse("/T  A  B  ").state.title, "A  B");
  EXPECT_EQ(parse("/T\tA").state.title, "\tA");      // tabs are not blanks
  EXPECT_EQ(parse("/F1 /F2 /F3").state.text_fg, 3);  // the last one wins
  EXPECT_EQ(parse("/f15").state.text_fg, 15);
  EXPECT_EQ(parse("/F99").state.text_fg, 99);  // the console refuses it later
}

TEST(ParseOptions, AnEmptyOptionIsEchoedAsAnEmptyRow) {
  const Parsed p = parse("/A///X");
  EXPECT_EQ(testing::row_text(p.cells, 1, 1, 2), "A ");
  EXPECT_EQ(testing::row_text(p.cells, 2), std::string(80, ' '));
  EXPECT_EQ(testing::row_text(p.cells, 3), std::string(80, ' '));
  EXPECT_EQ(testing::row_text(p.cells, 4, 1, 2), "X ");
}

TEST(ParseOptions, AFailingOptionStopsBeforeItsEcho) {
  const Parsed p = parse("/TA /F99999 /OX");
  EXPECT_EQ(p.raised, 6);
  EXPECT_EQ(p.state.title, "A");
  EXPECT_EQ(p.state.file_name, "");
  EXPECT_EQ(testing::row_text(p.cells, 1, 1, 3), "TA ");
  EXPECT_EQ(testing::row_text(p.cells, 2, 1, 8), std::string(8, ' '));
  EXPECT_EQ(parse("/B1.5%").raised, 13);
}

TEST(ParseOptions, LongOptionsWrapAndEchoesScrollFromRow24) {
  const Parsed wrapped = parse("/T" + std::string(90, 'A'));
  EXPECT_EQ(testing::row_text(wrapped.cells, 1), "T" + std::string(79, 'A'));
  EXPECT_EQ(testing::row_text(wrapped.cells, 2, 1, 12), std::string(11, 'A') + " ");

  std::string many;
  for (int i = 1; i <= 26; ++i) many += "/X" + std::to_string(i);
  const Parsed scrolled = parse(many);
  // Each echo from row 24 on scrolls rows 1 to 24 up; row 25 is never reached.
  EXPECT_EQ(testing::row_text(scrolled.cells, 1, 1, 4), "X4  ");
  EXPECT_EQ(testing::row_text(scrolled.cells, 23, 1, 4), "X26 ");
  EXPECT_EQ(testing::row_text(scrolled.cells, 24, 1, 4), "    ");
  EXPECT_EQ(testing::row_text(scrolled.cells, 25, 1, 4), "    ");
}

}  // namespace
}  // namespace pagorin
