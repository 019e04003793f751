/*
 * Runs both reports on a ScriptedDevice, whose script supplies the keys and which records the
 * frames shown and the plain text written. The drawn report is checked in the single frame
 * captured before the key clears it; what the key leaves behind is read from screen.cells(). Rows
 * and columns count from 1, and colours are given as foreground, then background.
 */
#include "screen/error_screen.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "screen/scripted_device.h"
#include "screen/text_screen.h"
#include "test_support.h"

namespace pagorin {
namespace {

using testing::row_has_colours;
using testing::row_text;

// Both columns belong to the box, so its width is last - first + 1, six more than the message's
// length.
struct BoxCase {
  int code;
  const char* message;
  int first, last;  // box columns
};

TEST(ErrorScreen, MessageAndBoxForEachCode) {
  // clang-format off
  const BoxCase cases[] = {
      {62, "Other error", 32, 48},         {13, "Other error", 32, 48},
      {2, "Syntax error", 32, 49},         {5, "Illegal function call", 28, 54},
      {6, "Overflow", 34, 47},             {7, "Out of memory", 32, 50},
      {14, "Out of string space", 28, 52}, {51, "Internal error", 31, 50},
      {53, "File not found", 31, 50},      {54, "Bad file mode", 32, 50},
      {255, "Other error", 32, 48},
  };
  // clang-format on
  for (const BoxCase& c : cases) {
    EXPECT_EQ(error_message(static_cast<int16_t>(c.code)), c.message) << c.code;
    ScriptedDevice device({{}, {{"x"}}});
    TextScreen screen(device);
    EXPECT_EQ(show_error_screen(static_cast<int16_t>(c.code), screen), c.code);
    ASSERT_EQ(device.frames().size(), 1u) << c.code;
    const CellGrid& shown = device.frames()[0];
    const int width = c.last - c.first + 1;
    const std::string h(width - 2, static_cast<char>(196));
    EXPECT_EQ(row_text(shown, 10, c.first, c.last),
              static_cast<char>(218) + h + static_cast<char>(191))
        << c.code;
    // The text starts past the vertical line and two blanks: for code 53 it runs from column 34 to
    // 47.
    EXPECT_EQ(row_text(shown, 12, c.first + 3,
                       c.first + 2 + static_cast<int>(std::string(c.message).size())),
              c.message)
        << c.code;
    EXPECT_EQ(row_text(shown, 14, c.first, c.last),
              static_cast<char>(192) + h + static_cast<char>(217))
        << c.code;
    // The cells on both sides must still be background, so a box that is too wide fails here even
    // where its text matches.
    for (int r = 10; r <= 14; ++r) {
      EXPECT_TRUE(row_has_colours(shown, r, c.first, c.last, 0, 7)) << c.code << " row " << r;
      EXPECT_TRUE(row_has_colours(shown, r, 1, c.first - 1, 1, 1)) << c.code << " row " << r;
      EXPECT_TRUE(row_has_colours(shown, r, c.last + 1, 80, 1, 1)) << c.code << " row " << r;
    }
  }
}

TEST(ErrorScreen, TheWholeReportForAMissingFile) {
  ScriptedDevice device({{}, {{"x"}}});
  TextScreen screen(device);
  // Row 5 is among the rows checked for blanks below, so this text shows whether the report covers
  // old content.
  screen.move_to(5, 5);
  screen.write_text("left over from before");
  show_error_screen(53, screen);
  const CellGrid& shown = device.frames()[0];

  EXPECT_EQ(row_text(shown, 2, 27, 53), "... ---  OLM VIEWER --- ...");
  EXPECT_TRUE(row_has_colours(shown, 2, 27, 53, 14, 1));
  // The number is written with a blank before and after it, so red on black ends at column 49.
  EXPECT_EQ(row_text(shown, 7, 32, 49), "ERROR NUMBER:  53 ");
  EXPECT_TRUE(row_has_colours(shown, 7, 32, 49, 4, 0));
  EXPECT_TRUE(row_has_colours(shown, 7, 50, 80, 1, 1));
  EXPECT_EQ(row_text(shown, 12, 31, 50),
            std::string(1, static_cast<char>(179)) + "  File not found  " + static_cast<char>(179));
  EXPECT_EQ(row_text(shown, 20, 8, 75),
            "Please write down where the error occured, how it manifested itself,");
  EXPECT_EQ(row_text(shown, 21, 8, 75),
            " the error code and line number if given, and send it via Email to  ");
  // The last of these 46 cells is background: 23 blanks and the 22 characters of the address fill
  // 45.
  EXPECT_EQ(row_text(shown, 22, 8, 53), std::string(23, ' ') + "olm-viewer@example.org ");
  EXPECT_TRUE(row_has_colours(shown, 20, 8, 75, 15, 1));
  // Everything else is a blue blank.
  for (int r : {1, 3, 4, 5, 6, 8, 9, 15, 16, 17, 18, 19, 23, 24, 25}) {
    EXPECT_EQ(row_text(shown, r), std::string(80, ' ')) << "row " << r;
    EXPECT_TRUE(row_has_colours(shown, r, 1, 80, 1, 1)) << "row " << r;
  }

  // After the key: blank in light grey on black, cursor home.
  for (int r = 1; r <= 25; ++r) {
    EXPECT_EQ(row_text(screen.cells(), r), std::string(80, ' '));
    EXPECT_TRUE(row_has_colours(screen.cells(), r, 1, 80, 7, 0));
  }
  EXPECT_EQ(screen.cursor_row(), 1);
  EXPECT_EQ(screen.cursor_column(), 1);
}

// The first script entry is there before any wait, so the report takes "k" without waiting. On the
// second device the wait yields one press but no key; show_error_screen has to go on waiting, and
// the script runs out.
TEST(ErrorScreen, ATypedAheadKeyEndsItAtOnceAndAModifierAloneDoesNot) {
  ScriptedDevice typed({{{"k"}}});
  TextScreen a(typed);
  show_error_screen(53, a);
  EXPECT_EQ(typed.waits(), 0);

  ScriptedDevice modifier({{}, {{}, 1}});
  TextScreen b(modifier);
  EXPECT_THROW(show_error_screen(53, b), ScriptEnded);  // still waiting for a real key
}

// Lengths 11 and 13 meet at 32, and 19 and 21 at 28, which neither always rounding up nor always
// rounding down would give; 14 leaves no half to round.
TEST(ErrorScreen, BoxColumnRoundsHalvesToEven) {
  EXPECT_EQ(error_box_column(11), 32);  // 32.5
  EXPECT_EQ(error_box_column(21), 28);  // 27.5
  EXPECT_EQ(error_box_column(13), 32);  // 31.5
  EXPECT_EQ(error_box_column(19), 28);  // 28.5
  EXPECT_EQ(error_box_column(14), 31);
}

// The codes with a message of their own are the ones the report names; the fatal report
// says "Unprintable error" for every other code, whatever error_message shows for it.
TEST(FatalReport, NamesOnlyTheCodesWithMessagesOfTheirOwn) {
  const std::set<int> own = {2, 5, 6, 7, 14, 51, 53, 54};
  for (int code = 1; code <= 255; ++code) {
    const auto c = static_cast<int16_t>(code);
    EXPECT_EQ(has_error_message(c), own.count(code) == 1) << code;
    ScriptedDevice device;
    // Away from a terminal there is no prompt, so the output is the report alone.
    device.set_plain_at_terminal(false);
    TextScreen screen(device);
    show_fatal_report(c, screen);
    const std::string message =
        own.count(code) == 1 ? std::string(error_message(c)) : "Unprintable error";
    EXPECT_EQ(device.plain_output(), "\n" + message + " in module PAGORIN at show_error_screen\n")
        << code;
  }
}

// The device counts as a terminal unless told otherwise. The last newline is written after the
// key, and code 99 is still the exit status although the text cannot name it.
TEST(FatalReport, PlainTextWithAWaitOnlyOnTheConsole) {
  ScriptedDevice console;
  TextScreen a(console);
  EXPECT_EQ(show_fatal_report(14, a), 14);
  EXPECT_TRUE(console.ended());
  EXPECT_EQ(console.plain_output(),
            "\nOut of string space in module PAGORIN at show_error_screen\n"
            "\nHit any key to return to system\n");
  EXPECT_EQ(console.plain_keys_waited(), 1);

  ScriptedDevice redirected;
  redirected.set_plain_at_terminal(false);
  TextScreen b(redirected);
  EXPECT_EQ(show_fatal_report(99, b), 99);
  EXPECT_EQ(redirected.plain_output(),
            "\nUnprintable error in module PAGORIN at show_error_screen\n");
  EXPECT_EQ(redirected.plain_keys_waited(), 0);
}

}  // namespace
}  // namespace pagorin
