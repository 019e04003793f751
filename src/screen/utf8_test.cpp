#include "screen/utf8.h"

#include <gtest/gtest.h>

#include <string>

namespace pagorin {
namespace {

constexpr char32_t kBad = 0xFFFFFFFF;  // in the table: no well-formed character

struct CharacterCase {
  const char* name;
  std::string text;
  std::size_t length;
  char32_t code;  // kBad for a malformed character
  bool cut_short = false;
};

TEST(Utf8, CutsEachFormIntoOneCharacter) {
  // clang-format off
  const CharacterCase cases[] = {
      // Well formed, at the edges of each length.
      {"ASCII", "a", 1, U'a'},
      {"byte 0", std::string(1, '\0'), 1, 0},
      {"byte 127", "\x7F", 1, 0x7F},
      {"the first of two bytes", "\xC2\x80", 2, 0x80},
      {"e acute", "\xC3\xA9" "x", 2, 0xE9},
      {"the last of two bytes", "\xDF\xBF", 2, 0x7FF},
      {"the first of three bytes", "\xE0\xA0\x80", 3, 0x800},
      {"just below the surrogates", "\xED\x9F\xBF", 3, 0xD7FF},
      {"just above the surrogates", "\xEE\x80\x80", 3, 0xE000},
      {"the last of three bytes", "\xEF\xBF\xBF", 3, 0xFFFF},
      {"the first of four bytes", "\xF0\x90\x80\x80", 4, 0x10000},
      {"the last code point", "\xF4\x8F\xBF\xBF", 4, 0x10FFFF},
      // Overlong forms: one malformed character of every byte they take.
      {"overlong slash", "\xC0\xAF", 2, kBad},
      {"overlong byte 0", "\xC0\x80", 2, kBad},
      {"overlong, C1 lead", "\xC1\xBF", 2, kBad},
      {"overlong in three bytes", "\xE0\x9F\xBF", 3, kBad},
      {"overlong e acute", "\xE0\x83\xA9", 3, kBad},
      {"overlong in four bytes", "\xF0\x8F\xBF\xBF", 4, kBad},
      // Surrogates and beyond U+10FFFF.
      {"first surrogate", "\xED\xA0\x80", 3, kBad},
      {"last surrogate", "\xED\xBF\xBF", 3, kBad},
      {"beyond U+10FFFF", "\xF4\x90\x80\x80", 4, kBad},
      {"F5 leads four bytes", "\xF5\x80\x80\x80", 4, kBad},
      {"F7 leads four bytes", "\xF7\xBF\xBF\xBF", 4, kBad},
      // Bytes that lead nothing.
      {"lone continuation 80", "\x80\x80", 1, kBad},
      {"lone continuation BF", "\xBF", 1, kBad},
      {"F8", "\xF8\x80\x80\x80\x80", 1, kBad},
      {"FC", "\xFC\x80", 1, kBad},
      {"FF", "\xFF", 1, kBad},
      // Broken off by a byte that is no continuation: the bytes before it.
      {"two bytes, then ASCII", "\xC3" "a", 1, kBad},
      {"three bytes, then ASCII", "\xE2\x94" "a", 2, kBad},
      {"four bytes, then a lead", "\xF0\x9F\x98\xC3\xA9", 3, kBad},
      // Cut short by the end of the text.
      {"two bytes at the end", "\xC3", 1, kBad, true},
      {"three bytes at the end", "\xE2\x94", 2, kBad, true},
      {"four bytes at the end", "\xF0\x9F\x98", 3, kBad, true},
      {"an overlong form at the end", "\xE0\x80", 2, kBad, true},
  };
  // clang-format on
  for (const CharacterCase& c : cases) {
    const Utf8Character got = next_utf8_character(c.text);
    EXPECT_EQ(got.length, c.length) << c.name;
    EXPECT_EQ(got.valid, c.code != kBad) << c.name;
    if (c.code != kBad) {
      EXPECT_EQ(got.code, c.code) << c.name;
    }
    EXPECT_EQ(got.cut_short, c.cut_short) << c.name;
  }
}

// Every lead byte takes as many continuation bytes as it announces and never more, and
// a byte that leads nothing is one byte: the cut depends on nothing but the bytes.
TEST(Utf8, EveryLeadByteTakesTheLengthItAnnounces) {
  for (int b = 0; b < 256; ++b) {
    const std::size_t announced = b < 0xC0 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : b < 0xF8 ? 4 : 1;
    const std::string text = std::string(1, static_cast<char>(b)) + "\x80\x80\x80\x80";
    EXPECT_EQ(next_utf8_character(text).length, announced) << b;
  }
}

}  // namespace
}  // namespace pagorin
