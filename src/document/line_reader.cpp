#include "document/line_reader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <bit>
#include <cerrno>
#include <cstdint>
#include <new>

#include "document/byte_scan.h"
#include "document/file_error.h"
#include "model/viewer_error.h"
#include "process/signals.h"

namespace pagorin {
namespace {

using scan::kCarriageReturn;
using scan::kEndOfFile;
using scan::kLineFeed;

// The line ends of a stretch of the file where the cutting rule of cut_line comes down
// to "every byte 13 ends a line": kChunkSize bytes from the start of a line, with no byte
// 26 among them and no byte 13 right after a byte 10. One bit for each of those line
// ends; 0 when the stretch is not of that kind (or holds no byte 13).
uint64_t plain_line_ends(const scan::ChunkBytes& chunk) {
  if (chunk.end_of_file || ((chunk.line_feeds << 1) & chunk.carriage_returns) != 0) return 0;
  return chunk.carriage_returns;
}

class SystemFileInput final : public FileInput {
 public:
  long read(int fd, char* buffer, std::size_t size) override { return ::read(fd, buffer, size); }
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

  struct stat st = {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    throw ViewerError(error_code::kPathFileAccessError);
  }
  // A file with a size is read from the disk or its cache whatever O_NONBLOCK says; a
  // regular file that gives no size (in /proc, say) may make a read wait, which must
  // then block as any read does.
  if (st.st_size == 0) {
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  }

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
  progress_ = ReadProgress{0, st.st_size > 0 ? static_cast<int64_t>(st.st_size) : -1, 0};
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
  // A signal that ends the run is looked for before every block, so a huge file does not
  // hold it up; one that interrupts a read that blocks ends the read for good.
  ++progress_.blocks_read;
  for (;;) {
    if (between_blocks_) {
      try {
        between_blocks_(progress_);
      } catch (...) {
        close();
        throw;
      }
    }
    if (const int signo = ending_signal(); signo != 0) {
      close();
      throw RunInterrupted{signo};
    }
    got = input_.read(fd_, block, progress_.blocks_read == 1 ? kFirstBlockSize : kBlockSize);
    if (got >= 0 || errno != EINTR) break;
  }
  if (got < 0) {
    const int err = errno;
    close();
    throw ViewerError(file_error_code(FileStep::kRead, err));
  }
  next_ = block;
  end_ = block + got;
  progress_.bytes_read += static_cast<uint64_t>(got);
  // A byte 26 in the block is found by the scan that reaches it (see end_file_at).
  if (got == 0) file_ended_ = true;
  return got > 0;
}

void LineReader::end_file_at(const char* eof) {
  end_ = eof;
  file_ended_ = true;
}

bool LineReader::at_end() {
  for (;;) {
    if (next_ < end_) {
      if (*next_ != kEndOfFile) return false;
      end_file_at(next_);
      return true;
    }
    if (!fill()) return true;
  }
}

// Inlined into both callers: skip_lines, which keeps nothing, runs it once a line.
[[gnu::always_inline]] inline std::size_t LineReader::cut_line(char* head, std::size_t capacity,
                                                               const char* search_from) {
  std::size_t kept = 0;
  // Whether the last byte taken into this line was a line feed: a carriage return right
  // after one is data, not the end of the line.
  bool after_line_feed = false;
  const char* stop =
      search_from > next_ ? scan::find_stop_far(search_from, end_) : scan::find_stop(next_, end_);
  for (;;) {
    if (stop > next_) {
      if (kept < capacity) {
        kept += scan::copy_dropping_nuls(next_, stop, head + kept, capacity - kept);
      }
      after_line_feed = stop[-1] == kLineFeed;
      next_ = stop;
    }
    if (stop == end_) {
      if (!fill()) return kept;  // the end of the file ends the line
    } else if (*stop == kEndOfFile) {
      end_file_at(stop);
      return kept;
    } else {
      ++next_;  // take the carriage return
      if (!after_line_feed) {
        take_line_feed_after_terminator();
        return kept;
      }
      if (kept < capacity) head[kept++] = kCarriageReturn;
      after_line_feed = false;
    }
    stop = scan::find_stop(next_, end_);
  }
}

std::size_t LineReader::read_line(char* head, std::size_t capacity) {
  if (at_end()) throw ViewerError(error_code::kInputPastEnd);
  return cut_line(head, capacity, next_);
}

void LineReader::take_line_feed_after_terminator() {
  if (next_ == end_ && !fill()) return;
  if (*next_ == kLineFeed) ++next_;
}

std::size_t LineReader::skip_lines(std::size_t count) {
  std::size_t skipped = 0;
  while (skipped < count && !at_end()) {
    // Where the search for the end of this line may start.
    const char* search_from = next_;
    if (end_ - next_ >= scan::kChunkSize) {
      if (!scan::probe_holds_stop(next_)) {
        // A line that does not end in its first bytes is a long one: its search goes on
        // after them.
        search_from = next_ + scan::kProbeSize;
      } else if (uint64_t ends = plain_line_ends(scan::chunk_bytes(next_)); ends != 0) {
        // Short lines: those that end in the bytes ahead are counted without a search
        // for each.
        int last;
        do {
          last = std::countr_zero(ends);
          ends &= ends - 1;
          ++skipped;
        } while (ends != 0 && skipped < count);
        next_ += last + 1;
        take_line_feed_after_terminator();
        continue;
      }
    }
    cut_line(nullptr, 0, search_from);
    ++skipped;
  }
  return skipped;
}

}  // namespace pagorin
