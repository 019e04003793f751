/*
 * Follows the command line from typed arguments to the viewer state and the echo rows. Tests of
 * characters beyond ASCII join their arguments with command_line_from_args, while most others hand
 * single-byte text to a helper that runs parse_options on a scripted device and returns the state,
 * the screen cells and any error code. The splitter is also tested by itself, and one test runs
 * the whole viewer on files in a temporary directory.
 */
#include "viewer/options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/viewer_error.h"
#include "model/viewer_state.h"
#include "screen/scripted_device.h"
#include "screen/text_screen.h"
#include "test_support.h"

namespace pagorin {
namespace {

using Options = std::vector<std::string>;

// The option texts of a command text of single bytes, as the console shows them.
Options option_texts(std::string_view command_text) {
  Options options;
  for (const CommandText& option : split_options(CommandText(command_text))) {
    options.push_back(option.shown());
  }
  return options;
}

// One command line and what it must lead to. The title is expected in shown bytes and the file
// name in typed bytes, so one character can differ between the two: the smiley is the single byte
// 01 in the echo but three UTF-8 bytes in the name.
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
    // A new screen for each case, so that the first option is echoed on row 1.
    ScriptedDevice device;
    TextScreen screen(device);
    ViewerState state;
    parse_options(text, state, screen);
    EXPECT_EQ(state.title, c.title) << c.name;
    EXPECT_EQ(state.file_name, c.file_name) << c.name;
    EXPECT_EQ(state.text_fg, c.text_fg) << c.name;
    std::string echo = testing::row_text(screen.cells(), 1);
    // On a row of blanks find_last_not_of returns npos, and npos + 1 wraps to 0, so the whole text
    // is erased.
    echo.erase(echo.find_last_not_of(' ') + 1);
    EXPECT_EQ(echo, c.first_echo) << c.name;
  }
}

// The files of those names open, in a whole run.
TEST(ParseOptions, ANameOpensWhateverBytesItHolds) {
  // The command text capitalises a to z in the typed bytes as well, so ".txt" is asked for as
  // ".TXT", and the file written in small letters must still be found.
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
    // The key loop ends only on Esc, and no key is passed here, so a finished run points to a
    // failure; its status and screen go into the message.
    ASSERT_FALSE(run.finished) << name << " ended with " << run.status << "\n"
                               << testing::screen_dump(run.cells);
    // Only the first seven columns are compared, so the way the name's own bytes look on the
    // screen plays no part.
    EXPECT_EQ(testing::row_text(run.cells, 2, 1, 7), "inside ") << name;
  }
}

struct SplitCase {
  std::string text;
  Options options;
};

// The splitter trims nothing: "F15 " keeps the blank that stood before the next slash. A separator
// at the very end still opens an option, so "/" gives one empty text and "//" gives two.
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
  for (const SplitCase& c : cases) EXPECT_EQ(option_texts(c.text), c.options) << c.text;
}

// What one call of parse_options left behind; raised stays 0 when no ViewerError came.
struct Parsed {
  ViewerState state;
  CellGrid cells;
  int raised = 0;
};

// Each byte counts as one character here, with no UTF-8 reading. State and screen live outside the
// try block, so after an error they still show how far the options got.
Parsed parse(std::string_view command_line) {
  ScriptedDevice device;
  TextScreen screen(device);
  Parsed p;
  try {
    parse_options(CommandText(command_line), p.state, screen);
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
  // Row 5 is blank across its full width: four options make four rows and nothing more.
  EXPECT_EQ(testing::row_text(p.cells, 5), std::string(80, ' '));
}

// A name without a separator before it is no option, so "README.DOC" leaves the file name empty.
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

// "/NS /F15" is cut into "NS " and "F15", and the blank spoils the match.
TEST(ParseOptions, NsMustBeTheWholeOption) {
  EXPECT_FALSE(parse("/NS /F15").state.hide_status);
  EXPECT_TRUE(parse("/F15 /NS").state.hide_status);
  EXPECT_TRUE(parse("/NS/F15").state.hide_status);
  EXPECT_TRUE(parse("/ns").state.hide_status);
  EXPECT_TRUE(parse("/NS   ").state.hide_status);  // the command text is trimmed first
}

TEST(ParseOptions, CuttingAtMinusSignsAndTrimming) {
  // The minus sign separates: the options are "F", whose empty number reads as 0, and "3", which
  // sets nothing.
  EXPECT_EQ(parse("/F-3").state.text_fg, 0);
  EXPECT_EQ(parse("-OREAD-ME.DOC").state.file_name, "READ");
  // Cut into "TMY" and "TITLE". The second starts with T as well, so it replaces the title "MY"
  // with "ITLE".
  EXPECT_EQ(parse("/TMY-TITLE").state.title, "ITLE");
  EXPECT_EQ(parse("/T").state.title, "");
  EXPECT_EQ(parse("/O").state.file_name, "");
  EXPECT_EQ(parse("/T  A  B  ").state.title, "A  B");
  EXPECT_EQ(parse("/T\tA").state.title, "\tA");      // tabs are not blanks
  EXPECT_EQ(parse("/F1 /F2 /F3").state.text_fg, 3);  // the last one wins
  EXPECT_EQ(parse("/f15").state.text_fg, 15);
  EXPECT_EQ(parse("/F99").state.text_fg, 99);  // the console refuses it later
}

// The three slashes in a row enclose two empty options, which take rows 2 and 3 and push "X" to
// row 4.
TEST(ParseOptions, AnEmptyOptionIsEchoedAsAnEmptyRow) {
  const Parsed p = parse("/A///X");
  EXPECT_EQ(testing::row_text(p.cells, 1, 1, 2), "A ");
  EXPECT_EQ(testing::row_text(p.cells, 2), std::string(80, ' '));
  EXPECT_EQ(testing::row_text(p.cells, 3), std::string(80, ' '));
  EXPECT_EQ(testing::row_text(p.cells, 4, 1, 2), "X ");
}

// 99999 is beyond 32767 and raises 6 before its echo is written. The title set earlier stays, and
// the file option after it is not reached.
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
  // The echo is "T" and 90 letters, 91 characters on rows of 80, so 11 run over to row 2.
  const Parsed wrapped = parse("/T" + std::string(90, 'A'));
  EXPECT_EQ(testing::row_text(wrapped.cells, 1), "T" + std::string(79, 'A'));
  EXPECT_EQ(testing::row_text(wrapped.cells, 2, 1, 12), std::string(11, 'A') + " ");

  std::string many;
  // Echoes 24, 25 and 26 scroll the rows up by one each. That drops X1 to X3 and leaves X4 on row
  // 1 and X26 on row 23.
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
