/*
 * Checks the limit arithmetic on a table of soft and hard limits, without touching the limits of
 * the test process.
 */
#include "process/process_limits.h"

#include <gtest/gtest.h>

namespace pagorin {
namespace {

TEST(ProcessLimits, TheStackLimitIsRaisedAsFarAsTheHardLimitAllows) {
  constexpr rlim_t KiB = 1024, kUnlimited = RLIM_INFINITY;
  // The rows at 128 KiB and one byte below it pin the boundary: exactly kStackNeeded is enough.
  // Rows with a low hard limit show that raising may stop short of kStackWanted.
  struct {
    const char* name;
    rlim_t current, hard;
    rlim_t asked;
    bool enough;  // after the limit asked for
  } cases[] = {
      {"exactly 128 KiB, no room to raise", 128 * KiB, 128 * KiB, 128 * KiB, true},
      {"exactly 128 KiB, raised", 128 * KiB, kUnlimited, 256 * KiB, true},
      {"just below 128 KiB, no room", 128 * KiB - 1, 128 * KiB - 1, 128 * KiB - 1, false},
      {"96 KiB, raised to what is wanted", 96 * KiB, kUnlimited, 256 * KiB, true},
      {"96 KiB, raised to the hard limit", 96 * KiB, 200 * KiB, 200 * KiB, true},
      {"96 KiB, raised to a hard limit still too small", 64 * KiB, 96 * KiB, 96 * KiB, false},
      {"96 KiB, hard limit 96 KiB", 96 * KiB, 96 * KiB, 96 * KiB, false},
      {"already enough", 8192 * KiB, kUnlimited, 8192 * KiB, true},
      {"unlimited", kUnlimited, kUnlimited, kUnlimited, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(stack_limit_to_ask(c.current, c.hard), c.asked);
    // Fed from the table rather than from the call above, so each function is judged on its own.
    EXPECT_EQ(stack_is_enough(c.asked), c.enough);
  }
}

}  // namespace
}  // namespace pagorin
