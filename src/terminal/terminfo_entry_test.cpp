/*
 * Compiles small entries and reads the bytes back at their expected positions: header, names,
 * booleans, padding, numbers, string offsets and string table. Further cases cover the layout
 * without padding and the refusal of strings that are too long.
 */
#include "terminal/terminfo_entry.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace pagorin {
namespace {

// The cast to int16_t brings the sign back, so FF FF reads as -1 and not 65535.
int short_at(const std::string& s, std::size_t at) {
  return static_cast<int16_t>(static_cast<uint8_t>(s[at]) | (static_cast<uint8_t>(s[at + 1]) << 8));
}

TEST(TerminfoEntry, LegacyCompiledForm) {
  TerminfoEntry e;
  e.names = "xt|test";                              // 7 bytes and a NUL
  e.booleans = {1, 0, TerminfoEntry::kCancelled};   // odd: a pad byte follows
  e.numbers = {80, TerminfoEntry::kAbsent, 65536};  // too large: 32767
  e.strings = {std::string("\x1b[H"), std::nullopt, std::string("ab")};
  const std::string c = compiled_terminfo(e);

  EXPECT_EQ(short_at(c, 0), 0432);  // the magic number
  EXPECT_EQ(short_at(c, 2), 8);     // names and their NUL
  EXPECT_EQ(short_at(c, 4), 3);
  EXPECT_EQ(short_at(c, 6), 3);
  EXPECT_EQ(short_at(c, 8), 3);
  EXPECT_EQ(short_at(c, 10), 7);  // "\x1b[H\0ab\0"
  std::size_t at = 12;
  // The length is given because a plain C string would end at the NUL being checked.
  EXPECT_EQ(c.substr(at, 8), std::string("xt|test\0", 8));
  at += 8;
  EXPECT_EQ(c.substr(at, 3), std::string("\1\0\xFE", 3));
  at += 3;
  EXPECT_EQ(c[at], '\0');  // the numbers start on an even byte
  ++at;
  EXPECT_EQ(short_at(c, at), 80);
  EXPECT_EQ(short_at(c, at + 2), -1);
  EXPECT_EQ(short_at(c, at + 4), 32767);
  at += 6;
  // The escape string takes bytes 0 to 2 and its NUL byte 3, so "ab" starts at 4; the absent
  // string has -1 and takes no room in the table.
  EXPECT_EQ(short_at(c, at), 0);
  EXPECT_EQ(short_at(c, at + 2), -1);
  EXPECT_EQ(short_at(c, at + 4), 4);
  at += 6;
  EXPECT_EQ(c.substr(at), std::string("\x1b[H\0ab\0", 7));
}

TEST(TerminfoEntry, NoPadWhenNamesAndBooleansEndEven) {
  TerminfoEntry e;
  e.names = "abc";  // 4 bytes with the NUL
  e.booleans = {1, 1};
  e.numbers = {8};
  const std::string c = compiled_terminfo(e);
  EXPECT_EQ(c.size(), 12u + 4 + 2 + 2);
  EXPECT_EQ(short_at(c, 18), 8);
}

TEST(TerminfoEntry, StringsBeyondTheFormatGiveNothing) {
  TerminfoEntry e;
  e.names = "big";
  // Either string would fit alone; the second would bring the table to 40001 bytes.
  e.strings = {std::string(20000, 'a'), std::string(20000, 'b')};
  EXPECT_TRUE(compiled_terminfo(e).empty());
}

}  // namespace
}  // namespace pagorin
