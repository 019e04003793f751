// Finding the bytes that cut a file into lines, fast.
//
// The line reader (line_reader.h) decides what those bytes mean; this only finds them in
// the reader's block: a byte 13 (carriage return) or 26 (end of file) in one pass over the
// bytes, the bytes 13 and 10 of 64 bytes at once, and the bytes 0 that a kept line drops.
// With SSE2 where the machine has it, AVX2 for a long search where the processor offers
// it, a plain loop elsewhere; every way gives the same answers.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace pagorin::scan {

inline constexpr char kLineFeed = 10;
inline constexpr char kCarriageReturn = 13;
inline constexpr char kEndOfFile = 26;

// The bytes that probe_holds_stop looks at, and that chunk_bytes looks at.
inline constexpr std::ptrdiff_t kProbeSize = 16;
inline constexpr std::ptrdiff_t kChunkSize = 64;

using StopFinder = const char* (*)(const char* from, const char* to);

// The first byte 13 or 26 of [from, to), or `to`, searched wide from the first byte on:
// for a search that is expected to go far (the rest of a long line).
extern const StopFinder find_stop_far;

// Whether a byte 13 or 26 is among the kProbeSize bytes at p.
inline bool probe_holds_stop(const char* p);

// The first byte 13 or 26 of [from, to), or `to`. Most lines of a text file are short,
// and for them a call costs more than the search itself: so the first kProbeSize bytes
// are looked at here, all at once, and only a longer line goes on to the wide search.
inline const char* find_stop(const char* from, const char* to);

// The bytes 13 and 10 among the kChunkSize bytes at p, one bit for each (bit i for
// p[i]), and whether a byte 26 is among them.
struct ChunkBytes {
  uint64_t carriage_returns = 0;
  uint64_t line_feeds = 0;
  bool end_of_file = false;
};
inline ChunkBytes chunk_bytes(const char* p);

// Copies the bytes of [from, to) into out, dropping bytes 0, until `room` bytes are out;
// returns how many are. Only the bytes that can still be kept are looked at.
std::size_t copy_dropping_nuls(const char* from, const char* to, char* out, std::size_t room);

// The inside of the inline ones: the reader calls them once a line.

inline bool is_stop(char c) { return c == kCarriageReturn || c == kEndOfFile; }

#if defined(__SSE2__)
// One bit for each byte 13 or 26 of the 16 bytes at p.
inline unsigned stops_at(const char* p) {
  const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  const __m128i hits = _mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8(kCarriageReturn)),
                                    _mm_cmpeq_epi8(bytes, _mm_set1_epi8(kEndOfFile)));
  return static_cast<unsigned>(_mm_movemask_epi8(hits));
}

inline bool probe_holds_stop(const char* p) { return stops_at(p) != 0; }

inline const char* find_stop(const char* from, const char* to) {
  if (to - from >= kProbeSize) {
    if (const unsigned hits = stops_at(from)) return from + std::countr_zero(hits);
    from += kProbeSize;
  }
  return find_stop_far(from, to);
}

inline ChunkBytes chunk_bytes(const char* p) {
  const auto load = [p](int i) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i * sizeof(__m128i)));
  };
  const __m128i a = load(0), b = load(1), c = load(2), d = load(3);
  const auto mask_of = [&](char byte) {
    const __m128i wanted = _mm_set1_epi8(byte);
    const auto bits = [&wanted](__m128i v) {
      return static_cast<uint64_t>(
          static_cast<uint16_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, wanted))));
    };
    return bits(a) | bits(b) << 16 | bits(c) << 32 | bits(d) << 48;
  };
  const __m128i eof = _mm_set1_epi8(kEndOfFile);
  const __m128i any_eof =
      _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(a, eof), _mm_cmpeq_epi8(b, eof)),
                   _mm_or_si128(_mm_cmpeq_epi8(c, eof), _mm_cmpeq_epi8(d, eof)));
  return {mask_of(kCarriageReturn), mask_of(kLineFeed), _mm_movemask_epi8(any_eof) != 0};
}
#else
inline bool probe_holds_stop(const char* p) {
  for (std::ptrdiff_t i = 0; i < kProbeSize; ++i) {
    if (is_stop(p[i])) return true;
  }
  return false;
}

inline const char* find_stop(const char* from, const char* to) { return find_stop_far(from, to); }

inline ChunkBytes chunk_bytes(const char* p) {
  ChunkBytes chunk;
  for (std::ptrdiff_t i = 0; i < kChunkSize; ++i) {
    if (p[i] == kCarriageReturn) chunk.carriage_returns |= uint64_t{1} << i;
    if (p[i] == kLineFeed) chunk.line_feeds |= uint64_t{1} << i;
    if (p[i] == kEndOfFile) chunk.end_of_file = true;
  }
  return chunk;
}
#endif

}  // namespace pagorin::scan
