/*
 * Drives the pacer with a clock that the tests set by hand, so the intervals are checked to the
 * millisecond without waiting.
 */
#include "viewer/progress_pacer.h"

#include <gtest/gtest.h>

#include <vector>

namespace pagorin {
namespace {

using std::chrono::milliseconds;

// The pacer asked at these times (in ms from the start of a pass): the answers.
std::vector<bool> answers(const std::vector<int>& times_ms) {
  // Declared before the pacer, whose clock function refers to this variable and sees each new
  // value.
  ProgressPacer::Clock::time_point now{};
  ProgressPacer pacer([&now] { return now; });
  pacer.start();
  std::vector<bool> due;
  for (const int t : times_ms) {
    now = ProgressPacer::Clock::time_point{} + milliseconds(t);
    due.push_back(pacer.due());
  }
  return due;
}

TEST(ProgressPacer, NothingForHalfASecondThenAtMostFourTimesASecond) {
  const struct {
    const char* name;
    std::vector<int> times_ms;
    std::vector<bool> due;
  } cases[] = {
      {"a pass over within the half second shows nothing", {0, 100, 499}, {0, 0, 0}},
      {"at the half second, then not for a quarter", {499, 500, 501, 749, 750}, {0, 1, 0, 0, 1}},
      {"a late step counts from when it is shown", {900, 1100, 1149, 1150}, {1, 0, 0, 1}},
      {"steps far apart are each shown", {600, 2000, 5000}, {1, 1, 1}},
  };
  for (const auto& c : cases) {
    std::vector<bool> expected(c.due.begin(), c.due.end());
    EXPECT_EQ(answers(c.times_ms), expected) << c.name;
  }
}

// A new start replaces the old deadline. After the notice at 600 ms the next was due at 850, but
// the restart moves it to 1100, so 1000 is refused and 1100 accepted.
TEST(ProgressPacer, EachPassWaitsItsOwnHalfSecond) {
  ProgressPacer::Clock::time_point now{};
  ProgressPacer pacer([&now] { return now; });
  pacer.start();
  now += milliseconds(600);
  EXPECT_TRUE(pacer.due());
  pacer.start();  // the next pass: a reread after a move
  now += milliseconds(400);
  EXPECT_FALSE(pacer.due());
  now += milliseconds(100);
  EXPECT_TRUE(pacer.due());
}

}  // namespace
}  // namespace pagorin
