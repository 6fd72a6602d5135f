// The SSE2 kernel, the x86-64 baseline: every x86-64 CPU runs it.
//
// Blocks of 64 start positions, one bit each, read as four 16-byte vectors. A
// block costs 16 loads and compares for the probes; only when a probe
// candidate survives does it compare every needle byte (4 loads and compares
// per needle byte, stopping as soon as no position is left). Loads stay
// inside the text: a block at i reads s[i, i + 64 + m - 1), and the last,
// partial block is read as the overlapping block that ends at the last start.

#include <emmintrin.h>

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "search_kernel.h"

namespace {

struct Probes {
  std::size_t at[kProbeCount];
  __m128i byte[kProbeCount];
};

__m128i Load(const char* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }

std::uint64_t Bits(const __m128i (&v)[4]) {
  std::uint64_t bits = 0;
  for (int k = 0; k < 4; ++k) {
    bits |= std::uint64_t{static_cast<std::uint16_t>(_mm_movemask_epi8(v[k]))} << (16 * k);
  }
  return bits;
}

bool Any(const __m128i (&v)[4]) {
  return _mm_movemask_epi8(_mm_or_si128(_mm_or_si128(v[0], v[1]), _mm_or_si128(v[2], v[3]))) != 0;
}

Probes MakeProbes(std::string_view date) {
  const SearchProbes q = ProbesFor(date);
  Probes p{};
  for (int k = 0; k < kProbeCount; ++k) {
    p.at[k] = q.at[k];
    p.byte[k] = _mm_set1_epi8(date[q.at[k]]);
  }
  return p;
}

// Bit k set when the probes agree at start t + k, ANDed as a tree.
std::uint64_t ProbeBlock(const char* t, const Probes& p) {
  __m128i v[4];
  const auto agree = [t, &p](int b, int k) {
    return _mm_cmpeq_epi8(Load(t + p.at[k] + 16 * b), p.byte[k]);
  };
  for (int b = 0; b < 4; ++b) {
    v[b] = _mm_and_si128(_mm_and_si128(agree(b, 0), agree(b, 1)),
                         _mm_and_si128(agree(b, 2), agree(b, 3)));
  }
  return Any(v) ? Bits(v) : 0;
}

// Bytes equal to needle[0, 4) at t + 0, 1, 2, 3, as a tree: chained ANDs
// would make the compares wait for each other.
__m128i Equal4(const char* t, const __m128i* needle) {
  const __m128i a =
      _mm_and_si128(_mm_cmpeq_epi8(Load(t), needle[0]), _mm_cmpeq_epi8(Load(t + 1), needle[1]));
  const __m128i b =
      _mm_and_si128(_mm_cmpeq_epi8(Load(t + 2), needle[2]), _mm_cmpeq_epi8(Load(t + 3), needle[3]));
  return _mm_and_si128(a, b);
}

// Bit k set when the whole needle matches at start t + k. Stops at the first
// group of 4 needle bytes that leaves no start: early on most text, late only
// on text of the needle's own period.
std::uint64_t ExactBlock(const char* t, const __m128i* needle, std::size_t m) {
  __m128i v[4];
  for (int b = 0; b < 4; ++b) v[b] = _mm_set1_epi8(-1);
  std::size_t k = 0;
  for (; k + 4 <= m; k += 4) {
    for (int b = 0; b < 4; ++b) v[b] = _mm_and_si128(v[b], Equal4(t + k + 16 * b, needle + k));
    if (!Any(v)) return 0;
  }
  for (; k < m; ++k) {
    for (int b = 0; b < 4; ++b) {
      v[b] = _mm_and_si128(v[b], _mm_cmpeq_epi8(Load(t + k + 16 * b), needle[k]));
    }
  }
  return Bits(v);
}

}  // namespace

std::int64_t FindShortSse2(std::string_view s, std::string_view date) {
  const char* t = s.data();
  const std::size_t m = date.size();
  const std::size_t starts = s.size() - m + 1;
  const Probes p = MakeProbes(date);
  __m128i needle[kShortNeedleMax];
  for (std::size_t k = 0; k < m; ++k) needle[k] = _mm_set1_epi8(date[k]);

  std::size_t i = 0;
  for (; i + 64 <= starts; i += 64) {
    std::uint64_t hits = ProbeBlock(t + i, p);
    if (hits == 0) continue;
    // A few candidates cost less one by one; many (runs, periodic text) cost
    // less all at once.
    if (std::popcount(hits) <= 4) {
      for (; hits != 0; hits &= hits - 1) {
        const std::size_t c = i + static_cast<std::size_t>(std::countr_zero(hits));
        if (SameBytes(t + c, date.data(), m)) return static_cast<std::int64_t>(c);
      }
      continue;
    }
    hits = ExactBlock(t + i, needle, m);
    if (hits != 0) {
      return static_cast<std::int64_t>(i + static_cast<std::size_t>(std::countr_zero(hits)));
    }
  }
  if (i == starts) return -1;
  if (starts >= 64) {
    const std::size_t j = starts - 64;  // j < i < starts: the starts before i are done
    const std::uint64_t hits = ExactBlock(t + j, needle, m) & ~std::uint64_t{0} << (i - j);
    return hits == 0
               ? -1
               : static_cast<std::int64_t>(j + static_cast<std::size_t>(std::countr_zero(hits)));
  }
  // Fewer than 64 starts in all: at most 64 * 32 byte compares.
  for (; i < starts; ++i) {
    if (std::memcmp(t + i, date.data(), m) == 0) return static_cast<std::int64_t>(i);
  }
  return -1;
}

std::size_t NextCandidateSse2(std::string_view s, std::string_view date, std::size_t from) {
  const char* t = s.data();
  const std::size_t starts = s.size() - date.size() + 1;
  const Probes p = MakeProbes(date);
  std::size_t i = from;
  for (; i + 64 <= starts; i += 64) {
    const std::uint64_t hits = ProbeBlock(t + i, p);
    if (hits != 0) return i + static_cast<std::size_t>(std::countr_zero(hits));
  }
  if (i >= starts) return s.size();
  if (starts >= 64) {
    const std::size_t j = starts - 64;
    const std::uint64_t hits = ProbeBlock(t + j, p) & ~std::uint64_t{0} << (i - j);
    return hits == 0 ? s.size() : j + static_cast<std::size_t>(std::countr_zero(hits));
  }
  const SearchProbes q = ProbesFor(date);
  for (; i < starts; ++i) {
    if (ProbesAgree(t + i, date, q)) return i;
  }
  return s.size();
}
