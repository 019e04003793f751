/*
 * Turns number text into a 16-bit value or an error code. read_number skips leading blanks and
 * sends text that starts with "&" to read_radix, the rest to read_decimal. Both stop at the first
 * character that does not belong to the number, look at it for a "%" or "&" mark, and ignore what
 * follows. Decimal text is gathered as digits plus a power of ten, converted once to a double, and
 * only then rounded to the result.
 */
#include "reference/number_reader.h"

#include <charconv>
#include <cmath>
#include <system_error>

namespace pagorin::reference {
namespace {

constexpr int kOverflow = 6;
constexpr int kTypeMismatch = 13;
constexpr int64_t kShortMin = -32768;
constexpr int64_t kShortMax = 32767;
constexpr int64_t kLongMin = -2147483648LL;
constexpr int64_t kLongMax = 2147483647LL;
constexpr uint64_t kShortDigits = 0xFFFF;
constexpr uint64_t kLongDigits = 0xFFFFFFFF;

char capital(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }

bool is_spacing(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// The character at i, or 0 past the end (0 is no mark and no digit).
char at(std::string_view s, std::size_t i) { return i < s.size() ? s[i] : '\0'; }

NumberReading fail(int code) { return {code, 0}; }

// Rounds half to even without the floating-point environment.
NumberReading round_to_short(double value) {
  // 2.5 stays at 2 and 3.5 goes to 4; -2.5 floors to -3, which is odd, and goes up to -2. The
  // range is tested after rounding, so 32767.5 overflows while -32768.5 becomes -32768.
  double whole = std::floor(value);
  const double fraction = value - whole;
  if (fraction > 0.5 || (fraction == 0.5 && std::fmod(whole, 2.0) != 0.0)) whole += 1.0;
  if (whole < static_cast<double>(kShortMin) || whole > static_cast<double>(kShortMax)) {
    return fail(kOverflow);
  }
  return {0, static_cast<int16_t>(static_cast<int64_t>(whole))};
}

int hex_digit(char c) {
  c = capital(c);
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

NumberReading read_radix(std::string_view s, std::size_t i) {
  // i stands on the "&".
  ++i;
  // Without a letter the digits are octal. No digits at all, as in "&H", read as 0.
  int base = 8;
  if (capital(at(s, i)) == 'H') {
    base = 16;
    ++i;
  } else if (capital(at(s, i)) == 'O') {
    ++i;
  }
  uint64_t digits = 0;
  bool too_long = false;
  for (;; ++i) {
    const int d = hex_digit(at(s, i));
    if (d < 0 || d >= base) break;
    // Digits past 32 bits are still consumed but no longer added, so the 64-bit sum cannot wrap
    // however long the text is.
    if (!too_long) {
      digits = digits * static_cast<uint64_t>(base) + static_cast<uint64_t>(d);
      if (digits > kLongDigits) too_long = true;
    }
  }
  if (too_long) return fail(kOverflow);
  const char mark = at(s, i);
  if (mark == '%' && digits > kShortDigits) return fail(kTypeMismatch);
  int64_t reading;
  // Up to 16 bits the pattern is taken as a signed short: &HFFFF is -1. A "&" mark forces the
  // 32-bit reading, so &HFFFF& is 65535 and overflows, while &HFFFFFFFF is -1 again.
  if (digits <= kShortDigits && mark != '&') {
    reading =
        digits >= 0x8000 ? static_cast<int64_t>(digits) - 0x10000 : static_cast<int64_t>(digits);
  } else {
    reading = digits >= 0x80000000ULL ? static_cast<int64_t>(digits) - 0x100000000LL
                                      : static_cast<int64_t>(digits);
  }
  if (reading < kShortMin || reading > kShortMax) return fail(kOverflow);
  return {0, static_cast<int16_t>(reading)};
}

enum class Part { kMantissa, kExponentStart, kExponent, kDone };

NumberReading read_decimal(std::string_view s, std::size_t i) {
  bool negative = false;
  if (at(s, i) == '+' || at(s, i) == '-') {
    negative = at(s, i) == '-';
    ++i;
  }
  std::string mantissa;   // every mantissa digit, leading zeros included
  int64_t point_at = -1;  // digits before the point, when there is one
  bool exponent_letter = false;
  bool exponent_negative = false;
  int64_t exponent = 0;
  Part part = Part::kMantissa;
  // Spacing is skipped between any two characters, so "1 2" reads as 12. Past the end at() gives
  // 0, which leads every part to kDone and ends the loop. A second point also stops it: "1.2.3"
  // reads as 1.2.
  for (; part != Part::kDone; ++i) {
    const char c = at(s, i);
    if (i < s.size() && is_spacing(c)) continue;
    switch (part) {
      case Part::kMantissa:
        if (c >= '0' && c <= '9') {
          mantissa += c;
        } else if (c == '.' && point_at < 0) {
          point_at = static_cast<int64_t>(mantissa.size());
        } else if (capital(c) == 'E' || capital(c) == 'D') {
          exponent_letter = true;
          part = Part::kExponentStart;
        } else {
          part = Part::kDone;
        }
        break;
      case Part::kExponentStart:
        if (c == '+' || c == '-') {
          exponent_negative = c == '-';
          // Moving on after one sign means a second sign ends the number.
          part = Part::kExponent;
          break;
        }
        [[fallthrough]];
      case Part::kExponent:
        if (c >= '0' && c <= '9') {
          // Far beyond any double; saturating keeps the arithmetic in range.
          if (exponent < 1000000000) exponent = exponent * 10 + (c - '0');
          part = Part::kExponent;
        } else {
          part = Part::kDone;
        }
        break;
      case Part::kDone:
        break;
    }
  }
  // Trailing spacing was skipped in the loop, so "5 %" still finds its mark.
  --i;  // the loop stepped past the character where reading stopped
  const char mark = at(s, i);
  const bool written_as_integer = point_at < 0 && !exponent_letter;

  // The value as a double: the digits with the decimal exponent they stand for.
  double value = 0.0;
  bool too_large = false;
  const std::size_t first = mantissa.find_first_not_of('0');
  // With no digit but zeros the value stays 0 whatever the exponent, and empty text reads as 0
  // too.
  if (first != std::string::npos) {
    const int64_t before_point = point_at < 0 ? static_cast<int64_t>(mantissa.size()) : point_at;
    // "12.50E3" has the digits 1250 with two before the point, so the scale is 3 - (4 - 2) = 1 and
    // the text is "1250e1".
    const int64_t scale = (exponent_negative ? -exponent : exponent) -
                          (static_cast<int64_t>(mantissa.size()) - before_point);
    const std::string digits = mantissa.substr(first);
    const std::string text = digits + "e" + std::to_string(scale);
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    if (result.ec == std::errc::result_out_of_range) {
      // Out of range one way or the other: the order of magnitude tells which.
      const int64_t magnitude = static_cast<int64_t>(digits.size()) + scale;
      too_large = magnitude > 0;
      value = 0.0;
    }
    if (std::isinf(value)) too_large = true;
    if (negative) value = -value;
  }

  // Marks are judged before the overflow test, so 40000% is a type mismatch while plain 40000
  // overflows. 40000& fits its mark's range and then overflows in round_to_short.
  if (mark == '%' &&
      !(written_as_integer && !too_large && value >= static_cast<double>(kShortMin) &&
        value <= static_cast<double>(kShortMax))) {
    return fail(kTypeMismatch);
  }
  if (mark == '&' && !(written_as_integer && !too_large && value >= static_cast<double>(kLongMin) &&
                       value <= static_cast<double>(kLongMax))) {
    return fail(kTypeMismatch);
  }
  if (too_large) return fail(kOverflow);
  return round_to_short(value);
}

}  // namespace

NumberReading read_number(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size() && (s[i] == ' ' || s[i] == '\t' || s[i] == '\n')) ++i;
  // Byte 13 is not skipped above, so a sign behind a leading one is not taken as a sign: "\r-5"
  // reads as 0, though "\r5" reads as 5.
  if (at(s, i) == '&') return read_radix(s, i);
  return read_decimal(s, i);
}

std::string describe(const NumberReading& reading) {
  return reading.error != 0 ? "error " + std::to_string(reading.error)
                            : "value " + std::to_string(reading.value);
}

}  // namespace pagorin::reference
