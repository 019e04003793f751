#include "screen/cp437.h"

#include <gtest/gtest.h>

namespace pagorin {
namespace {

TEST(Cp437, GlyphsOfTheFrameAndBarBytes) {
  EXPECT_EQ(cp437_glyph(219), U'\u2588');
  EXPECT_EQ(cp437_glyph(196), U'\u2500');
  EXPECT_EQ(cp437_glyph(179), U'\u2502');
  EXPECT_EQ(cp437_glyph(218), U'\u250C');
  EXPECT_EQ(cp437_glyph(191), U'\u2510');
  EXPECT_EQ(cp437_glyph(192), U'\u2514');
  EXPECT_EQ(cp437_glyph(217), U'\u2518');
}

TEST(Cp437, ControlBytesHaveVisibleGlyphs) {
  EXPECT_EQ(cp437_glyph(0), U' ');
  EXPECT_EQ(cp437_glyph(1), U'\u263A');
  EXPECT_EQ(cp437_glyph(27), U'\u2190');  // ESC shows as an arrow, never acts
  EXPECT_EQ(cp437_glyph(127), U'\u2302');
  // The floor of 0xA0 lies above ASCII, DEL and the C1 controls, so none of these glyphs can act
  // on a terminal.
  for (int b = 1; b < 32; ++b) EXPECT_GE(cp437_glyph(static_cast<uint8_t>(b)), 0xA0u) << b;
}

TEST(Cp437, EveryByteRoundTripsThroughItsGlyph) {
  // Starts at 1 because byte 0 shares its blank with byte 32, and a space converts back to 32.
  for (int b = 1; b < 256; ++b) {
    EXPECT_EQ(cp437_from_unicode(cp437_glyph(static_cast<uint8_t>(b))), b) << b;
  }
  EXPECT_EQ(cp437_from_unicode(U'\u4E2D'), '?');
}

TEST(Cp437, Utf8TextBecomesCp437AndBack) {
  EXPECT_EQ(utf8_to_cp437("caf\xC3\xA9 \xE2\x94\x80"), "caf\x82 \xC4");
  EXPECT_EQ(utf8_to_cp437("\xE4\xB8\xAD"), "?");  // no glyph for it
  // The literal is split because \xFFb would be read as one hex escape. The final 0xC3 lacks its
  // second byte.
  EXPECT_EQ(utf8_to_cp437("a\xFF"
                          "b\xC3"),
            "a?b?");  // not UTF-8
  EXPECT_EQ(cp437_to_utf8("CAF\x82.TXT"), "CAF\xC3\xA9.TXT");
}

TEST(Cp437, StandInsWhereTheTerminalHasNoUnicode) {
  struct {
    uint8_t byte;
    char line_drawing;  // the terminal's line-drawing letter, or 0
    char ascii;
  } cases[] = {
      {196, 'q', '#'}, {179, 'x', '#'}, {218, 'l', '#'}, {191, 'k', '#'}, {192, 'm', '#'},
      {217, 'j', '#'}, {219, '0', '#'}, {176, 'h', '#'}, {197, 'n', '#'}, {248, 'f', 'o'},
      {130, 0, 'e'},   {'A', 0, 'A'},   {1, 0, '@'},     {13, 0, 'f'},    {27, ',', '<'},
      {127, 0, '^'},   {0, 0, ' '},     {227, '{', 'p'}, {156, '}', 'L'},
  };
  for (const auto& c : cases) {
    // Both functions are checked separately: 196 has the letter q and still its own '#'.
    EXPECT_EQ(cp437_line_drawing(c.byte), c.line_drawing) << int(c.byte);
    EXPECT_EQ(cp437_ascii_stand_in(c.byte), c.ascii) << int(c.byte);
  }
  // A stand-in is never a control byte, whatever the byte.
  for (int b = 0; b < 256; ++b) {
    const char a = cp437_ascii_stand_in(static_cast<uint8_t>(b));
    EXPECT_TRUE(a >= 32 && a < 127) << b;
  }
}

}  // namespace
}  // namespace pagorin
