// Code page 437: the console's character set.
//
// Every cell of the console holds one byte; the terminal shows it as the glyph that
// byte has on a PC, never as a control code. The command line arrives in the locale's
// encoding and is turned into these bytes; a file name goes back the other way to be
// opened.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "screen/utf8.h"

namespace pagorin {

// The bytes of the bar and the boxes.
namespace glyph {
constexpr char kFullBlock = static_cast<char>(219);
constexpr char kHorizontal = static_cast<char>(196);
constexpr char kVertical = static_cast<char>(179);
constexpr char kTopLeft = static_cast<char>(218);
constexpr char kTopRight = static_cast<char>(191);
constexpr char kBottomLeft = static_cast<char>(192);
constexpr char kBottomRight = static_cast<char>(217);
}  // namespace glyph

// The Unicode code point of the glyph of byte b (byte 0 shows as a blank).
char32_t cp437_glyph(uint8_t b);

// The byte whose glyph is c, or '?' when code page 437 has no such glyph.
// ASCII code points below 128 map to themselves.
uint8_t cp437_from_unicode(char32_t c);

// The byte whose glyph is this character of UTF-8 text; '?' for a malformed one, as for
// one without a glyph.
uint8_t cp437_from_utf8(const Utf8Character& c);

// UTF-8 text to code page 437 bytes; characters without a glyph, and bytes that are
// not valid UTF-8, become '?'.
std::string utf8_to_cp437(std::string_view utf8);

// Code page 437 bytes to UTF-8; ASCII stays as it is, every other byte becomes the
// UTF-8 form of its glyph.
std::string cp437_to_utf8(std::string_view cp437);

// Appends the UTF-8 form of the glyph of byte b to out: every byte, control bytes and
// 127 included, as the glyph a PC screen shows for it.
void append_glyph_utf8(std::string& out, uint8_t b);

// Where the terminal cannot show Unicode (a locale of another character set), a cell is
// drawn with the terminal's own line-drawing set where that set has the shape: the
// letter the set uses for it (its "acsc" code), or 0 when it has none.
char cp437_line_drawing(uint8_t b);

// Otherwise an ASCII character that stands for the glyph: the letter without its accent,
// a shade as '#', a control glyph as a look-alike. Never a control byte.
char cp437_ascii_stand_in(uint8_t b);

}  // namespace pagorin
