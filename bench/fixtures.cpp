/*
 * Makes a temporary folder and fills it with generated text in which lines or rows start with
 * their own number. Both writers build the text in memory from numbered_line and hand it in large
 * pieces to an OutputFile, which closes its descriptor when it goes out of scope. Failed system
 * calls on the way surface as std::system_error. The paths returned are good only while the
 * FixtureFolder lives, since its destructor removes the folder.
 */
#include "fixtures.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <system_error>

namespace pagorin::bench {
namespace {

// Fixtures are written this many bytes at a time.
constexpr std::size_t kChunkSize = 4 * 1024 * 1024;
constexpr std::size_t kUnixLineLength = 80;
constexpr char kLineFeed = 10;
constexpr char kCarriageReturn = 13;

[[noreturn]] void fail(const std::string& what) {
  throw std::system_error(errno, std::generic_category(), what);
}

// Writes the whole of [data, data + size) to fd.
void write_all(int fd, const char* data, std::size_t size, const std::string& path) {
  // write() may take only part of the bytes, so the loop goes on from where it stopped; a call
  // interrupted by a signal is repeated.
  while (size > 0) {
    const ssize_t done = ::write(fd, data, size);
    if (done < 0) {
      if (errno == EINTR) continue;
      fail("writing " + path);
    }
    data += done;
    size -= static_cast<std::size_t>(done);
  }
}

class OutputFile {
 public:
  explicit OutputFile(std::string path) : path_(std::move(path)) {
    fd_ = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd_ < 0) fail("creating " + path_);
  }
  ~OutputFile() {
    if (fd_ >= 0) ::close(fd_);
  }
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  void write(const char* data, std::size_t size) { write_all(fd_, data, size, path_); }
  void write(const std::string& bytes) { write(bytes.data(), bytes.size()); }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
  int fd_ = -1;
};

}  // namespace

std::string numbered_line(int number, std::size_t line_length) {
  char digits[kNumberDigits + 12];  // room for any int
  std::snprintf(digits, sizeof digits, "%0*d", static_cast<int>(kNumberDigits), number);
  // The cut keeps the leading zeros: number 42 gives "000" at length 3 and "00000042ck" at length
  // 10, because the filler is indexed by the position in the line.
  std::string line(digits, std::min(line_length, kNumberDigits));
  // The rest is ordinary text: letters and blanks, never a byte the reader treats apart.
  static constexpr char kFiller[] = " the quick brown fox jumps over the lazy dog";
  while (line.size() < line_length) line += kFiller[line.size() % (sizeof kFiller - 1)];
  return line;
}

FixtureFolder::FixtureFolder() {
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/pagorin_bench.XXXXXX";
  // mkdtemp replaces the X's in place, so pattern holds the real folder name afterwards.
  if (::mkdtemp(pattern.data()) == nullptr) fail("making a folder from " + pattern);
  path_ = pattern;
}

FixtureFolder::~FixtureFolder() {
  // With an error_code, a failed removal cannot throw out of the destructor.
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

std::string FixtureFolder::write_lines(const std::string& name, int line_count,
                                       std::size_t line_length) const {
  OutputFile out((path_ / name).string());
  std::string chunk;
  // The size is tested after a line is added, so the chunk can pass kChunkSize by nearly one line.
  chunk.reserve(kChunkSize + line_length + 2);
  for (int number = 1; number <= line_count; ++number) {
    chunk += numbered_line(number, line_length);
    chunk += kCarriageReturn;
    chunk += kLineFeed;
    if (chunk.size() >= kChunkSize) {
      out.write(chunk);
      chunk.clear();
    }
  }
  out.write(chunk);
  return out.path();
}

std::string FixtureFolder::write_one_line(const std::string& name, std::size_t size) const {
  OutputFile out((path_ / name).string());
  // One chunk of whole 80-byte rows, written again and again; the last write is cut.
  std::string chunk;
  chunk.reserve(kChunkSize);
  // 4,194,304 / 80 leaves room for 52,428 whole rows, so the 80-byte rhythm holds from one write
  // to the next, while the row numbers start again at 1.
  for (int row = 1; chunk.size() + kUnixLineLength <= kChunkSize; ++row) {
    chunk += numbered_line(row, kUnixLineLength - 1);
    chunk += kLineFeed;
  }
  for (std::size_t left = size; left > 0;) {
    const std::size_t n = std::min(left, chunk.size());
    out.write(chunk.data(), n);
    left -= n;
  }
  return out.path();
}

}  // namespace pagorin::bench
