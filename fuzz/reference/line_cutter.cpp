/*
 * Drops everything from the first byte 26 on, then walks the rest once, building one line per turn
 * of the outer loop.
 */
#include "reference/line_cutter.h"

namespace pagorin::reference {
namespace {

constexpr unsigned char kNul = 0;
constexpr unsigned char kLineFeed = 10;
constexpr unsigned char kCarriageReturn = 13;
constexpr unsigned char kEndOfFile = 26;
constexpr int kNothingYet = -1;

}  // namespace

std::vector<CutLine> cut_lines(std::string_view file, std::size_t keep) {
  const std::size_t eof = file.find(static_cast<char>(kEndOfFile));
  if (eof != std::string_view::npos) file = file.substr(0, eof);

  std::vector<CutLine> lines;
  std::size_t pos = 0;
  // "A" and "A\r" both give one line, and an empty file gives none.
  while (pos < file.size()) {
    CutLine line;
    int previous = kNothingYet;  // the byte taken just before, dropped ones included
    while (pos < file.size()) {
      const auto byte = static_cast<unsigned char>(file[pos++]);
      if (byte == kCarriageReturn && previous != kLineFeed) {
        if (pos < file.size() && static_cast<unsigned char>(file[pos]) == kLineFeed) ++pos;
        break;
      }
      // Set before byte 0 is dropped, so 10, 0, 13 ends the line while 10, 13 keeps the 13 as
      // data.
      previous = byte;
      if (byte == kNul) continue;
      if (line.head.size() < keep) line.head += static_cast<char>(byte);
      ++line.length;
    }
    lines.push_back(std::move(line));
  }
  return lines;
}

}  // namespace pagorin::reference
