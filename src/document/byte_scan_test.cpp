/*
 * Checks the byte-level helpers that LineReader cuts lines with, on small strings built in memory.
 * The stop searches are compared with a plain byte-by-byte oracle. The probe, the chunk masks and
 * the copy are compared with results worked out from where each byte was put. Bytes placed just
 * outside the permitted range, or a marker after the output, show up a helper that goes too far.
 */
#include "document/byte_scan.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace pagorin::scan {
namespace {

// The oracle: the first byte 13 or 26, one byte at a time.
std::size_t first_stop(const std::string& bytes, std::size_t from) {
  const std::size_t at = bytes.find_first_of(std::string("\r\x1a", 2), from);
  return at == std::string::npos ? bytes.size() : at;
}

// A stop byte at every position of texts of many lengths, at every alignment of the
// start: each search finds the first one, never one further on, never one before the
// start, never one past the end it was given.
TEST(ByteScan, FindsTheFirstStopWhereverItLies) {
  for (const char stop : {kCarriageReturn, kEndOfFile}) {
    for (std::size_t length :
         {0u, 1u, 15u, 16u, 17u, 31u, 32u, 33u, 64u, 127u, 128u, 129u, 160u, 300u}) {
      for (std::size_t start = 0; start < 4; ++start) {
        // With at == length no stop is placed inside the range, so the search must return its end
        // pointer.
        for (std::size_t at = 0; at <= length; ++at) {
          std::string bytes(start + length + 40, 'x');
          if (at < length) bytes[start + at] = stop;
          bytes[start + length] = kCarriageReturn;  // past the end given: never found
          // Skipped when at is the last position, where it would overwrite the stop under test.
          // For length 16 and at 3, the stops lie at offsets 3 and 15, and 3 must win.
          if (at + 1 < length) bytes[start + length - 1] = kEndOfFile;  // a later stop
          if (start > 0) bytes[start - 1] = kCarriageReturn;            // before the start
          const char* from = bytes.data() + start;
          const char* to = from + length;
          // Cutting the text at the end makes the oracle give length when the range holds no stop,
          // despite the byte 13 placed after it.
          const std::string within = bytes.substr(0, start + length);
          const std::size_t want = first_stop(within, start) - start;
          EXPECT_EQ(static_cast<std::size_t>(find_stop(from, to) - from), want)
              << "length " << length << " start " << start << " stop at " << at;
          EXPECT_EQ(static_cast<std::size_t>(find_stop_far(from, to) - from), want)
              << "far, length " << length << " start " << start << " stop at " << at;
        }
      }
    }
  }
}

TEST(ByteScan, AProbeLooksAtItsSixteenBytesOnly) {
  std::string bytes(kChunkSize, 'x');
  EXPECT_FALSE(probe_holds_stop(bytes.data()));
  for (std::size_t at = 0; at < bytes.size(); ++at) {
    for (const char stop : {kCarriageReturn, kEndOfFile, kLineFeed}) {
      std::string one = bytes;
      one[at] = stop;
      // skip_lines starts its search kProbeSize bytes further on after a false probe, so a stop
      // missed here would lose a line end.
      EXPECT_EQ(probe_holds_stop(one.data()), stop != kLineFeed && at < kProbeSize)
          << "byte " << int(stop) << " at " << at;
    }
  }
}

TEST(ByteScan, AChunkGivesEachLineEndingByteItsBit) {
  // Both ends of the chunk and both sides of each 16-byte boundary.
  const std::size_t positions[] = {0, 1, 15, 16, 31, 32, 47, 48, 62, 63};
  for (std::size_t cr : positions) {
    for (std::size_t lf : positions) {
      // One byte cannot hold both values: the second write would erase the first.
      if (lf == cr) continue;
      std::string bytes(kChunkSize + 1, 'x');
      bytes[cr] = kCarriageReturn;
      bytes[lf] = kLineFeed;
      bytes[kChunkSize] = kEndOfFile;  // just past the chunk
      const ChunkBytes chunk = chunk_bytes(bytes.data());
      // Bit i stands for byte i; skip_lines turns the lowest set bit back into an offset. The one
      // must be 64 bits wide for positions from 32 up.
      EXPECT_EQ(chunk.carriage_returns, uint64_t{1} << cr) << cr << " " << lf;
      EXPECT_EQ(chunk.line_feeds, uint64_t{1} << lf) << cr << " " << lf;
      EXPECT_FALSE(chunk.end_of_file) << cr << " " << lf;
    }
  }
  for (std::size_t at : positions) {
    std::string bytes(kChunkSize, 'x');
    bytes[at] = kEndOfFile;
    const ChunkBytes chunk = chunk_bytes(bytes.data());
    EXPECT_TRUE(chunk.end_of_file) << at;
    EXPECT_EQ(chunk.carriage_returns | chunk.line_feeds, 0u) << at;
  }
}

TEST(ByteScan, CopiesDroppingBytesZeroUpToTheRoom) {
  struct Case {
    const char* name;
    std::string bytes;
    std::size_t room;
    std::string kept;
  };
  // Built by count, since a string made from a literal alone would end at its byte 0.
  const std::string nul(1, '\0');
  const Case cases[] = {
      {"no byte 0", "abc", 10, "abc"},
      {"room for less", "abcdef", 4, "abcd"},
      {"no room", "abc", 0, ""},
      {"bytes 0 between", "a" + nul + "b" + nul + nul + "c", 10, "abc"},
      {"a long run of bytes 0", "a" + std::string(40, '\0') + "b", 10, "ab"},
      {"a run of 0 at the end", "ab" + std::string(13, '\0'), 10, "ab"},
      {"only bytes 0", std::string(20, '\0'), 10, ""},
      {"the room filled after dropping", nul + "abcdef", 3, "abc"},
  };
  for (const Case& c : cases) {
    // The extra element holds the marker, and gives the case with room 0 something to check.
    std::vector<char> out(c.room + 1, '#');
    const std::size_t n =
        copy_dropping_nuls(c.bytes.data(), c.bytes.data() + c.bytes.size(), out.data(), c.room);
    EXPECT_EQ(std::string(out.data(), n), c.kept) << c.name;
    EXPECT_EQ(out[c.room], '#') << c.name << ": wrote past the room";
  }
}

}  // namespace
}  // namespace pagorin::scan
