// How each code page 437 glyph goes out where the locale's character set is not UTF-8.
//
// The terminal speaks the character set that the locale names (nl_langinfo(CODESET)),
// as tmux, less and vim take it: a C, POSIX or unset locale is ASCII, an 8-bit locale is
// its own set. There a glyph goes out, in this order of preference:
// - as the set's own character, where the set has it (é ü £ in ISO-8859-1, the double
//   lines of the box drawing characters in KOI8-R), never as a byte 0x80 to 0x9F, which
//   an 8-bit terminal takes for a C1 control;
// - the full block, the bar's own cell, as a blank in swapped colours, which any
//   terminal shows exactly;
// - as a shape of the terminal's own line-drawing set (acsc), for lines and shades;
// - as an ASCII stand-in: the letter without its accent, a shade as '#'.
// No byte at or above 0x80 goes out in an ASCII locale, and no control byte anywhere.
#pragma once

#include <array>
#include <cstdint>

namespace pagorin {

enum class GlyphWay : uint8_t {
  kText,          // the byte as it is, with the alternate set off
  kLineDrawing,   // the byte with the alternate set on
  kSwappedBlank,  // a blank in the cell's colours swapped
};

struct GlyphSet {
  std::array<char, 256> byte{};
  std::array<GlyphWay, 256> way{};
};

// For each code page 437 byte, the locale's byte for its glyph, or -1 where the locale's
// set has none in one byte.
using LocaleBytes = std::array<int16_t, 256>;

// The character set of the process's LC_CTYPE, read through the C library's conversion
// (wcrtomb) once for each glyph.
LocaleBytes locale_bytes();

// Plain ASCII: what a C or POSIX locale has.
LocaleBytes ascii_bytes();

// The way of each glyph, given the locale's bytes, the terminal's line-drawing set (for
// each acsc letter the byte it is drawn with, 0 where none; empty when the terminal has
// no alternate set) and whether it can show a blank in swapped colours.
GlyphSet make_glyph_set(const LocaleBytes& locale, const std::array<char, 128>* line_drawing,
                        bool can_swap_colours);

}  // namespace pagorin
