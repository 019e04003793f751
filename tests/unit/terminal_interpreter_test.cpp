// The reference terminal that the frame renderer's fuzz check draws on: a table of
// hand-written byte streams and what a terminal shows after each.
#include "reference/terminal_interpreter.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <utility>
#include <vector>

namespace pagorin::reference {
namespace {

// The first three kinds differ in what a glyph in column 80 does. After an A written at row 1,
// column 80, kXterm keeps the cursor there with the wrap pending, kNoXenl moves it to row 2,
// column 1 at once, and kNoMargins keeps it in column 80, where the next glyph writes over the A.
constexpr TerminalKind kXterm{.auto_margins = true, .eat_newline_glitch = true};
constexpr TerminalKind kNoXenl{.auto_margins = true, .eat_newline_glitch = false};
constexpr TerminalKind kNoMargins{.auto_margins = false, .eat_newline_glitch = false};
// Only the character set is named here and in the next kind; everything else keeps the defaults of
// TerminalKind, as the sizes do in the kinds above.
constexpr TerminalKind kLatin1{.charset = Charset::kLatin1};
constexpr TerminalKind kAscii{.charset = Charset::kAscii};
// Larger than the console: wider, taller, both.
constexpr TerminalKind kWide{.columns = 100};
// Without the glitch a glyph in column 100 moves the cursor to the next row at once, while one in
// column 80 is nothing special on this width.
constexpr TerminalKind kWideNoXenl{.eat_newline_glitch = false, .columns = 100};
constexpr TerminalKind kTall{.rows = 30};
constexpr TerminalKind kLarge{.rows = 40, .columns = 132};

// The cursor address sequence, with row and column counted from 1: at(3, 5) is ESC [3;5H. The
// numbers are not checked, so a case can also address a cell outside the screen, as at(26, 1) does
// on 25 rows.
std::string at(int row, int column) {
  return "\x1b[" + std::to_string(row) + ";" + std::to_string(column) + "H";
}

// Rows 1 to 5 holding their own names, the rest blank.
const std::string kNamedRows = at(1, 1) + "one" + at(2, 1) + "two" + at(3, 1) + "three" + at(4, 1) +
                               "four" + at(5, 1) + "five";

// A row's glyphs, without its trailing blanks.
std::u32string row_text(const TerminalInterpreter& t, int row) {
  // Cells are joined over the terminal's own width, not over 80 columns. On a row of blanks
  // find_last_not_of gives npos, and npos + 1 wraps to 0, so the row reads as the empty string;
  // that is why the table writes a blank row as U"". A blank written at the end of a row cannot be
  // told from an untouched cell.
  std::u32string text;
  for (int c = 1; c <= t.columns(); ++c) text += t.cell(row, c).glyph;
  return text.substr(0, text.find_last_not_of(U' ') + 1);
}

// Places a glyph by column in an expected row: blanks(79) + U"A" is an A in column 80.
std::u32string blanks(std::size_t n) { return std::u32string(n, U' '); }

// Marks an expectation that a case leaves open. Rows and columns count from 1 and the pending flag
// is 0 or 1, so -1 cannot be mistaken for a real value.
constexpr int kAny = -1;

// The table fills this by position, so a new member in the middle would shift the values of the
// cases after it. Cases that expect an error have to spell out the members before it, which is why
// they carry kAny three times and a 0.
struct Case {
  const char* name;
  TerminalKind kind;
  // A std::string rather than a C string, because a stream may hold a zero byte: the NUL case
  // builds its three bytes with an explicit length, and a plain literal would end after the a.
  std::string bytes;
  // Only the rows listed are compared. A case that wants to show that a row did not move has to
  // list it, as the scroll region cases do with row 1 and its "one".
  std::vector<std::pair<int, std::u32string>> rows;  // row number, its text
  int row = kAny, column = kAny;                     // where the cursor ends
  int pending = kAny;                                // 0 or 1: the wrap is pending
  // How often the contents of row 1 were moved, by a scroll, a reverse scroll or a line inserted
  // or deleted there. Unlike the cursor it has no open value: a case without an error that leaves
  // it out demands 0. With the region 2 to 25, an LF in row 25 scrolls rows 2 to 25 and the count
  // stays 0; without a region the same LF makes it 1.
  int top_row_moves = 0;
  // Matched as a substring, so a case can name the part of the message it is about and leave out
  // the rest.
  const char* error = "";  // a part of the error; empty: none
};

// GoogleTest finds this by argument lookup and prints the name for the parameter, instead of a
// dump of the object's bytes.
void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

// clang-format off
const Case kCases[] = {
    // --- The right edge ---
    {"xenl keeps the cursor in column 80 with the wrap pending", kXterm,
     at(1, 80) + "A", {{1, blanks(79) + U"A"}}, 1, 80, 1},
    {"xenl wraps with the next glyph", kXterm,
     at(1, 80) + "AB", {{1, blanks(79) + U"A"}, {2, U"B"}}, 2, 2, 0},
    {"without xenl the wrap comes at once", kNoXenl,
     at(1, 80) + "A", {{1, blanks(79) + U"A"}, {2, U""}}, 2, 1, 0},
    {"without xenl the bottom right cell scrolls the whole screen", kNoXenl,
     kNamedRows + at(25, 80) + "A", {{1, U"two"}, {24, blanks(79) + U"A"}, {25, U""}},
     25, 1, 0, 1},
    {"with xenl the bottom right cell scrolls nothing", kXterm,
     kNamedRows + at(25, 80) + "A", {{1, U"one"}, {25, blanks(79) + U"A"}}, 25, 80, 1},
    {"the pending wrap at the region's bottom scrolls only the region", kXterm,
     kNamedRows + "\x1b[2;25r" + at(25, 80) + "AB",
     {{1, U"one"}, {2, U"three"}, {24, blanks(79) + U"A"}, {25, U"B"}}, 25, 2, 0},
    {"CR ends the pending wrap", kXterm,
     at(1, 80) + "A\rB", {{1, U"B" + blanks(78) + U"A"}, {2, U""}}, 1, 2, 0},
    {"a cursor address ends the pending wrap", kXterm,
     at(1, 80) + "A" + at(1, 80) + "B", {{1, blanks(79) + U"B"}}, 1, 80, 1},
    {"with autowrap off the last column is written over", kXterm,
     "\x1b[?7l" + at(1, 80) + "AB", {{1, blanks(79) + U"B"}, {2, U""}}, 1, 80, 0},
    {"autowrap on again wraps again", kNoXenl,
     "\x1b[?7l\x1b[?7h" + at(1, 80) + "A", {{2, U""}}, 2, 1, 0},
    {"without am nothing wraps", kNoMargins,
     at(25, 80) + "AB", {{25, blanks(79) + U"B"}}, 25, 80, 0},
    {"BS while the wrap is pending is an error", kXterm,
     at(1, 80) + "A\b", {}, kAny, kAny, kAny, 0, "BS while the wrap is pending"},
    {"LF while the wrap is pending is an error", kXterm,
     at(1, 80) + "A\n", {}, kAny, kAny, kAny, 0, "LF while the wrap is pending"},
    {"cursor right while the wrap is pending is an error", kXterm,
     at(1, 80) + "A\x1b[C", {}, kAny, kAny, kAny, 0, "CUF while the wrap is pending"},

    // --- Scrolling and the scroll region ---
    {"LF at the region's bottom scrolls the region up", kXterm,
     kNamedRows + "\x1b[2;25r" + at(25, 1) + "\n", {{1, U"one"}, {2, U"three"}, {25, U""}},
     25, 1},
    {"LF above the region's bottom only moves down", kXterm,
     kNamedRows + "\x1b[2;10r" + at(5, 3) + "\n", {{1, U"one"}, {2, U"two"}, {5, U"five"}}, 6, 3},
    {"LF below the region at the screen's bottom stays put", kXterm,
     kNamedRows + "\x1b[1;10r" + at(25, 1) + "\n", {{1, U"one"}}, 25, 1},
    {"in newline mode LF returns to column 1 too", kXterm,
     "\x1b[20h" + at(3, 5) + "\nx\x1b[20l\ny", {{4, U"x"}, {5, U" y"}}, 5, 3},
    {"IND is LF", kXterm,
     kNamedRows + "\x1b[2;25r" + at(25, 1) + "\x1b" "D", {{1, U"one"}, {2, U"three"}}, 25, 1},
    {"LF at the screen's bottom without a region moves row 1", kXterm,
     kNamedRows + at(25, 1) + "\n", {{1, U"two"}, {4, U"five"}}, 25, 1, kAny, 1},
    {"RI at the region's top scrolls it down", kXterm,
     kNamedRows + "\x1b[2;25r" + at(2, 1) + "\x1bM",
     {{1, U"one"}, {2, U""}, {3, U"two"}, {6, U"five"}}, 2, 1},
    {"RI at the top of the whole screen moves row 1", kXterm,
     kNamedRows + at(1, 1) + "\x1bM", {{1, U""}, {2, U"one"}}, 1, 1, kAny, 1},
    {"DECSTBM homes the cursor", kXterm, at(7, 7) + "\x1b[2;25r", {}, 1, 1},
    {"a scroll region of one row is an error", kXterm,
     "\x1b[5;5r", {}, kAny, kAny, kAny, 0, "scroll region 5 to 5"},
    {"origin mode addresses rows within the region", kXterm,
     "\x1b[5;10r\x1b[?6h" + at(2, 3), {}, 6, 3},
    {"origin mode refuses rows below the region", kXterm,
     "\x1b[5;10r\x1b[?6h" + at(7, 1), {}, kAny, kAny, kAny, 0, "outside the screen"},
    {"cursor down stops at the region's bottom: an error", kXterm,
     "\x1b[2;10r" + at(10, 1) + "\x1b[B", {}, kAny, kAny, kAny, 0, "would pass the edge"},
    {"cursor down below the region reaches the screen's bottom", kXterm,
     "\x1b[2;10r" + at(11, 1) + "\x1b[14B", {}, 25, 1},

    // --- Lines and characters inserted and deleted ---
    {"DL at row 2 pulls the rows below up", kXterm,
     kNamedRows + at(2, 1) + "\x1b[M\r", {{1, U"one"}, {2, U"three"}, {4, U"five"}, {25, U""}}, 2, 1},
    {"IL at row 2 pushes the rows below down", kXterm,
     kNamedRows + at(2, 1) + "\x1b[L\r", {{1, U"one"}, {2, U""}, {3, U"two"}, {6, U"five"}}, 2, 1},
    {"IL loses the region's last row, not the screen's", kXterm,
     kNamedRows + "\x1b[1;4r" + at(2, 1) + "\x1b[2L\r", {{1, U"one"}, {4, U"two"}, {5, U"five"}},
     2, 1},
    {"DL of more lines than the region holds blanks the rest", kXterm,
     kNamedRows + "\x1b[2;4r" + at(3, 1) + "\x1b[9M\r", {{2, U"two"}, {3, U""}, {4, U""},
     {5, U"five"}}, 3, 1},
    {"IL outside the region does nothing", kXterm,
     kNamedRows + "\x1b[2;25r" + at(1, 1) + "\x1b[LX", {{1, U"Xne"}, {2, U"two"}}, 1, 2},
    {"DL at row 1 moves row 1", kXterm,
     kNamedRows + at(1, 1) + "\x1b[M\r", {{1, U"two"}}, 1, 1, kAny, 1},
    {"a glyph right after IL is an error: the column is unknown", kXterm,
     at(3, 5) + "\x1b[LX", {}, kAny, kAny, kAny, 0, "left unknown"},
    {"cursor right right after DL is an error", kXterm,
     at(3, 5) + "\x1b[M\x1b[2C", {}, kAny, kAny, kAny, 0, "CUF in a column that IL or DL"},
    {"a cursor address after DL settles the column", kXterm,
     at(3, 5) + "\x1b[M" + at(3, 5) + "X", {{3, U"    X"}}, 3, 6},
    {"ICH at column 79 pushes column 79 into 80, scrolling nothing", kNoXenl,
     kNamedRows + at(25, 79) + "X" + at(25, 79) + "\x1b[@Y",
     {{1, U"one"}, {25, blanks(78) + U"YX"}}, 25, 80, 0},
    {"insert mode at column 79 pushes column 79 into 80", kNoXenl,
     kNamedRows + at(25, 79) + "X" + at(25, 79) + "\x1b[4hY\x1b[4l",
     {{1, U"one"}, {25, blanks(78) + U"YX"}}, 25, 80, 0},
    {"ICH of several cells loses the row's end", kXterm,
     at(1, 1) + "abcdef" + at(1, 2) + "\x1b[3@", {{1, U"a   bcdef"}}, 1, 2},
    {"DCH at column 1 pulls the row left, a blank comes in at column 80", kXterm,
     at(2, 1) + "abc" + at(2, 80) + "z" + at(2, 1) + "\x1b[P",
     {{2, U"bc" + blanks(76) + U"z"}}, 2, 1},
    {"DCH of several cells from the middle", kXterm,
     at(1, 1) + "abcdef" + at(1, 2) + "\x1b[3P", {{1, U"aef"}}, 1, 2},
    {"DCH right after DL is an error", kXterm,
     at(3, 5) + "\x1b[M\x1b[P", {}, kAny, kAny, kAny, 0, "DCH in a column that IL or DL"},
    {"insert mode off writes over again", kXterm,
     at(1, 1) + "abc" + at(1, 1) + "\x1b[4hX\x1b[4lY", {{1, U"XYbc"}}, 1, 3},

    // --- A terminal larger than 80x25 ---
    {"the last column of a wider terminal is its own, not column 80", kWide,
     at(1, 80) + "AB" + at(2, 100) + "C", {{1, blanks(79) + U"AB"}, {2, blanks(99) + U"C"}},
     2, 100, 1},
    {"without xenl a wider terminal wraps after its own last column", kWideNoXenl,
     at(1, 100) + "A", {{1, blanks(99) + U"A"}}, 2, 1, 0},
    {"ICH at column 1 pushes column 80 into column 81", kWide,
     at(3, 80) + "z" + at(3, 1) + "\x1b[@", {{3, blanks(80) + U"z"}}, 3, 1},
    {"DCH at column 1 pulls column 81 into 80, a blank comes in at the last column", kWide,
     at(3, 81) + "z" + at(3, 100) + "e" + at(3, 1) + "\x1b[P",
     {{3, blanks(79) + U"z" + blanks(18) + U"e"}}, 3, 1},
    {"a cursor address past the last column of a wider terminal is an error", kWide,
     at(1, 101), {}, kAny, kAny, kAny, 0, "outside the screen"},
    {"IL at row 2 pushes row 25 into row 26", kTall,
     kNamedRows + at(25, 1) + "last" + at(2, 1) + "\x1b[L\r",
     {{2, U""}, {3, U"two"}, {25, U""}, {26, U"last"}}, 2, 1},
    {"DL at row 26 pulls the rows below up, a blank comes in at the last row", kTall,
     at(26, 1) + "x" + at(27, 1) + "y" + at(30, 1) + "z" + at(26, 1) + "\x1b[M\r",
     {{26, U"y"}, {29, U"z"}, {30, U""}}, 26, 1},
    {"LF at row 25 of a taller terminal only moves down", kTall,
     kNamedRows + at(25, 1) + "\n", {{1, U"one"}}, 26, 1},
    {"the region without numbers is the whole of a taller terminal", kLarge,
     kNamedRows + "\x1b[2;25r\x1b[r" + at(40, 1) + "\n", {{1, U"two"}}, 40, 1, kAny, 1},
    {"a region may end below row 25", kTall,
     kNamedRows + "\x1b[2;30r" + at(25, 1) + "\n", {{1, U"one"}, {2, U"two"}}, 26, 1},
    {"a cursor address below the last row of a taller terminal is an error", kTall,
     at(31, 1), {}, kAny, kAny, kAny, 0, "outside the screen"},

    // --- Erasing ---
    {"ED 2 blanks everything, the cursor stays", kXterm,
     kNamedRows + at(3, 3) + "\x1b[2J", {{1, U""}, {5, U""}}, 3, 3},
    {"ED 0 blanks from the cursor on", kXterm,
     kNamedRows + at(3, 3) + "\x1b[J", {{2, U"two"}, {3, U"th"}, {4, U""}}, 3, 3},
    {"ED 1 blanks up to the cursor", kXterm,
     kNamedRows + at(3, 3) + "\x1b[1J", {{2, U""}, {3, U"   ee"}, {4, U"four"}}, 3, 3},
    {"EL 0, 1 and 2", kXterm,
     kNamedRows + at(1, 2) + "\x1b[K" + at(3, 2) + "\x1b[1K" + at(4, 2) + "\x1b[2K",
     {{1, U"o"}, {3, U"  ree"}, {4, U""}}, 4, 2},

    // --- Cursor moves ---
    {"cursor right, left, up and down", kXterm,
     at(10, 10) + "\x1b[5C\x1b[2D\x1b[3A\x1b[B\x1b[C\b", {}, 8, 13},
    {"cursor moves without a count go one cell", kXterm, at(10, 10) + "\x1b[C\x1b[A", {}, 9, 11},
    {"BS at column 1 is an error", kXterm, "\r\b", {}, kAny, kAny, kAny, 0, "would pass the edge"},
    {"cursor right past column 80 is an error", kXterm,
     at(1, 79) + "\x1b[2C", {}, kAny, kAny, kAny, 0, "would pass the edge"},
    {"a cursor address below the screen is an error", kXterm,
     at(26, 1), {}, kAny, kAny, kAny, 0, "outside the screen"},
    {"HVP is a cursor address", kXterm, "\x1b[4;6f", {}, 4, 6},
    {"a cursor address without numbers homes", kXterm, at(4, 4) + "\x1b[H", {}, 1, 1},

    // --- Character sets and bytes ---
    {"UTF-8 glyphs take one cell each", kXterm,
     "\xe2\x94\x8c\xe2\x94\x80\xc3\xa9", {{1, U"\u250c\u2500\u00e9"}}, 1, 4},
    {"a single byte is a Latin-1 glyph where the locale is not UTF-8", kLatin1,
     "\xe9", {{1, U"\u00e9"}}, 1, 2},
    {"C1 bytes are errors where the locale is not UTF-8", kLatin1,
     "\x9b", {}, kAny, kAny, kAny, 0, "C1 control 0x9b"},
    {"the first C1 byte is an error too", kLatin1,
     "\x80", {}, kAny, kAny, kAny, 0, "C1 control 0x80"},
    {"the last C1 byte is an error too", kLatin1,
     "a\x9f", {{1, U"a"}}, kAny, kAny, kAny, 0, "C1 control 0x9f"},
    {"the Latin-1 no-break space and y diaeresis are glyphs", kLatin1,
     "\xa0\xff", {{1, U"\u00a0\u00ff"}}, 1, 3},
    {"ASCII glyphs on an ASCII terminal", kAscii, " ~", {{1, U" ~"}}, 1, 3},
    {"a Latin-1 byte is an error on an ASCII terminal", kAscii,
     "a\xe9", {{1, U"a"}}, kAny, kAny, kAny, 0, "byte 0xe9 on an ASCII terminal"},
    {"UTF-8 is an error on an ASCII terminal", kAscii,
     "\xc3\xa9", {}, kAny, kAny, kAny, 0, "byte 0xc3 on an ASCII terminal"},
    {"a C1 byte is an error on an ASCII terminal", kAscii,
     "\x85", {}, kAny, kAny, kAny, 0, "byte 0x85 on an ASCII terminal"},
    {"C1 controls as UTF-8 are errors", kXterm,
     "\xc2\x9b", {}, kAny, kAny, kAny, 0, "C1 control"},
    {"an overlong UTF-8 form is an error", kXterm,
     "\xe0\x80\xaf", {}, kAny, kAny, kAny, 0, "malformed UTF-8"},
    {"a cut UTF-8 sequence is an error", kXterm,
     "\xe2\x94" "A", {}, kAny, kAny, kAny, 0, "cut short"},
    {"a lone continuation byte is an error", kXterm,
     "\x80", {}, kAny, kAny, kAny, 0, "cannot begin UTF-8"},
    {"a tab is an error", kXterm, "a\tb", {}, kAny, kAny, kAny, 0, "control byte 0x09"},
    {"NUL is an error", kXterm, std::string("a\0b", 3), {}, kAny, kAny, kAny, 0, "0x00"},
    {"DEL is an error", kXterm, "a\x7f", {}, kAny, kAny, kAny, 0, "control byte 0x7f"},
    {"form feed is an error", kXterm, "\f", {}, kAny, kAny, kAny, 0, "control byte 0x0c"},
    {"a bell changes nothing on the screen", kXterm, "a\ab", {{1, U"ab"}}, 1, 3},
    {"an escape sequence it does not know is an error", kXterm,
     "\x1b" "7", {}, kAny, kAny, kAny, 0, "unknown escape sequence ESC 7"},
    {"a control sequence it does not know is an error", kXterm,
     "\x1b[S", {}, kAny, kAny, kAny, 0, "unknown control sequence ESC [S"},
    {"a private mode it does not know is an error", kXterm,
     "\x1b[?1049h", {}, kAny, kAny, kAny, 0, "unknown DEC private mode 1049"},
    {"a control byte inside a control sequence is an error", kXterm,
     "\x1b[1\n;2H", {}, kAny, kAny, kAny, 0, "inside the control sequence"},
    {"the keypad's and the cursor keys' modes show nothing", kXterm,
     "\x1b[?1h\x1b=\x1b[?1l\x1b>\x1b[?12l", {{1, U""}}, 1, 1},
    {"the interpreter stops at its first error", kXterm,
     "a\tbc", {{1, U"a"}}, 1, 2, kAny, 0, "byte 1: control byte 0x09"},
};
// clang-format on

class Streams : public ::testing::TestWithParam<Case> {};

// Runs one line of the table. The screen is compared after an error as well, which shows what was
// drawn before the interpreter stopped.
TEST_P(Streams, ShowWhatATerminalShows) {
  const Case& c = GetParam();
  TerminalInterpreter t(c.kind);
  // Fed in two pieces cut in the middle, as a sequence may arrive.
  const std::string_view bytes = c.bytes;
  // The cut falls wherever half the length is, often inside a sequence: the 6 bytes of ESC [5;5r
  // arrive as ESC [5 and ;5r, so the parser's state has to last from one call to the next. A
  // stream of one byte gives an empty first piece. An error has to last too: of "a\tbc" the first
  // piece already holds the bad tab, and the b and c of the second must not be drawn.
  t.feed(bytes.substr(0, bytes.size() / 2));
  t.feed(bytes.substr(bytes.size() / 2));
  // An empty expectation demands that there was no error at all. It needs a branch of its own,
  // because every string contains the empty one and the search below would accept any message.
  if (*c.error == '\0') {
    EXPECT_EQ(t.error(), "");
  } else {
    EXPECT_NE(t.error().find(c.error), std::string::npos) << "error: " << t.error();
  }
  // An error case may list rows too: "a\xe9" on the ASCII terminal stops at its second byte, with
  // the a still in row 1.
  for (const auto& [row, text] : c.rows) {
    EXPECT_EQ(row_text(t, row), text) << "row " << row;
  }
  if (c.row != kAny) {
    EXPECT_EQ(t.cursor_row(), c.row);
  }
  if (c.column != kAny) {
    EXPECT_EQ(t.cursor_column(), c.column);
  }
  if (c.pending != kAny) {
    // Turns the expected 0 or 1 into a bool; kAny has been left out by the condition above, so it
    // does not pass for "not pending".
    EXPECT_EQ(t.wrap_pending(), c.pending == 1);
  }
  // Left out for error cases, whose 0 in this place only fills the position before the error text.
  if (*c.error == '\0') {
    EXPECT_EQ(t.top_row_moves(), c.top_row_moves);
  }
}

// GoogleTest takes only letters, digits and underscores in a parameter's name, so "CR ends the
// pending wrap" becomes CR_ends_the_pending_wrap. Names must also differ after this change: two
// cases that differ only in punctuation would collide.
INSTANTIATE_TEST_SUITE_P(Table, Streams, ::testing::ValuesIn(kCases), [](const auto& info) {
  std::string name = info.param.name;
  for (char& c : name) {
    // The cast is needed because isalnum is undefined for negative values, which a plain char may
    // have.
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  }
  return name;
});

// --- Attributes and colours ---

constexpr TerminalColour kDefault{};
// A palette colour by its number. The SGR codes map onto it by range: 31 is 1, 42 is 2, and the
// bright codes go on from 8, so 90 is 8 and 97 is 15.
constexpr TerminalColour indexed(int n) { return {TerminalColour::kIndexed, n}; }
// Red is in the highest of the three bytes: 170;85;0 in a sequence is 0xaa5500 here.
constexpr TerminalColour rgb(int value) { return {TerminalColour::kRgb, value}; }

// Builds the expected attributes and leaves the glyph and all other members at their defaults. The
// result can therefore be compared with the interpreter's pen and also with a cell that an erase
// or an insert has blanked.
ScreenCell pen(TerminalColour fg, TerminalColour bg, bool bold = false, bool blink = false,
               bool reverse = false) {
  ScreenCell p;
  p.fg = fg;
  p.bg = bg;
  p.bold = bold;
  p.blink = blink;
  p.reverse = reverse;
  return p;
}

// Each stream is checked twice: in the pen it leaves, and in the cell that a glyph written with
// that pen gets.
TEST(TerminalInterpreter, SelectGraphicRendition) {
  struct Row {
    const char* name;
    std::string bytes;
    ScreenCell pen;
  };
  // Turns on three attributes and two colours, so that a following reset has something to clear
  // and a code that ends one attribute can be seen to leave the others alone.
  const std::string all_on = "\x1b[1m\x1b[5m\x1b[7m\x1b[31m\x1b[42m";
  const Row rows[] = {
      {"each attribute on its own", all_on, pen(indexed(1), indexed(2), true, true, true)},
      {"joined in one sequence", "\x1b[1;5;7;31;42m",
       pen(indexed(1), indexed(2), true, true, true)},
      {"SGR 0 resets everything", all_on + "\x1b[0m", pen(kDefault, kDefault)},
      {"an empty SGR resets everything", all_on + "\x1b[m", pen(kDefault, kDefault)},
      {"SGR 10 is the primary font: no change", all_on + "\x1b[0;10m", pen(kDefault, kDefault)},
      {"a reset inside a joined sequence", "\x1b[1;31;0;5m", pen(kDefault, kDefault, false, true)},
      {"22, 25 and 27 end one attribute each", all_on + "\x1b[22m",
       pen(indexed(1), indexed(2), false, true, true)},
      {"25 ends blinking", all_on + "\x1b[25;27m", pen(indexed(1), indexed(2), true)},
      {"39 and 49 give the default colours back", all_on + "\x1b[39;49m",
       pen(kDefault, kDefault, true, true, true)},
      {"the bright colours", "\x1b[97;107m", pen(indexed(15), indexed(15))},
      {"bright and normal", "\x1b[90;40m", pen(indexed(8), indexed(0))},
      {"256 colours", "\x1b[38;5;200;48;5;3m", pen(indexed(200), indexed(3))},
      {"256 colours with colons", "\x1b[38:5:9m", pen(indexed(9), kDefault)},
      {"RGB", "\x1b[38;2;170;85;0;48;2;0;0;170m", pen(rgb(0xaa5500), rgb(0x0000aa))},
      {"RGB with colons and a colour space", "\x1b[38:2::255:85:85m", pen(rgb(0xff5555), kDefault)},
      {"RGB with colons and no colour space", "\x1b[1;48:2:1:2:3m",
       pen(kDefault, rgb(0x010203), true)},
  };
  for (const Row& row : rows) {
    // A fresh interpreter for each row, so no attribute carries over from the row before.
    TerminalInterpreter t(kXterm);
    // The added x lands in row 1, column 1, since the sequences before it do not move the cursor.
    t.feed(row.bytes + "x");
    EXPECT_EQ(t.error(), "") << row.name;
    EXPECT_EQ(t.pen(), pen(row.pen.fg, row.pen.bg, row.pen.bold, row.pen.blink, row.pen.reverse))
        << row.name;
    // The cell must equal the pen in everything but the glyph.
    ScreenCell shown = row.pen;
    shown.glyph = U'x';
    EXPECT_EQ(t.cell(1, 1), shown) << row.name;
  }
}

TEST(TerminalInterpreter, SgrItCannotShowIsAnError) {
  // The list mixes codes the interpreter does not model (4, 3, 11) with malformed ones: 38;5
  // without its number, 38;2 with two of three components, an index of 256 where 255 is the last,
  // a colon part after a code that takes none, a colour form that is neither 2 nor 5, and a
  // private marker.
  const char* const wrong[] = {"\x1b[4m",        "\x1b[3m",        "\x1b[38;5m",
                               "\x1b[38;2;1;2m", "\x1b[38;5;256m", "\x1b[1:2m",
                               "\x1b[38;7;1m",   "\x1b[?1m",       "\x1b[11m"};
  for (const char* bytes : wrong) {
    TerminalInterpreter t(kXterm);
    t.feed(bytes);
    // Skips the escape byte, so the message prints the readable rest and does not send a control
    // sequence to the terminal running the tests.
    EXPECT_NE(t.error(), "") << bytes + 1;
  }
}

// The pen is set to bold, reverse, foreground 3 and background 4, and only the background may
// reach the blanked cells.
TEST(TerminalInterpreter, ErasedCellsTakeTheCurrentBackgroundOnly) {
  TerminalInterpreter t(kXterm);
  // The abc is written before the pen changes. CR and EL then blank row 1, and ICH at row 2,
  // column 1 inserts one blank, so the two rows test an erase and an insert.
  t.feed("abc\x1b[1;7;33;44m\r\x1b[K\x1b[2;1H\x1b[@");
  ASSERT_EQ(t.error(), "");
  for (int row : {1, 2}) {
    EXPECT_EQ(t.cell(row, 1), pen(kDefault, indexed(4))) << "row " << row;
  }
}

// On a larger terminal every erase, insert, delete and scroll reaches its own last
// column and row, outside the console: the cells that come in take the pen's background.
TEST(TerminalInterpreter, CellsThatComeInOutsideTheConsoleTakeTheBackground) {
  struct Row {
    const char* name;
    std::string bytes;
    // Outside means past column 80 or row 25; the terminal here has 132 columns and 40 rows. DCH
    // at column 1 brings its blank in at column 132, and DL at row 2 brings its blank row in at
    // row 40.
    int row, column;  // a cell outside the console that came in
  };
  const std::string coloured = "\x1b[44m";
  // Where a row sets a region, the cursor address comes after it, because setting a region homes
  // the cursor. The streams that end in IL or DL need no CR: the column left unknown matters only
  // to a later glyph or relative move.
  const Row rows[] = {
      {"DCH at column 1", coloured + at(3, 1) + "\x1b[P", 3, 132},
      {"ICH at column 81", coloured + at(3, 81) + "\x1b[@", 3, 81},
      {"EL", coloured + at(3, 1) + "\x1b[K", 3, 81},
      {"ED", coloured + "\x1b[2J", 40, 132},
      {"DL at row 2", coloured + at(2, 1) + "\x1b[M", 40, 1},
      {"IL at row 2", coloured + at(2, 1) + "\x1b[L", 2, 81},
      {"IND at a region's bottom",
       "\x1b[2;25r" + coloured + at(25, 1) +
           "\x1b"
           "D",
       25, 100},
      {"RI at a region's top", "\x1b[2;25r" + coloured + at(2, 1) + "\x1bM", 2, 100},
  };
  for (const Row& row : rows) {
    TerminalInterpreter t(kLarge);
    t.feed(row.bytes);
    // ASSERT leaves the test at the first stream with an error, since the cells after a stopped
    // stream would show nothing about filling.
    ASSERT_EQ(t.error(), "") << row.name;
    EXPECT_EQ(t.cell(row.row, row.column), pen(kDefault, indexed(4))) << row.name;
  }
}

// --- The alternate character set ---

TEST(TerminalInterpreter, AlternateCharacterSet) {
  struct Row {
    const char* name;
    std::string bytes;
    // Its length is also the number of cells checked, so it needs one entry for each q in the
    // stream.
    std::vector<bool> alternate;  // of the cells from column 1 on, each showing 'q'
  };
  const Row rows[] = {
      {"ESC ( 0 draws lines in G0, ESC ( B ends it", "q\x1b(0q\x1b(Bq", {false, true, false}},
      {"SO draws with G1 once it holds the lines", "\x1b)0q\x0eq\x0fq", {false, true, false}},
      {"SO with G1 still ASCII draws letters", "\x0eq\x0fq", {false, false}},
      {"SI shows G0 even when G0 is the line set", "\x1b(0\x0eq\x0fq\x1b(B", {false, true}},
  };
  for (const Row& row : rows) {
    TerminalInterpreter t(kLatin1);
    t.feed(row.bytes);
    ASSERT_EQ(t.error(), "") << row.name;
    for (std::size_t i = 0; i < row.alternate.size(); ++i) {
      const ScreenCell& cell = t.cell(1, static_cast<int>(i) + 1);
      EXPECT_EQ(cell.glyph, U'q') << row.name << ", column " << i + 1;
      EXPECT_EQ(cell.alternate, row.alternate[i]) << row.name << ", column " << i + 1;
    }
    // Each stream ends with ASCII shown again. In the second row G1 still holds the line set at
    // the end, but SI has gone back to G0, so the set is not in use.
    EXPECT_EQ(t.alternate_set_in_use(), false) << row.name;
  }
}

// The modes a program may leave the terminal in, and their ordinary state.
struct Modes {
  // The defaults are the ordinary state of a terminal with 25 rows; a taller one would start with
  // a larger region_bottom and differ from Modes{}.
  int region_top = 1, region_bottom = 25;
  // These seven are filled by position in modes_of and in the test, and two of them swapped in one
  // place would still compile, so the order has to stay the same in all three.
  bool insert = false, newline = false, autowrap = true, origin = false, line_drawing = false,
       reversed = false, cursor_visible = true;
  // A member added later is compared too, but it keeps its default until modes_of fills it.
  bool operator==(const Modes&) const = default;
};

Modes modes_of(const TerminalInterpreter& t) {
  return {t.region_top(),           t.region_bottom(),   t.insert_mode(),
          t.newline_mode(),         t.autowrap(),        t.origin_mode(),
          t.alternate_set_in_use(), t.screen_reversed(), t.cursor_visible()};
}

TEST(TerminalInterpreter, ModesAnEarlierProgramMayHaveLeft) {
  TerminalInterpreter t(kXterm);
  // A new interpreter has to start in the ordinary state, or the comparison after the resets would
  // prove little.
  EXPECT_TRUE(modes_of(t) == Modes{});
  // Moves each member of Modes away from its default: region 5 to 20, insert and newline mode on,
  // autowrap off, origin mode on, the line set in G0, the screen reversed and the cursor hidden.
  t.feed("\x1b[5;20r\x1b[4h\x1b[20h\x1b[?7l\x1b[?6h\x1b(0\x1b[?5h\x1b[?25l");
  ASSERT_EQ(t.error(), "");
  // The parentheses around the braces are needed because the preprocessor would otherwise take the
  // commas inside them as separators of macro arguments.
  EXPECT_TRUE(modes_of(t) == (Modes{5, 20, true, true, false, true, true, true, false}));
  // Undoes each of these on the same interpreter. ESC [r without numbers gives the region back its
  // full height, 1 to 25. The ?12l among them has no member in Modes and only has to be accepted
  // without an error.
  t.feed("\x1b[r\x1b[4l\x1b[20l\x1b[?7h\x1b[?6l\x1b(B\x1b[?5l\x1b[?12l\x1b[?25h");
  ASSERT_EQ(t.error(), "");
  EXPECT_TRUE(modes_of(t) == Modes{});
}

}  // namespace
}  // namespace pagorin::reference
