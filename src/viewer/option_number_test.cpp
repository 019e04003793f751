/*
 * Checks the number reader against tables of texts, some with the number expected and others with
 * the error code expected. A smaller set runs again while the thread uses a locale with a decimal
 * comma, to show that the result does not depend on it. Exceptions are caught inside the loops, so
 * one bad row does not keep the later ones from being checked.
 */
#include "viewer/option_number.h"

#include <gtest/gtest.h>
#include <locale.h>

#include <clocale>
#include <string>

#include "model/viewer_error.h"
#include "test_support.h"

namespace pagorin {
namespace {

// In the tables of accepted texts the value is the number expected; in those of refused texts it
// is the ViewerError code.
struct NumberCase {
  std::string text;
  int value;
};

// The halves show ties going to the even neighbour: 1.5 and 2.5 both give 2, 3.5 gives 4 and
// 32766.5 gives 32766.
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
      {"&HA", 10},      {"&HaB", 171},      {"-32768%", -32768}, {"32767%", 32767},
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

// A locale whose decimal separator is a comma: the system's own, or one built for the
// test; null when neither can be had.
locale_t decimal_comma_locale() {
  // Looked up or built once, on the first call; later calls get the same handle.
  static const locale_t locale =
      testing::locale_for_test(LC_NUMERIC_MASK, "de_DE.UTF-8", "de_DE", "UTF-8");
  return locale;
}

// The thread reads numbers in a locale for as long as it lives.
class NumbersIn {
 public:
  // uselocale switches the calling thread only and returns the locale it had, which the destructor
  // puts back even when an assertion leaves the test early.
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
  // Makes sure the comma is really in force. Without it the cases below could pass under a decimal
  // point and prove nothing.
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
  // Here the second member is an error code. 1.8E308 lies just above the largest double, so it is
  // read as infinity and raises 6.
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

// The pairs at the 32-bit limit tell the two errors apart: "2147483647&" fits its mark and fails
// only the 16-bit range, giving 6, while "2147483648&" no longer fits the mark and gives 13.
TEST(ReadOptionNumber, RaisesOverflowAndTypeMismatch) {
  // clang-format off
  const NumberCase cases[] = {
      {"99999", 6},       {"32767.5", 6},     {"&H10000", 6},   {"&HFFFF&", 6},
      {"1E400", 6},       {"&H123456789", 6}, {"1.5%", 13},     {"1E1%", 13},
      {"99999%", 13},     {"&H10000%", 13},   {"1.5&", 13},     {"3000000000&", 13},
      {"99999&", 6},      {"32768%", 13},     {"-32769%", 13},  {"2147483648&", 13},
      {"-2147483649&", 13}, {"2147483647&", 6}, {"-2147483648&", 6},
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

}  // namespace
}  // namespace pagorin
