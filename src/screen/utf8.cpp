#include "screen/utf8.h"

#include <cstdint>

namespace pagorin {
namespace {

constexpr char32_t kLastCodePoint = 0x10FFFF;
constexpr char32_t kFirstSurrogate = 0xD800;
constexpr char32_t kLastSurrogate = 0xDFFF;

bool is_continuation(uint8_t b) { return (b & 0xC0) == 0x80; }

// The length a lead byte announces, with the bits of the code point it carries; a
// length of 1 for a byte that leads nothing.
struct Lead {
  std::size_t length;
  char32_t bits;
};

Lead lead_of(uint8_t b) {
  if ((b & 0xE0) == 0xC0) return {2, static_cast<char32_t>(b & 0x1F)};
  if ((b & 0xF0) == 0xE0) return {3, static_cast<char32_t>(b & 0x0F)};
  if ((b & 0xF8) == 0xF0) return {4, static_cast<char32_t>(b & 0x07)};
  return {1, 0};
}

// The smallest code point that needs a character of this length: below it the form
// is an overlong one.
char32_t shortest_for(std::size_t length) {
  return length == 2 ? 0x80 : length == 3 ? 0x800 : 0x10000;
}

}  // namespace

Utf8Character next_utf8_character(std::string_view text) {
  const auto first = static_cast<uint8_t>(text[0]);
  if (first < 0x80) return {1, true, first, false};
  const Lead lead = lead_of(first);
  if (lead.length == 1) return {1, false, 0, false};
  char32_t code = lead.bits;
  std::size_t taken = 1;
  for (; taken < lead.length; ++taken) {
    if (taken == text.size()) return {taken, false, 0, true};
    const auto b = static_cast<uint8_t>(text[taken]);
    if (!is_continuation(b)) return {taken, false, 0, false};
    code = (code << 6) | (b & 0x3F);
  }
  const bool valid = code >= shortest_for(lead.length) && code <= kLastCodePoint &&
                     !(code >= kFirstSurrogate && code <= kLastSurrogate);
  return {taken, valid, valid ? code : 0, false};
}

}  // namespace pagorin
