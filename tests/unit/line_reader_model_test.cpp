// The line reader against the plain model of the line rules that takes one byte at a
// time (the reference cutter the line reader's fuzz target also checks against).
//
// The reader is fast because it jumps from one interesting byte to the next, in blocks,
// a vector of bytes at a time; the model is slow and plain. Random files made of the
// bytes that matter (13, 10, 0, 26 and ordinary text), short ones and ones whose
// interesting bytes sit around the edges of the reader's blocks, must cut into the same
// lines in both, for every number of bytes kept.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "document/line_reader.h"
#include "reference/line_cutter.h"
#include "test_support.h"

namespace pagorin {
namespace {

using Lines = std::vector<std::string>;

constexpr char kNul = 0;
constexpr char kLineFeed = 10;
constexpr char kCarriageReturn = 13;
constexpr char kEndOfFile = 26;

// The rules, one byte at a time, as the fuzzing's reference cutter applies them.
Lines model_lines(std::string_view bytes, std::size_t keep) {
  Lines lines;
  for (const reference::CutLine& line : reference::cut_lines(bytes, keep)) {
    lines.push_back(line.head);
  }
  return lines;
}

Lines reader_lines(LineReader& reader, const std::string& path, std::size_t keep) {
  reader.open(path);
  Lines lines;
  std::string head(keep, '?');
  while (!reader.at_end()) {
    const std::size_t kept = reader.read_line(keep == 0 ? nullptr : head.data(), keep);
    lines.emplace_back(head.data(), kept);
  }
  reader.close();
  return lines;
}

// Shows a file's bytes with the interesting ones named, for a failure message.
std::string visible(std::string_view bytes) {
  std::string out;
  for (const char byte : bytes) {
    switch (byte) {
      case kNul:
        out += "<0>";
        break;
      case kLineFeed:
        out += "<LF>";
        break;
      case kCarriageReturn:
        out += "<CR>";
        break;
      case kEndOfFile:
        out += "<26>";
        break;
      default:
        out += byte;
    }
  }
  return out;
}

class RandomBytes {
 public:
  explicit RandomBytes(unsigned seed) : engine_(seed) {}

  // Mostly the bytes the rules are about, some text, and now and then a byte 26.
  char next(bool allow_end_of_file) {
    static constexpr char kAlphabet[] = {
        kCarriageReturn, kCarriageReturn, kLineFeed, kLineFeed, kNul, 'a', 'b', ' '};
    if (allow_end_of_file && below(200) == 0) return kEndOfFile;
    return kAlphabet[below(sizeof kAlphabet)];
  }
  std::string text(std::size_t size, bool allow_end_of_file) {
    std::string bytes;
    for (std::size_t i = 0; i < size; ++i) bytes += next(allow_end_of_file);
    return bytes;
  }
  std::size_t below(std::size_t n) {
    return std::uniform_int_distribution<std::size_t>(0, n - 1)(engine_);
  }

 private:
  std::mt19937 engine_;
};

// Short lines, long ones and lines longer than what is kept.
constexpr std::size_t kKeeps[] = {0, 1, 7, 16, 17, 300};

void expect_same_lines(LineReader& reader, const testing::TempDir& dir, const std::string& bytes,
                       const std::string& what) {
  const std::string path = dir.write("model.txt", bytes);
  for (const std::size_t keep : kKeeps) {
    const Lines want = model_lines(bytes, keep);
    const Lines got = reader_lines(reader, path, keep);
    ASSERT_EQ(got, want) << what << ", keeping " << keep << " bytes of each line";
  }
}

TEST(LineReaderModel, ShortFilesCutAsTheRulesSay) {
  // Sizes around the 16 bytes the reader looks at at once, and well beyond.
  constexpr int kFiles = 3000;
  constexpr std::size_t kLongest = 80;
  RandomBytes random(20240601);
  testing::TempDir dir;
  LineReader reader;
  for (int file = 0; file < kFiles; ++file) {
    const std::string bytes = random.text(random.below(kLongest + 1), true);
    expect_same_lines(reader, dir, bytes, "file " + std::to_string(file) + ": " + visible(bytes));
  }
}

TEST(LineReaderModel, LongRunsOfTextBetweenTheInterestingBytes) {
  // Lines of every length up to a few hundred bytes, so the search goes past its first
  // look and on to the rest of the line.
  constexpr int kFiles = 300;
  RandomBytes random(7);
  testing::TempDir dir;
  LineReader reader;
  for (int file = 0; file < kFiles; ++file) {
    std::string bytes;
    const std::size_t pieces = 1 + random.below(6);
    for (std::size_t i = 0; i < pieces; ++i) {
      bytes += std::string(random.below(400), 'x');
      bytes += random.text(1 + random.below(3), false);
    }
    expect_same_lines(reader, dir, bytes, "file " + std::to_string(file) + ": " + visible(bytes));
  }
}

TEST(LineReaderModel, InterestingBytesAcrossTheEdgeOfABlock) {
  constexpr int kFiles = 60;
  constexpr std::size_t kAround = 40;  // random bytes on each side of the edge
  RandomBytes random(1987);
  testing::TempDir dir;
  LineReader reader;
  for (int file = 0; file < kFiles; ++file) {
    // Text up to somewhere near the first or the second edge, then random bytes across it.
    const std::size_t edge = LineReader::kBlockSize * (1 + random.below(2));
    const std::size_t start = edge - 1 - random.below(kAround);
    std::string bytes(start, 'x');
    const std::string tail = random.text(2 * kAround, file % 2 == 0);
    bytes += tail;
    expect_same_lines(reader, dir, bytes,
                      "file " + std::to_string(file) + ": " + std::to_string(start) +
                          " bytes x, then " + visible(tail));
  }
}

}  // namespace
}  // namespace pagorin
