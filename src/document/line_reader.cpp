#include "document/line_reader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <new>

#include "errors/viewer_error.h"

namespace pagorin {
namespace {

constexpr char kCarriageReturn = 13;
constexpr char kLineFeed = 10;
constexpr char kEndOfFile = 26;

// Copies bytes of [from, to) into out, dropping bytes 0, until `room` bytes are out.
std::size_t copy_dropping_nuls(const char* from, const char* to, char* out,
                               std::size_t room) {
  std::size_t copied = 0;
  while (from < to && copied < room) {
    const std::size_t span = static_cast<std::size_t>(to - from);
    const auto* nul = static_cast<const char*>(std::memchr(from, 0, span));
    const char* stop = nul ? nul : to;
    std::size_t n = static_cast<std::size_t>(stop - from);
    if (n > room - copied) n = room - copied;
    std::memcpy(out + copied, from, n);
    copied += n;
    from += n;
    if (from == stop && nul) ++from;
  }
  return copied;
}

}  // namespace

LineReader::LineReader(NameEncoding encoding) : encoding_(encoding) {}

LineReader::~LineReader() { close(); }

void LineReader::open(const std::string& file_name) {
  close();
  const ResolvedName resolved = resolve_file_name(file_name, encoding_);
  if (resolved.error != 0) throw ViewerError(resolved.error);

  // O_NONBLOCK: a named pipe must not hang the open; it is refused below.
  int fd;
  do {
    fd = ::open(resolved.path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) throw ViewerError(open_error_code(errno));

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
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  next_ = end_ = nullptr;
  file_ended_ = true;
}

bool LineReader::fill() {
  if (file_ended_) return false;
  char* block = buffer_.get();
  ssize_t got;
  do {
    got = ::read(fd_, block, kBlockSize);
  } while (got < 0 && errno == EINTR);
  if (got < 0) {
    const int err = errno;
    close();
    throw ViewerError(read_error_code(err));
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
    const std::size_t span = static_cast<std::size_t>(end_ - next_);
    const auto* cr = static_cast<const char*>(std::memchr(next_, kCarriageReturn, span));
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
