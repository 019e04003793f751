/*
 * Checks how process arguments become a command text and how that text is prepared for option
 * parsing. The cases compare two views of one text: the code page 437 bytes that are shown, and
 * the bytes that were typed. Arguments are read both as UTF-8 and through the locale's character
 * set.
 */
#include "viewer/command_text.h"

#include <gtest/gtest.h>
#include <locale.h>

#include <string>

#include "test_support.h"

namespace pagorin {
namespace {

// The command text as the viewer sees it, of a raw command line of single bytes.
std::string command_text_of(std::string_view raw) {
  return get_command_text(CommandText(raw)).shown();
}

TEST(CommandText, DropsLeadingBlanksCutsAtCrOrNulAndCapitalises) {
  // Only blanks at the start go: the blank and the tab at the end stay, as trimming the end is
  // left to trim_blanks.
  EXPECT_EQ(command_text_of("   /tmy title \t"), "/TMY TITLE \t");
  EXPECT_EQ(command_text_of("/oa.txt\r/ns"), "/OA.TXT");
  // The explicit length of 7 carries the NUL and the text after it into the string.
  EXPECT_EQ(command_text_of(std::string("/ob\0/ns", 7)), "/OB");
  EXPECT_EQ(command_text_of("\x82z"), "\x82Z");  // only a to z change
}

TEST(CommandText, ArgumentsJoinWithSingleBlanksAndShowInCp437) {
  const char* argv[] = {"pagorin", "/F14", "/TMy  Title", "/Ocaf\xC3\xA9.txt"};
  const CommandText utf8 = command_line_from_args(4, argv, true);
  EXPECT_EQ(utf8.shown(), "/F14 /TMy  Title /Ocaf\x82.txt");
  EXPECT_EQ(utf8.typed(), "/F14 /TMy  Title /Ocaf\xC3\xA9.txt");
  // Read through the locale instead of as UTF-8. Where C3 and A9 convert to no character, as in
  // the C locale, each byte stands for itself, so the shown and typed texts are equal.
  const CommandText raw = command_line_from_args(4, argv, false);
  EXPECT_EQ(raw.shown(), "/F14 /TMy  Title /Ocaf\xC3\xA9.txt");
  EXPECT_EQ(raw.typed(), raw.shown());
  // argv[0] is the program name and is skipped, so nothing is left.
  EXPECT_EQ(command_line_from_args(1, argv, true).shown(), "");
}

// One argument as the console shows it and as the user typed it.
struct TypedCase {
  const char* name;
  const char* argument;
  const char* shown;
  const char* typed;
};

TEST(CommandText, EachCharacterShowsAsItsGlyphAndKeepsItsTypedBytes) {
  const TypedCase cases[] = {
      {"ASCII", "/Ta b", "/Ta b", "/Ta b"},
      {"a letter of code page 437", "\xC3\xA9", "\x82", "\xC3\xA9"},
      {"no glyph", "\xE2\x82\xAC", "?", "\xE2\x82\xAC"},
      {"CJK", "\xE6\x97\xA5\xE6\x9C\xAC", "??", "\xE6\x97\xA5\xE6\x9C\xAC"},
      {"outside the BMP", "a\xF0\x9F\x98\x80", "a?", "a\xF0\x9F\x98\x80"},
      {"Latin-1, not UTF-8", "caf\xE9.txt", "caf?.txt", "caf\xE9.txt"},
      {"a sequence cut short", "\xE2\x98", "?", "\xE2\x98"},
      {"an overlong slash is no separator", "\xC0\xAF", "?", "\xC0\xAF"},
      {"a smiley is drawn as byte 1", "\xE2\x98\xBA", "\x01", "\xE2\x98\xBA"},
      {"a note is no carriage return", "\xE2\x99\xAA", "?", "\xE2\x99\xAA"},
      {"an inverse circle is no line feed", "\xE2\x97\x99", "?", "\xE2\x97\x99"},
      {"a bullet rings no bell", "\xE2\x80\xA2", "?", "\xE2\x80\xA2"},
      {"a circle is no tab", "\xE2\x97\x8B", "?", "\xE2\x97\x8B"},
      {"a triangle moves no cursor", "\xE2\x96\xB2", "?", "\xE2\x96\xB2"},
      {"a real control byte stays one", "a\tb\rc", "a\tb\rc", "a\tb\rc"},
  };
  for (const TypedCase& c : cases) {
    const char* argv[] = {"pagorin", c.argument};
    const CommandText text = command_line_from_args(2, argv, true);
    EXPECT_EQ(text.shown(), c.shown) << c.name;
    EXPECT_EQ(text.typed(), c.typed) << c.name;
  }
}

TEST(CommandText, ALocaleOfAnotherCharacterSetShowsEachCharactersGlyph) {
  const locale_t latin1 =
      testing::locale_for_test(LC_CTYPE_MASK, "de_DE.ISO-8859-1", "de_DE", "ISO-8859-1");
  if (latin1 == locale_t{})
    GTEST_SKIP() << "no Latin-1 locale: neither de_DE.ISO-8859-1 nor localedef";
  // Changes the locale of this thread only. It has to be put back before freelocale, since a
  // locale still in use must not be freed.
  const locale_t saved = ::uselocale(latin1);
  // é, ü and É typed in Latin-1 are the PC's é, ü and É; ¤ has no glyph; the name keeps
  // the bytes typed.
  const char* argv[] = {"pagorin", "/TCaf\xE9 M\xFCller \xC9T\xC9 \xA4", "/Ocaf\xE9.txt"};
  // mbrtowc uses the thread's current locale, so this call has to stand between the two uselocale
  // calls.
  const CommandText text = command_line_from_args(3, argv, false);
  ::uselocale(saved);
  ::freelocale(latin1);
  EXPECT_EQ(text.shown(), "/TCaf\x82 M\x81ller \x90T\x90 ? /Ocaf\x82.txt");
  EXPECT_EQ(text.typed(), "/TCaf\xE9 M\xFCller \xC9T\xC9 \xA4 /Ocaf\xE9.txt");
}

}  // namespace
}  // namespace pagorin
