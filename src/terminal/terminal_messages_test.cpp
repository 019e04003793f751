/*
 * Checks the text and line breaking of the notice for a terminal that is too small, and the
 * message chosen for a failed terminal set-up. The wrapped lines are joined again with blanks, so
 * a lost, split or repeated word shows up whatever the width.
 */
#include "terminal/terminal_messages.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace pagorin {
namespace {

std::string joined(const std::vector<std::string>& lines) {
  std::string all;
  for (const std::string& l : lines) all += (all.empty() ? "" : " ") + l;
  return all;
}

TEST(SizeNotice, ReadsWholeAtAnyWidth) {
  // With a two-digit width the notice is 62 characters long: 62 is the exact fit, and 40, 20 and
  // 12 force breaks.
  for (int width : {79, 63, 62, 40, 20, 12}) {
    const std::vector<std::string> lines = size_notice(width, 10);
    EXPECT_EQ(joined(lines), "pagorin needs a terminal of at least 80x25; this one is " +
                                 std::to_string(width) + "x10.")
        << width;
    for (const std::string& l : lines) EXPECT_LE(l.size(), static_cast<std::size_t>(width));
  }
  // The first line has 36 characters; "80x25;" with its blank would make it 43, over the 40
  // allowed.
  EXPECT_EQ(size_notice(40, 10), (std::vector<std::string>{"pagorin needs a terminal of at least",
                                                           "80x25; this one is 40x10."}));
}

TEST(SizeNotice, TinyTerminals) {
  // A word wider than the terminal is cut; more lines than rows: the last one says so.
  EXPECT_EQ(size_notice(5, 30).front(), "pagor");
  const std::vector<std::string> two = size_notice(20, 2);
  ASSERT_EQ(two.size(), 2u);
  EXPECT_EQ(two.back().back(), '>');
  EXPECT_LE(two.back().size(), 20u);
  EXPECT_TRUE(size_notice(0, 0).empty());
}

TEST(SetupFailure, OneMessagePerCause) {
  EXPECT_EQ(setup_failure("nosuch", 0, ENOENT),
            "terminal type 'nosuch' is not known: there is no description of it");
  EXPECT_EQ(setup_failure("lpr", 1, 0),
            "terminal type 'lpr' is a hard-copy terminal, which cannot show a screen");
  EXPECT_EQ(setup_failure("xterm", -1, ENOENT),
            "no terminal description database was found (is ncurses-base installed?)");
  // Status 0 again, as for "nosuch": only the errno value tells an unknown type from a description
  // that cannot be read.
  EXPECT_EQ(setup_failure("xterm", 0, EMFILE),
            "cannot read the description of terminal type 'xterm': Too many open files");
}

}  // namespace
}  // namespace pagorin
