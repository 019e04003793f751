/*
 * Feeds hand-built locale tables and line-drawing tables to make_glyph_set and checks which way,
 * and which byte, each code page 437 glyph gets. The tables stand in for real locales, so those
 * tests do not depend on what the machine has installed. Only the last test reads the process's
 * own LC_CTYPE, which it changes and puts back.
 */
#include "terminal/glyph_set.h"

#include <gtest/gtest.h>

#include <clocale>
#include <string>

#include "screen/cp437.h"

namespace pagorin {
namespace {

// ISO-8859-1 as the C library would give it: every glyph whose code point is below 256.
LocaleBytes latin1() {
  LocaleBytes bytes;
  for (int b = 0; b < 256; ++b) {
    const char32_t glyph = cp437_glyph(static_cast<uint8_t>(b));
    // Byte 130 (é, U+00E9) gives 0xE9, while 196 (─, U+2500) gives -1. The entries are 16 bits
    // wide so that -1 stays apart from 255.
    bytes[b] = glyph < 256 ? static_cast<int16_t>(glyph) : int16_t{-1};
  }
  return bytes;
}

// KOI8-R's box drawing: its single lines stand among the C1 controls, its double lines
// above them.
LocaleBytes koi8r_lines() {
  LocaleBytes bytes = ascii_bytes();
  bytes[196] = 0x80;  // ─
  bytes[179] = 0x81;  // │
  bytes[205] = 0xA0;  // ═
  bytes[186] = 0xA1;  // ║
  bytes[219] = 0x8B;  // █
  return bytes;
}

std::array<char, 128> vt100_lines() {
  std::array<char, 128> set{};
  // Each letter is drawn with itself; entries left at 0 mean the terminal has no such shape.
  for (char c : std::string("jklmnqtuvwxa0")) set[static_cast<unsigned char>(c)] = c;
  return set;
}

TEST(GlyphSet, EachGlyphTheBestWayTheLocaleAndTheTerminalAllow) {
  const std::array<char, 128> lines = vt100_lines();
  std::array<char, 128> pc_lines{};
  // 0xC4 lies above the C1 range, so only the rule against high bytes in an ASCII locale can
  // refuse it.
  pc_lines['q'] = '\xc4';
  struct Case {
    const char* what;
    LocaleBytes locale;
    const std::array<char, 128>* line_drawing;
    bool swap;
    uint8_t glyph;
    GlyphWay way;
    char byte;
  };
  // Glyph 219 walks down the order of preference: a swapped blank, then '0' from the line-drawing
  // set once swapping is off, then '#' with no set either.
  const Case cases[] = {
      {"é in Latin-1", latin1(), &lines, true, 130, GlyphWay::kText, '\xe9'},
      {"£ in Latin-1", latin1(), &lines, true, 156, GlyphWay::kText, '\xa3'},
      {"± in Latin-1", latin1(), &lines, true, 241, GlyphWay::kText, '\xb1'},
      {"° in Latin-1", latin1(), &lines, true, 248, GlyphWay::kText, '\xb0'},
      {"é in ASCII", ascii_bytes(), &lines, true, 130, GlyphWay::kText, 'e'},
      {"a line in Latin-1", latin1(), &lines, true, 196, GlyphWay::kLineDrawing, 'q'},
      {"a line without a set", latin1(), nullptr, true, 196, GlyphWay::kText, '#'},
      {"the full block", latin1(), &lines, true, 219, GlyphWay::kSwappedBlank, ' '},
      {"the block, no swap", ascii_bytes(), &lines, false, 219, GlyphWay::kLineDrawing, '0'},
      {"the block, nothing", ascii_bytes(), nullptr, false, 219, GlyphWay::kText, '#'},
      {"a double line in KOI8-R", koi8r_lines(), &lines, true, 205, GlyphWay::kText, '\xa0'},
      {"a C1 byte never", koi8r_lines(), &lines, true, 196, GlyphWay::kLineDrawing, 'q'},
      {"nor for the block", koi8r_lines(), &lines, true, 219, GlyphWay::kSwappedBlank, ' '},
      {"a control glyph", latin1(), &lines, true, 1, GlyphWay::kText, '@'},
      {"ASCII", ascii_bytes(), nullptr, false, 'A', GlyphWay::kText, 'A'},
      // ansi's line-drawing set is the PC's own bytes: none of them in an ASCII locale.
      {"ansi's lines in ASCII", ascii_bytes(), &pc_lines, true, 196, GlyphWay::kText, '#'},
      {"ansi's lines in Latin-1", latin1(), &pc_lines, true, 196, GlyphWay::kLineDrawing, '\xc4'},
  };
  for (const Case& c : cases) {
    const GlyphSet set = make_glyph_set(c.locale, c.line_drawing, c.swap);
    // The byte alone is not enough: 'q' is a line with the alternate set on and a plain letter
    // with it off.
    EXPECT_EQ(set.way[c.glyph], c.way) << c.what;
    EXPECT_EQ(set.byte[c.glyph], c.byte) << c.what;
  }
}

TEST(GlyphSet, NoControlByteGoesOutInAnySet) {
  const std::array<char, 128> lines = vt100_lines();
  for (const LocaleBytes& locale : {latin1(), koi8r_lines(), ascii_bytes()}) {
    const GlyphSet set = make_glyph_set(locale, &lines, true);
    for (int b = 0; b < 256; ++b) {
      // Where char is signed, 0xA0 would be negative and fail the lower bound without this cast.
      const auto byte = static_cast<unsigned char>(set.byte[b]);
      EXPECT_TRUE(byte >= 0x20 && byte != 0x7f && !(byte >= 0x80 && byte <= 0x9f)) << b;
    }
  }
}

TEST(GlyphSet, TheCLocaleIsAscii) {
  const char* before = std::setlocale(LC_CTYPE, nullptr);
  // A later setlocale may overwrite the string it returned, so the name is copied before the
  // switch.
  const std::string saved = before != nullptr ? before : "C";
  std::setlocale(LC_CTYPE, "C");
  // EXPECT, unlike ASSERT, carries on after a failure, so the locale is still restored for later
  // tests.
  EXPECT_EQ(locale_bytes(), ascii_bytes());
  std::setlocale(LC_CTYPE, saved.c_str());
}

}  // namespace
}  // namespace pagorin
