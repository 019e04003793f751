/*
 * Searches for a byte 13 or 26 with the widest instructions the processor offers, and copies text
 * without its bytes 0. The searches form a chain: the AVX2 loop leaves its tail to the SSE2 loop,
 * which leaves its own to the plain loop, so none reads past the end. The choice among them is
 * made once, when find_stop_far is initialised.
 */
#include "document/byte_scan.h"

#include <algorithm>
#include <cstring>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

namespace pagorin::scan {
namespace {

const char* find_stop_bytewise(const char* from, const char* to) {
  while (from < to && !is_stop(*from)) ++from;
  return from;
}

#if defined(__SSE2__)
const char* find_stop_sse2(const char* from, const char* to) {
  while (to - from >= kProbeSize) {
    // Bit i stands for from[i], so the lowest set bit is the first stop.
    if (const unsigned hits = stops_at(from)) return from + std::countr_zero(hits);
    from += kProbeSize;
  }
  return find_stop_bytewise(from, to);
}
#endif

#if defined(__x86_64__) && defined(__GNUC__)
// Lets the compiler use AVX2 in the marked functions alone, so they may run only after the
// processor check in widest_stop_finder.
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
    // One test covers all 128 bytes; only after a hit are the four parts looked at, in order, to
    // find the first.
    if (!_mm256_testz_si256(any, any)) {
      if (const unsigned hits = bits_of(a)) return from + std::countr_zero(hits);
      if (const unsigned hits = bits_of(b)) return from + kWide + std::countr_zero(hits);
      if (const unsigned hits = bits_of(c)) return from + 2 * kWide + std::countr_zero(hits);
      // No test is needed: something was hit, and not in a, b or c.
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

StopFinder widest_stop_finder() {
#if defined(__x86_64__) && defined(__GNUC__)
  if (__builtin_cpu_supports("avx2")) return find_stop_avx2;
#endif
#if defined(__SSE2__)
  return find_stop_sse2;
#else
  return find_stop_bytewise;
#endif
}

// The first byte of [from, to) that is not 0, or `to`. A run of bytes 0 (a sparse file
// is nothing else) is passed over a word at a time, not with one memchr call per byte.
const char* skip_nuls(const char* from, const char* to) {
  while (to - from >= static_cast<std::ptrdiff_t>(sizeof(uint64_t))) {
    uint64_t word;
    std::memcpy(&word, from, sizeof word);
    // The word may start with zeros before its first other byte; the loop below steps over those,
    // as well as a tail under 8 bytes.
    if (word != 0) break;
    from += sizeof word;
  }
  while (from < to && *from == 0) ++from;
  return from;
}

}  // namespace

// Filled in during dynamic initialisation and null before that, so initialisers of other globals
// mustn't rely on it.
const StopFinder find_stop_far = widest_stop_finder();

std::size_t copy_dropping_nuls(const char* from, const char* to, char* out, std::size_t room) {
  std::size_t copied = 0;
  while (from < to && copied < room) {
    // Dropped bytes use up no room: "ab", two zeros, "cd" with room 3 copies "ab", skips the
    // zeros, then looks at one byte more and returns 3.
    const std::size_t span = std::min(static_cast<std::size_t>(to - from), room - copied);
    const auto* nul = static_cast<const char*>(std::memchr(from, 0, span));
    const std::size_t n = nul ? static_cast<std::size_t>(nul - from) : span;
    std::memcpy(out + copied, from, n);
    copied += n;
    from = nul ? skip_nuls(nul + 1, to) : from + n;
  }
  return copied;
}

}  // namespace pagorin::scan
