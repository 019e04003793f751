#include "viewer/options.h"

#include <gtest/gtest.h>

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

TEST(CommandText, ArgumentsJoinWithSingleBlanksAndBecomeCp437) {
  const char* argv[] = {"pagorin", "/F14", "/TMy  Title", "/Ocaf\xC3\xA9.txt"};
  EXPECT_EQ(command_line_from_args(4, argv, true), "/F14 /TMy  Title /Ocaf\x82.txt");
  EXPECT_EQ(command_line_from_args(4, argv, false), "/F14 /TMy  Title /Ocaf\xC3\xA9.txt");
  EXPECT_EQ(command_line_from_args(1, argv, true), "");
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
  for (const NumberCase& c : cases) {
    try {
      EXPECT_EQ(read_option_number(c.text), c.value) << "'" << c.text << "'";
    } catch (const ViewerError& e) {
      ADD_FAILURE() << "'" << c.text << "' raised " << e.code();
    }
  }
}

TEST(ReadOptionNumber, RaisesOverflowAndTypeMismatch) {
  const NumberCase cases[] = {
      {"99999", 6},       {"32767.5", 6},     {"&H10000", 6},   {"&HFFFF&", 6},
      {"1E400", 6},       {"&H123456789", 6}, {"1.5%", 13},     {"1E1%", 13},
      {"99999%", 13},     {"&H10000%", 13},   {"1.5&", 13},     {"3000000000&", 13},
      {"99999&", 6},
  };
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
  EXPECT_EQ(parse("/T\tA").state.title, "\tA");  // tabs are not blanks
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
