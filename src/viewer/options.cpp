#include "viewer/options.h"

#include <locale.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cwchar>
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

// The length of the UTF-8 character that starts at `at`: its lead byte and the
// continuation bytes that follow it as they should. A byte that starts no character,
// or a character cut short, is a character of the bytes it has.
std::size_t utf8_character_length(std::string_view s, std::size_t at) {
  const auto lead = static_cast<uint8_t>(s[at]);
  std::size_t extra = 0;
  if ((lead & 0xE0) == 0xC0) {
    extra = 1;
  } else if ((lead & 0xF0) == 0xE0) {
    extra = 2;
  } else if ((lead & 0xF8) == 0xF0) {
    extra = 3;
  }
  std::size_t length = 1;
  while (length <= extra && at + length < s.size() &&
         (static_cast<uint8_t>(s[at + length]) & 0xC0) == 0x80) {
    ++length;
  }
  return length;
}

// The byte the console shows for a typed character beyond ASCII, given the code page 437
// byte it converts to: that glyph, or "?" where there is none (a character without a
// glyph, bytes that are no character, an overlong form of an ASCII character) or where
// the console would act on the glyph's byte, so that it stays text.
char glyph_or_stand_in(uint8_t b) {
  if (b == 0 || (b >= 0x20 && b < 0x7F) || console_acts_on(b)) return '?';
  return static_cast<char>(b);
}

// The byte the console shows for one typed UTF-8 character.
char shown_byte(std::string_view character) {
  if (character.size() == 1 && static_cast<uint8_t>(character[0]) < 0x80) return character[0];
  return glyph_or_stand_in(static_cast<uint8_t>(utf8_to_cp437(character).front()));
}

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

// The digits as a double, with a decimal point whatever the locale of the process says.
double read_c_double(const std::string& number) {
  static const locale_t c_locale = ::newlocale(LC_ALL_MASK, "C", locale_t{});
  return ::strtod_l(number.c_str(), nullptr, c_locale);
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
  const double value = mantissa_digits ? read_c_double(number) : 0.0;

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

CommandText::CommandText(std::string_view bytes) {
  for (char c : bytes) append(c, std::string_view(&c, 1));
}

void CommandText::append(char shown, std::string_view typed) {
  shown_ += shown;
  typed_ += typed;
  starts_.push_back(typed_.size());
}

bool CommandText::typed_as(std::size_t i, char b) const {
  return starts_[i + 1] - starts_[i] == 1 && typed_[starts_[i]] == b;
}

std::string_view CommandText::typed(std::size_t i) const {
  return std::string_view(typed_).substr(starts_[i], starts_[i + 1] - starts_[i]);
}

CommandText CommandText::part(std::size_t from, std::size_t to) const {
  CommandText text;
  for (std::size_t i = from; i < to; ++i) text.append(shown_[i], typed(i));
  return text;
}

CommandText command_line_from_args(int argc, const char* const* argv, bool utf8) {
  CommandText text;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) text.append(' ', " ");
    const std::string_view arg = argv[i];
    std::mbstate_t state{};
    for (std::size_t at = 0; at < arg.size();) {
      if (utf8) {
        const std::size_t length = utf8_character_length(arg, at);
        const std::string_view typed = arg.substr(at, length);
        text.append(shown_byte(typed), typed);
        at += length;
        continue;
      }
      // Another character set (Latin-1, KOI8-R, Shift_JIS, ...): the locale cuts the
      // text into characters, so a byte inside a longer character is no letter or
      // separator of its own, and each shows as the glyph of its character.
      const auto lead = static_cast<uint8_t>(arg[at]);
      wchar_t wide = 0;
      std::size_t length = std::mbrtowc(&wide, arg.data() + at, arg.size() - at, &state);
      char shown;
      if (length == static_cast<std::size_t>(-1) || length == static_cast<std::size_t>(-2) ||
          length == 0) {
        length = 1;  // no character of the locale's (the C locale's bytes from 128 up):
        shown = static_cast<char>(lead);  // the byte stands for itself
        state = std::mbstate_t{};
      } else {
        shown = length == 1 && lead < 0x80
                    ? static_cast<char>(lead)
                    : glyph_or_stand_in(cp437_from_unicode(static_cast<char32_t>(wide)));
      }
      text.append(shown, arg.substr(at, length));
      at += length;
    }
  }
  return text;
}

CommandText get_command_text(const CommandText& raw) {
  std::size_t start = 0;
  while (start < raw.size() && raw.typed_as(start, ' ')) ++start;
  CommandText text;
  for (std::size_t i = start; i < raw.size(); ++i) {
    if (raw.typed_as(i, '\r') || raw.typed_as(i, '\0')) break;
    // Only a character typed as one of a to z changes: no byte of a longer one does.
    std::string typed(raw.typed(i));
    for (char& c : typed) c = upper(c);
    text.append(upper(raw.shown()[i]), typed);
  }
  return text;
}

std::string get_command_text(std::string_view raw) {
  return get_command_text(CommandText(raw)).shown();
}

std::string_view trim_blanks(std::string_view s) {
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  return s;
}

CommandText trim_blanks(const CommandText& s) {
  std::size_t end = s.size();
  while (end > 0 && s.typed_as(end - 1, ' ')) --end;
  std::size_t start = 0;
  while (start < end && s.typed_as(start, ' ')) ++start;
  return s.part(start, end);
}

std::vector<CommandText> split_options(const CommandText& command_text) {
  // The working copy with its appended "/": the end of the text is the last separator.
  std::vector<std::size_t> separators;
  for (std::size_t i = 0; i < command_text.size(); ++i) {
    if (is_separator(command_text.shown()[i])) separators.push_back(i);
  }
  separators.push_back(command_text.size());
  std::vector<CommandText> options;
  for (std::size_t k = 0; k + 1 < separators.size(); ++k) {
    options.push_back(command_text.part(separators[k] + 1, separators[k + 1]));
  }
  return options;
}

std::vector<std::string> split_options(std::string_view command_text) {
  std::vector<std::string> options;
  for (const CommandText& option : split_options(CommandText(command_text))) {
    options.push_back(option.shown());
  }
  return options;
}

int16_t read_option_number(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size() && (s[i] == ' ' || s[i] == '\t' || s[i] == '\n')) ++i;
  if (i < s.size() && s[i] == '&') return read_radix_number(s, i + 1);
  return read_decimal_number(s, i);
}

void parse_options(const CommandText& raw_command_line, ViewerState& state, TextScreen& screen) {
  const std::vector<CommandText> options =
      split_options(trim_blanks(get_command_text(raw_command_line)));
  state.text_fg = kDefaultForeground;
  state.text_bg = kDefaultBackground;
  state.title = std::string(kDefaultTitle);
  for (const CommandText& option : options) {
    const std::string& shown = option.shown();
    if (!shown.empty()) {
      const std::string_view value = std::string_view(shown).substr(1);
      switch (shown.front()) {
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
          state.file_name = std::string(trim_blanks(option.part(1, option.size())).typed());
          break;
        default:
          break;
      }
    }
    if (shown == "NS") state.hide_status = true;
    screen.write_line(shown);
  }
}

void parse_options(std::string_view raw_command_line, ViewerState& state, TextScreen& screen) {
  parse_options(CommandText(raw_command_line), state, screen);
}

}  // namespace pagorin
