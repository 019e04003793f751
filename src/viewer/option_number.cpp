/*
 * Turns the text after an option letter into a 16-bit number. The entry point skips leading
 * blanks, tabs and line feeds, then picks the radix or the decimal reader by whether "&" comes
 * next. Both readers stop at the first character that does not fit, look at it only as a type
 * mark, and pass a double to one shared rounding step that checks the range. Text without digits
 * gives 0, not an error.
 */
#include "viewer/option_number.h"

#include <locale.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>

#include "model/viewer_error.h"
#include "viewer/command_text.h"

namespace pagorin {
namespace {

constexpr uint64_t kMax16BitDigits = 0xFFFF;
constexpr uint64_t kMax32BitDigits = 0xFFFFFFFF;

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Gives -1 for a character that is no digit of the base, which ends the caller's scan. In "&18"
// the 8 is not below base 8, so the number read is 1.
int digit_value(char c, int base) {
  int v;
  const char u = capital(c);
  if (is_digit(u)) {
    v = u - '0';
  } else if (u >= 'A' && u <= 'F') {
    v = u - 'A' + 10;
  } else {
    return -1;
  }
  return v < base ? v : -1;
}

// The digits as a double, with a decimal point whatever the locale of the process says.
double read_c_double(const std::string& number) {
  // Made on the first call and kept. strtod_l takes it as an argument, so the thread's own locale
  // is neither used nor changed.
  static const locale_t c_locale = ::newlocale(LC_ALL_MASK, "C", locale_t{});
  return ::strtod_l(number.c_str(), nullptr, c_locale);
}

int16_t checked_round(double value) {
  const double rounded = std::nearbyint(value);  // ties to even
  // The range is checked after rounding: 32767.4 passes as 32767, while 32767.5 rounds to 32768
  // and overflows. Written as a negated test, it refuses a NaN too.
  if (!(rounded >= std::numeric_limits<int16_t>::min() &&
        rounded <= std::numeric_limits<int16_t>::max())) {
    throw ViewerError(error_code::kOverflow);
  }
  return static_cast<int16_t>(rounded);
}

// "&H" hexadecimal, "&O" or "&" octal; `i` stands just after the "&".
int16_t read_radix_number(std::string_view s, std::size_t i) {
  int base = 8;
  if (i < s.size() && capital(s[i]) == 'H') {
    base = 16;
    ++i;
  } else if (i < s.size() && capital(s[i]) == 'O') {
    ++i;
  }
  uint64_t digits = 0;
  // The limit is tested after each digit, so the total is at most FFFFFFFF before the next
  // multiplication and cannot overflow 64 bits.
  for (int d; i < s.size() && (d = digit_value(s[i], base)) >= 0; ++i) {
    digits = digits * static_cast<uint64_t>(base) + static_cast<uint64_t>(d);
    // More than 32 bits of digits cannot be any number of the console's.
    if (digits > kMax32BitDigits) throw ViewerError(error_code::kOverflow);
  }
  const char mark = i < s.size() ? s[i] : '\0';
  if (mark == '%' && digits > kMax16BitDigits) throw ViewerError(error_code::kTypeMismatch);
  // Up to FFFF the digits are a 16-bit two's-complement value, unless the "&" mark asks
  // for a 32-bit one; beyond FFFF they always are a 32-bit one.
  const double value = (digits <= kMax16BitDigits && mark != '&')
                           ? static_cast<int16_t>(static_cast<uint16_t>(digits))
                           : static_cast<int32_t>(static_cast<uint32_t>(digits));
  // A 32-bit value may still be out of range here: "&H10000" is 65536 and overflows, while
  // "&HFFFF8000" is -32768 and fits.
  return checked_round(value);
}

int16_t read_decimal_number(std::string_view s, std::size_t i) {
  auto skip_spacing = [&] {
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t' || s[i] == '\n' || s[i] == '\r')) ++i;
  };
  std::string number;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) number += s[i++];
  bool mantissa_digits = false;
  bool point = false;
  for (;;) {
    // Spacing is dropped between digits too, so "2 5 . 5" collects "25.5" and rounds to 26.
    skip_spacing();
    if (i < s.size() && is_digit(s[i])) {
      number += s[i++];
      mantissa_digits = true;
    } else if (i < s.size() && s[i] == '.' && !point) {
      number += s[i++];
      point = true;
    } else {
      break;
    }
  }
  bool exponent = false;
  if (i < s.size() && (capital(s[i]) == 'E' || capital(s[i]) == 'D')) {
    exponent = true;
    ++i;
    // Either letter is stored as "e", because strtod does not know "D" as an exponent.
    number += 'e';
    skip_spacing();
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) number += s[i++];
    bool exponent_digits = false;
    for (;;) {
      skip_spacing();
      if (i < s.size() && is_digit(s[i])) {
        number += s[i++];
        exponent_digits = true;
      } else {
        break;
      }
    }
    if (!exponent_digits) number += '0';  // the letter alone means exponent 0
  }
  const double value = mantissa_digits ? read_c_double(number) : 0.0;

  const char mark = i < s.size() ? s[i] : '\0';
  const bool written_as_integer = !point && !exponent;
  // Tested ahead of the range check, so "99999%" is a type mismatch where plain "99999" is an
  // overflow.
  if (mark == '%' && !(written_as_integer && value >= std::numeric_limits<int16_t>::min() &&
                       value <= std::numeric_limits<int16_t>::max())) {
    throw ViewerError(error_code::kTypeMismatch);
  }
  // This mark does not widen the result: "99999&" passes here and then overflows in checked_round.
  if (mark == '&' && !(written_as_integer && value >= std::numeric_limits<int32_t>::min() &&
                       value <= std::numeric_limits<int32_t>::max())) {
    throw ViewerError(error_code::kTypeMismatch);
  }
  if (std::isinf(value)) throw ViewerError(error_code::kOverflow);
  return checked_round(value);
}

}  // namespace

int16_t read_option_number(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size() && (s[i] == ' ' || s[i] == '\t' || s[i] == '\n')) ++i;
  if (i < s.size() && s[i] == '&') return read_radix_number(s, i + 1);
  return read_decimal_number(s, i);
}

}  // namespace pagorin
