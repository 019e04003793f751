// The limit for this design: the same file read with read() into a large buffer and
// its bytes 13 found with memchr, jumping from one to the next, with no line logic.
//
// The viewer must also stop at the first byte 26, so the baseline looks for that too.
// Everything the viewer does on top of this (the line rules, the slots, the screen) is
// what a benchmark's ratio to the baseline measures.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

namespace pagorin::bench {

class BaselineScanner {
 public:
  // The baseline's buffer: large, so that a read() call costs little per byte.
  static constexpr std::size_t kBufferSize = 256 * 1024;

  BaselineScanner();

  // Reads the file from its start and counts its bytes 13 before the end of the file or
  // its first byte 26, whichever comes first; stops reading once `wanted` are found.
  std::size_t count_carriage_returns(const std::string& path, std::size_t wanted);

 private:
  std::unique_ptr<char[]> buffer_;
};

}  // namespace pagorin::bench
