// Cutting UTF-8 text into characters: the one reading of UTF-8 in the program.
//
// The command line typed in a UTF-8 terminal, the keys such a terminal sends and any
// UTF-8 text turned into code page 437 are all cut here, so a malformed character is
// cut the same way wherever it comes from.
//
// The lead byte says how long its character is: C0 to DF two bytes, E0 to EF three, F0
// to F7 four. The character takes the continuation bytes (80 to BF) that follow, up to
// that length, and all the bytes it takes are one character, well formed or not: so
// whatever the user typed as one character stays one, shown as one stand-in. A
// character is malformed when a byte that is no continuation comes before its end,
// when the text ends before it does, when it is an overlong form (C0 AF for "/"), a
// surrogate (D800 to DFFF) or beyond U+10FFFF. A continuation byte without a lead, and
// F8 to FF, are one malformed character each.
#pragma once

#include <cstddef>
#include <string_view>

namespace pagorin {

struct Utf8Character {
  std::size_t length = 0;  // bytes taken, at least 1
  bool valid = false;      // a well-formed character
  char32_t code = 0;       // its code point, when valid
  bool cut_short = false;  // the text ended inside it: more bytes might still complete it
};

// The character at the start of `text`, which holds at least one byte.
Utf8Character next_utf8_character(std::string_view text);

}  // namespace pagorin
