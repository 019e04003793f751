#include "viewer/options.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>

#include "errors/viewer_error.h"
#include "screen/cp437.h"
#include "screen/text_screen.h"
#include "viewer/viewer_state.h"

namespace pagorin {
namespace {

constexpr int16_t kDefaultForeground = 7;
constexpr int16_t kDefaultBackground = 0;
constexpr uint64_t kMax16BitDigits = 0xFFFF;
constexpr uint64_t kMax32BitDigits = 0xFFFFFFFF;

bool is_separator(char c) { return c == '/' || c == '-'; }

char upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

bool is_digit(char c) { return c >= '0' && c <= '9'; }

int digit_value(char c, int base) {
  int v;
  const char u = upper(c);
  if (is_digit(u)) {
    v = u - '0';
  } else if (u >= 'A' && u <= 'F') {
    v = u - 'A' + 10;
  } else {
    return -1;
  }
  return v < base ? v : -1;
}

int16_t checked_round(double value) {
  const double rounded = std::nearbyint(value);  // ties to even
  if (!(rounded >= std::numeric_limits<int16_t>::min() &&
        rounded <= std::numeric_limits<int16_t>::max())) {
    throw ViewerError(error_code::kOverflow);
  }
  return static_cast<int16_t>(rounded);
}

// "&H" hexadecimal, "&O" or "&" octal; `i` stands just after the "&".
int16_t read_radix_number(std::string_view s, std::size_t i) {
  int base = 8;
  if (i < s.size() && upper(s[i]) == 'H') {
    base = 16;
    ++i;
  } else if (i < s.size() && upper(s[i]) == 'O') {
    ++i;
  }
  uint64_t digits = 0;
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
  if (i < s.size() && (upper(s[i]) == 'E' || upper(s[i]) == 'D')) {
    exponent = true;
    ++i;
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
  const double value = mantissa_digits ? std::strtod(number.c_str(), nullptr) : 0.0;

  const char mark = i < s.size() ? s[i] : '\0';
  const bool written_as_integer = !point && !exponent;
  if (mark == '%' && !(written_as_integer && value >= std::numeric_limits<int16_t>::min() &&
                       value <= std::numeric_limits<int16_t>::max())) {
    throw ViewerError(error_code::kTypeMismatch);
  }
  if (mark == '&' && !(written_as_integer && value >= std::numeric_limits<int32_t>::min() &&
                       value <= std::numeric_limits<int32_t>::max())) {
    throw ViewerError(error_code::kTypeMismatch);
  }
  if (std::isinf(value)) throw ViewerError(error_code::kOverflow);
  return checked_round(value);
}

}  // namespace

std::string command_line_from_args(int argc, const char* const* argv, bool utf8) {
  std::string text;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) text += ' ';
    text += utf8 ? utf8_to_cp437(argv[i]) : std::string(argv[i]);
  }
  return text;
}

std::string get_command_text(std::string_view raw) {
  std::size_t start = 0;
  while (start < raw.size() && raw[start] == ' ') ++start;
  std::string text;
  for (std::size_t i = start; i < raw.size(); ++i) {
    if (raw[i] == '\r' || raw[i] == '\0') break;
    text += upper(raw[i]);
  }
  return text;
}

std::string_view trim_blanks(std::string_view s) {
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  return s;
}

std::vector<std::string> split_options(std::string_view command_text) {
  std::string working(command_text);
  working += '/';
  std::vector<std::size_t> separators;
  for (std::size_t i = 0; i < working.size(); ++i) {
    if (is_separator(working[i])) separators.push_back(i);
  }
  std::vector<std::string> options;
  for (std::size_t k = 0; k + 1 < separators.size(); ++k) {
    const std::size_t from = separators[k] + 1;
    options.push_back(working.substr(from, separators[k + 1] - from));
  }
  return options;
}

int16_t read_option_number(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size() && (s[i] == ' ' || s[i] == '\t' || s[i] == '\n')) ++i;
  if (i < s.size() && s[i] == '&') return read_radix_number(s, i + 1);
  return read_decimal_number(s, i);
}

void parse_options(std::string_view raw_command_line, ViewerState& state,
                   TextScreen& screen) {
  const std::string text = get_command_text(raw_command_line);
  const std::vector<std::string> options = split_options(trim_blanks(text));
  state.text_fg = kDefaultForeground;
  state.text_bg = kDefaultBackground;
  state.title = std::string(kDefaultTitle);
  for (const std::string& option : options) {
    if (!option.empty()) {
      const std::string_view value = std::string_view(option).substr(1);
      switch (option.front()) {
        case 'F':
          state.text_fg = read_option_number(value);
          break;
        case 'B':
          state.text_bg = read_option_number(value);
          break;
        case 'T':
          state.title = std::string(trim_blanks(value));
          break;
        case 'O':
          state.file_name = std::string(trim_blanks(value));
          break;
        default:
          break;
      }
    }
    if (option == "NS") state.hide_status = true;
    screen.write_line(option);
  }
}

}  // namespace pagorin
