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

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#elif defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "errors/file_error.h"
#include "errors/viewer_error.h"
#include "process/signals.h"

namespace pagorin {
namespace {

constexpr char kCarriageReturn = 13;
constexpr char kLineFeed = 10;
constexpr char kEndOfFile = 26;

// Finding where a scan stops: at a byte 13, which ends a line, or at a byte 26, which
// ends the file. Both are looked for in the same pass over the bytes, so each byte of
// the file is looked at once.
using StopFinder = const char* (*)(const char* from, const char* to);

bool is_stop(char c) { return c == kCarriageReturn || c == kEndOfFile; }

const char* find_stop_bytewise(const char* from, const char* to) {
  while (from < to && !is_stop(*from)) ++from;
  return from;
}

#if defined(__SSE2__)
constexpr std::ptrdiff_t kVector = sizeof(__m128i);

// One bit for each byte 13 or 26 of the 16 bytes at p.
inline unsigned stops_at(const char* p) {
  const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  const __m128i hits = _mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8(kCarriageReturn)),
                                    _mm_cmpeq_epi8(bytes, _mm_set1_epi8(kEndOfFile)));
  return static_cast<unsigned>(_mm_movemask_epi8(hits));
}

const char* find_stop_sse2(const char* from, const char* to) {
  while (to - from >= kVector) {
    if (const unsigned hits = stops_at(from)) return from + std::countr_zero(hits);
    from += kVector;
  }
  return find_stop_bytewise(from, to);
}
#endif

#if defined(__x86_64__) && defined(__GNUC__)
#define PAGORIN_AVX2 __attribute__((target("avx2")))

PAGORIN_AVX2 inline __m256i stops_in(const char* p) {
  const __m256i bytes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
  return _mm256_or_si256(_mm256_cmpeq_epi8(bytes, _mm256_set1_epi8(kCarriageReturn)),
                         _mm256_cmpeq_epi8(bytes, _mm256_set1_epi8(kEndOfFile)));
}

PAGORIN_AVX2 inline unsigned bits_of(__m256i hits) {
  return static_cast<unsigned>(_mm256_movemask_epi8(hits));
}

// 128 bytes a turn: a long line costs a few instructions per 100 bytes.
PAGORIN_AVX2 const char* find_stop_avx2(const char* from, const char* to) {
  constexpr std::ptrdiff_t kWide = 32;
  while (to - from >= 4 * kWide) {
    const __m256i a = stops_in(from);
    const __m256i b = stops_in(from + kWide);
    const __m256i c = stops_in(from + 2 * kWide);
    const __m256i d = stops_in(from + 3 * kWide);
    const __m256i any = _mm256_or_si256(_mm256_or_si256(a, b), _mm256_or_si256(c, d));
    if (!_mm256_testz_si256(any, any)) {
      if (const unsigned hits = bits_of(a)) return from + std::countr_zero(hits);
      if (const unsigned hits = bits_of(b)) return from + kWide + std::countr_zero(hits);
      if (const unsigned hits = bits_of(c)) return from + 2 * kWide + std::countr_zero(hits);
      return from + 3 * kWide + std::countr_zero(bits_of(d));
    }
    from += 4 * kWide;
  }
  while (to - from >= kWide) {
    if (const unsigned hits = bits_of(stops_in(from))) return from + std::countr_zero(hits);
    from += kWide;
  }
  return find_stop_sse2(from, to);
}
#endif

#if defined(__SSE2__)
constexpr std::ptrdiff_t kChunk = 64;

// The 64 bytes at p, and where a byte of one value is among them, one bit per byte.
class Chunk {
 public:
  explicit Chunk(const char* p)
      : a_(load(p)), b_(load(p + kVector)), c_(load(p + 2 * kVector)), d_(load(p + 3 * kVector)) {}

  uint64_t mask_of(char byte) const {
    const __m128i wanted = _mm_set1_epi8(byte);
    return bits(_mm_cmpeq_epi8(a_, wanted)) | bits(_mm_cmpeq_epi8(b_, wanted)) << 16 |
           bits(_mm_cmpeq_epi8(c_, wanted)) << 32 | bits(_mm_cmpeq_epi8(d_, wanted)) << 48;
  }

  bool holds(char byte) const {
    const __m128i wanted = _mm_set1_epi8(byte);
    const __m128i any =
        _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(a_, wanted), _mm_cmpeq_epi8(b_, wanted)),
                     _mm_or_si128(_mm_cmpeq_epi8(c_, wanted), _mm_cmpeq_epi8(d_, wanted)));
    return _mm_movemask_epi8(any) != 0;
  }

 private:
  static __m128i load(const char* p) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  }
  static uint64_t bits(__m128i hits) { return static_cast<uint16_t>(_mm_movemask_epi8(hits)); }

  __m128i a_, b_, c_, d_;
};
#endif

StopFinder long_stop_finder() {
#if defined(__x86_64__) && defined(__GNUC__)
  if (__builtin_cpu_supports("avx2")) return find_stop_avx2;
#endif
#if defined(__SSE2__)
  return find_stop_sse2;
#else
  return find_stop_bytewise;
#endif
}

const StopFinder find_long_stop = long_stop_finder();

// The first byte 13 or 26 of [from, to), or `to`. Most lines of a text file are short,
// and for them a call costs more than the search itself: so the first 16 bytes are
// looked at here, all at once, and only a longer line goes on to the wide search.
inline const char* find_stop(const char* from, const char* to) {
#if defined(__SSE2__)
  if (to - from >= kVector) {
    if (const unsigned hits = stops_at(from)) return from + std::countr_zero(hits);
    from += kVector;
  }
#endif
  return find_long_stop(from, to);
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
std::size_t copy_dropping_nuls(const char* from, const char* to, char* out, std::size_t room) {
  std::size_t copied = 0;
  while (from < to && copied < room) {
    const std::size_t span = std::min(static_cast<std::size_t>(to - from), room - copied);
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
  blocks_read_ = 0;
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
  for (;;) {
    if (const int signo = ending_signal(); signo != 0) {
      close();
      throw RunInterrupted{signo};
    }
    if (++blocks_read_ == kLongReadBlocks && long_read_) long_read_();
    got = input_.read(fd_, block, blocks_read_ == 1 ? kFirstBlockSize : kBlockSize);
    if (got >= 0 || errno != EINTR) break;
  }
  if (got < 0) {
    const int err = errno;
    close();
    throw ViewerError(file_error_code(FileStep::kRead, err));
  }
  next_ = block;
  end_ = block + got;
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

std::size_t LineReader::read_line(char* head, std::size_t capacity) {
  if (at_end()) throw ViewerError(error_code::kInputPastEnd);
  std::size_t kept = 0;
  // Whether the last byte taken into this line was a line feed: a carriage return right
  // after one is data, not the end of the line.
  bool after_line_feed = false;
  for (;;) {
    if (next_ == end_ && !fill()) return kept;  // the end of the file ends the line
    const char* stop = find_stop(next_, end_);
    if (stop > next_) {
      if (kept < capacity) kept += copy_dropping_nuls(next_, stop, head + kept, capacity - kept);
      after_line_feed = stop[-1] == kLineFeed;
      next_ = stop;
    }
    if (stop == end_) continue;
    if (*stop == kEndOfFile) {
      end_file_at(stop);
      return kept;
    }

    ++next_;  // take the carriage return
    if (after_line_feed) {
      if (kept < capacity) head[kept++] = kCarriageReturn;
      after_line_feed = false;
      continue;
    }
    take_line_feed_after_terminator();
    return kept;
  }
}

void LineReader::take_line_feed_after_terminator() {
  if (next_ == end_ && !fill()) return;
  if (*next_ == kLineFeed) ++next_;
}

std::size_t LineReader::skip_lines(std::size_t count) {
  std::size_t skipped = 0;
  while (skipped < count && !at_end()) {
    // Where the search for the end of this line starts, and its first stop when that is
    // already known.
    const char* from = next_;
    const char* known_stop = nullptr;
#if defined(__SSE2__)
    // A line that does not end in its first 16 bytes is a long one: its search goes on
    // after them. Otherwise lines are short, and the 64 bytes from the start of this one
    // are looked at all at once: when no byte 26 is among them and no carriage return
    // follows a line feed, every carriage return there ends a line, and they are counted
    // without a search for each.
    if (end_ - next_ >= kChunk) {
      if (const unsigned hits = stops_at(next_)) {
        const Chunk chunk(next_);
        const uint64_t carriage_returns = chunk.mask_of(kCarriageReturn);
        if (!chunk.holds(kEndOfFile) && ((chunk.mask_of(kLineFeed) << 1) & carriage_returns) == 0) {
          uint64_t ends = carriage_returns;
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
        known_stop = next_ + std::countr_zero(hits);
      } else {
        from = next_ + kVector;
      }
    }
#endif
    // The same cut as read_line's, without keeping anything.
    bool after_line_feed = false;
    for (;;) {
      const char* stop = known_stop != nullptr ? known_stop : find_long_stop(from, end_);
      known_stop = nullptr;
      if (stop > next_) {
        after_line_feed = stop[-1] == kLineFeed;
        next_ = stop;
      }
      if (stop == end_) {
        if (!fill()) break;  // the end of the file ends the line
        from = next_;
        continue;
      }
      if (*stop == kEndOfFile) {
        end_file_at(stop);
        break;
      }
      from = ++next_;
      if (after_line_feed) {
        after_line_feed = false;  // a data byte of the line
        continue;
      }
      take_line_feed_after_terminator();
      break;
    }
    ++skipped;
  }
  return skipped;
}

}  // namespace pagorin
