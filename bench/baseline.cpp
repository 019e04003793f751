/*
 * Counts bytes 13 in one file by reading it block by block into a buffer the scanner keeps between
 * calls, then hopping through each block with memchr. A byte 26 shortens its block and makes it
 * the last one.
 */
#include "baseline.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>

namespace pagorin::bench {
namespace {

constexpr char kCarriageReturn = 13;
constexpr char kEndOfFile = 26;

}  // namespace

BaselineScanner::BaselineScanner() : buffer_(new char[kBufferSize]) {}

std::size_t BaselineScanner::count_carriage_returns(const std::string& path, std::size_t wanted) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) throw std::system_error(errno, std::generic_category(), path);
  std::size_t found = 0;
  bool ended = false;
  while (!ended && found < wanted) {
    const ssize_t got = ::read(fd, buffer_.get(), kBufferSize);
    if (got <= 0) break;
    const char* next = buffer_.get();
    const char* end = next + got;
    // The whole block is searched for byte 26 first, so bytes 13 behind it are not counted: 13 26
    // 13 gives 1.
    if (const auto* eof = static_cast<const char*>(std::memchr(next, kEndOfFile, got))) {
      end = eof;
      ended = true;
    }
    while (found < wanted) {
      const auto* cr = static_cast<const char*>(
          std::memchr(next, kCarriageReturn, static_cast<std::size_t>(end - next)));
      if (cr == nullptr) break;
      ++found;
      next = cr + 1;
    }
  }
  ::close(fd);
  return found;
}

}  // namespace pagorin::bench
