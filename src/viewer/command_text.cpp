#include "viewer/command_text.h"

#include <cstdint>
#include <cwchar>

#include "screen/cp437.h"
#include "screen/text_screen.h"

namespace pagorin {
namespace {

// The byte the console shows for a typed character beyond ASCII, given the code page 437
// byte it converts to: that glyph, or "?" where there is none (a character without a
// glyph, bytes that are no character, an overlong form of an ASCII character) or where
// the console would act on the glyph's byte, so that it stays text.
char glyph_or_stand_in(uint8_t b) {
  if (b == 0 || (b >= 0x20 && b < 0x7F) || console_acts_on(b)) return '?';
  return static_cast<char>(b);
}

// The byte the console shows for one typed UTF-8 character.
char shown_byte(const Utf8Character& c) {
  if (c.length == 1 && c.valid && c.code < 0x80) return static_cast<char>(c.code);
  return glyph_or_stand_in(cp437_from_utf8(c));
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
        const Utf8Character c = next_utf8_character(arg.substr(at));
        text.append(shown_byte(c), arg.substr(at, c.length));
        at += c.length;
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
    for (char& c : typed) c = capital(c);
    text.append(capital(raw.shown()[i]), typed);
  }
  return text;
}

CommandText trim_blanks(const CommandText& s) {
  std::size_t end = s.size();
  while (end > 0 && s.typed_as(end - 1, ' ')) --end;
  std::size_t start = 0;
  while (start < end && s.typed_as(start, ' ')) ++start;
  return s.part(start, end);
}

}  // namespace pagorin
