#include "terminal/glyph_set.h"

#include <climits>
#include <cwchar>

#include "screen/cp437.h"

namespace pagorin {
namespace {

constexpr int kAsciiEnd = 0x80;
constexpr int kDelete = 0x7f;
constexpr int kFirstC1 = 0x80, kLastC1 = 0x9f;

// A byte that a terminal shows as a character, in any character set that has ASCII.
bool is_printable(int byte) {
  return byte >= ' ' && byte != kDelete && !(byte >= kFirstC1 && byte <= kLastC1) && byte < 256;
}

}  // namespace

LocaleBytes locale_bytes() {
  LocaleBytes bytes = ascii_bytes();
  for (int b = 0; b < 256; ++b) {
    const char32_t glyph = cp437_glyph(static_cast<uint8_t>(b));
    if (glyph < kAsciiEnd) continue;
    char out[MB_LEN_MAX];
    std::mbstate_t state{};
    if (std::wcrtomb(out, static_cast<wchar_t>(glyph), &state) == 1) {
      bytes[b] = static_cast<int16_t>(static_cast<unsigned char>(out[0]));
    }
  }
  return bytes;
}

LocaleBytes ascii_bytes() {
  LocaleBytes bytes;
  for (int b = 0; b < 256; ++b) {
    const char32_t glyph = cp437_glyph(static_cast<uint8_t>(b));
    bytes[b] = glyph < kAsciiEnd ? static_cast<int16_t>(glyph) : int16_t{-1};
  }
  return bytes;
}

GlyphSet make_glyph_set(const LocaleBytes& locale, const std::array<char, 128>* line_drawing,
                        bool can_swap_colours) {
  GlyphSet set;
  // Where the locale's set is ASCII, no byte from 128 up goes out, also not one that a
  // description's line-drawing set names (ansi's is the PC's own bytes).
  bool ascii = true;
  for (const int16_t byte : locale) ascii = ascii && byte < kAsciiEnd;
  for (int b = 0; b < 256; ++b) {
    const auto byte = static_cast<uint8_t>(b);
    if (is_printable(locale[b])) {
      set.way[b] = GlyphWay::kText;
      set.byte[b] = static_cast<char>(locale[b]);
      continue;
    }
    if (static_cast<char>(byte) == glyph::kFullBlock && can_swap_colours) {
      set.way[b] = GlyphWay::kSwappedBlank;
      set.byte[b] = ' ';
      continue;
    }
    if (line_drawing != nullptr) {
      if (const char letter = cp437_line_drawing(byte)) {
        const char drawn = (*line_drawing)[static_cast<unsigned char>(letter)];
        if (drawn != 0 && is_printable(static_cast<unsigned char>(drawn)) &&
            (!ascii || static_cast<unsigned char>(drawn) < kAsciiEnd)) {
          set.way[b] = GlyphWay::kLineDrawing;
          set.byte[b] = drawn;
          continue;
        }
      }
    }
    set.way[b] = GlyphWay::kText;
    set.byte[b] = cp437_ascii_stand_in(byte);
  }
  return set;
}

}  // namespace pagorin
