#include "document/line_reader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <new>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "errors/file_error.h"
#include "errors/viewer_error.h"

namespace pagorin {
namespace {

constexpr char kCarriageReturn = 13;
constexpr char kLineFeed = 10;
constexpr char kEndOfFile = 26;

// The first byte 13 in [from, to), or null. Most lines of a text file are short, and
// for them the call to memchr costs more than the search itself: so the first 16 bytes
// are looked at here, all at once, and only a longer line goes on to memchr.
inline const char* find_carriage_return(const char* from, const char* to) {
  std::size_t span = static_cast<std::size_t>(to - from);
#if defined(__SSE2__)
  constexpr std::size_t kVector = sizeof(__m128i);
  if (span >= kVector) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
    const int hits = _mm_movemask_epi8(_mm_cmpeq_epi8(bytes, _mm_set1_epi8(kCarriageReturn)));
    if (hits != 0) return from + std::countr_zero(static_cast<unsigned>(hits));
    from += kVector;
    span -= kVector;
  }
#endif
  return static_cast<const char*>(std::memchr(from, kCarriageReturn, span));
}

// The first byte of [from, to) that is not 0, or `to`. A run of bytes 0 (a sparse file
// is nothing else) is passed over a word at a time, not with one memchr call per byte.
inline const char* skip_nuls(const char* from, const char* to) {
  while (to - from >= static_cast<std::ptrdiff_t>(sizeof(uint64_t))) {
    uint64_t word;
    std::memcpy(&word, from, sizeof word);
    if (word != 0) break;
    from += sizeof word;
  }
  while (from < to && *from == 0) ++from;
  return from;
}

// Copies bytes of [from, to) into out, dropping bytes 0, until `room` bytes are out.
// Only the bytes that can still be kept are looked at.
std::size_t copy_dropping_nuls(const char* from, const char* to, char* out,
                               std::size_t room) {
  std::size_t copied = 0;
  while (from < to && copied < room) {
    const std::size_t span =
        std::min(static_cast<std::size_t>(to - from), room - copied);
    const auto* nul = static_cast<const char*>(std::memchr(from, 0, span));
    const std::size_t n = nul ? static_cast<std::size_t>(nul - from) : span;
    std::memcpy(out + copied, from, n);
    copied += n;
    from = nul ? skip_nuls(nul + 1, to) : from + n;
  }
  return copied;
}

class SystemFileInput final : public FileInput {
 public:
  long read(int fd, char* buffer, std::size_t size) override {
    return ::read(fd, buffer, size);
  }
  void close(int fd) override { ::close(fd); }
};

}  // namespace

FileInput& system_file_input() {
  static SystemFileInput input;
  return input;
}

LineReader::LineReader(FileInput& input) : input_(input) {}

LineReader::~LineReader() { close(); }

void LineReader::open(const std::string& file_name) {
  close();
  const ResolvedName resolved = names_.resolve(file_name);
  if (resolved.error != 0) throw ViewerError(resolved.error);

  // O_NONBLOCK: a named pipe must not hang the open; it is refused below.
  int fd;
  do {
    fd = ::open(resolved.path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) throw ViewerError(file_error_code(FileStep::kOpen, errno));

  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    throw ViewerError(error_code::kPathFileAccessError);
  }
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);

  if (!buffer_) {
    buffer_.reset(new (std::nothrow) char[kBlockSize]);
    if (!buffer_) {
      ::close(fd);
      throw ViewerError(error_code::kOutOfMemory);
    }
  }
  fd_ = fd;
  next_ = end_ = buffer_.get();
  file_ended_ = false;
}

void LineReader::close() {
  if (fd_ >= 0) input_.close(fd_);
  fd_ = -1;
  next_ = end_ = nullptr;
  file_ended_ = true;
}

bool LineReader::fill() {
  if (file_ended_) return false;
  char* block = buffer_.get();
  long got;
  do {
    got = input_.read(fd_, block, kBlockSize);
  } while (got < 0 && errno == EINTR);
  if (got < 0) {
    const int err = errno;
    close();
    throw ViewerError(file_error_code(FileStep::kRead, err));
  }
  next_ = block;
  end_ = block + got;
  if (got == 0) {
    file_ended_ = true;
    return false;
  }
  // A byte 26 ends the file for good: the bytes after it are never looked at.
  if (const auto* eof = static_cast<const char*>(std::memchr(block, kEndOfFile, got))) {
    end_ = eof;
    file_ended_ = true;
  }
  return next_ < end_;
}

bool LineReader::at_end() {
  while (next_ == end_) {
    if (!fill()) return true;
  }
  return false;
}

std::size_t LineReader::read_line(char* head, std::size_t capacity) {
  if (at_end()) throw ViewerError(error_code::kInputPastEnd);
  std::size_t kept = 0;
  // Whether the last byte taken into this line was a line feed: a carriage return right
  // after one is data, not the end of the line.
  bool after_line_feed = false;
  for (;;) {
    if (next_ == end_ && !fill()) return kept;  // the end of the file ends the line
    const char* cr = find_carriage_return(next_, end_);
    const char* stop = cr ? cr : end_;
    if (stop > next_) {
      if (kept < capacity) kept += copy_dropping_nuls(next_, stop, head + kept, capacity - kept);
      after_line_feed = stop[-1] == kLineFeed;
      next_ = stop;
    }
    if (cr == nullptr) continue;

    ++next_;  // take the carriage return
    if (after_line_feed) {
      if (kept < capacity) head[kept++] = kCarriageReturn;
      after_line_feed = false;
      continue;
    }
    // The line ends here; a line feed right after it belongs to this terminator.
    if (next_ == end_ && !fill()) return kept;
    if (*next_ == kLineFeed) ++next_;
    return kept;
  }
}

}  // namespace pagorin
