// The AVX2 kernel: the SSE2 kernel's method on 32-byte vectors, compiled for
// AVX2 and POPCNT function by function (target attributes) so that nothing
// else in the program needs them; search_kernel_x86.cpp calls it only when
// the CPU has both.
//
// Blocks of 64 start positions, one bit each. A block costs 8 loads and
// compares for the probes; only when a probe candidate survives does it
// compare every needle byte (2 loads and compares per needle byte, stopping
// as soon as no position is left). Loads stay inside the text: a block at i
// reads s[i, i + 64 + m - 1), and the last, partial block is read as the
// overlapping block that ends at the last start.

#include <immintrin.h>

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "search_kernel.h"

namespace {

struct Probes {
  std::size_t at[kProbeCount];
  __m256i byte[kProbeCount];
};

__attribute__((target("avx2,popcnt"))) __m256i Load(const char* p) {
  return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}

__attribute__((target("avx2,popcnt"))) std::uint64_t Bits(__m256i lo, __m256i hi) {
  const auto low = static_cast<std::uint32_t>(_mm256_movemask_epi8(lo));
  const auto high = static_cast<std::uint32_t>(_mm256_movemask_epi8(hi));
  return std::uint64_t{high} << 32 | low;
}

__attribute__((target("avx2,popcnt"))) Probes MakeProbes(std::string_view date) {
  const SearchProbes q = ProbesFor(date);
  Probes p{};
  for (int k = 0; k < kProbeCount; ++k) {
    p.at[k] = q.at[k];
    p.byte[k] = _mm256_set1_epi8(date[q.at[k]]);
  }
  return p;
}

// Byte j set when start t + j agrees with probe k.
__attribute__((target("avx2,popcnt"))) __m256i Agree(const char* t, const Probes& p, int k) {
  return _mm256_cmpeq_epi8(Load(t + p.at[k]), p.byte[k]);
}

// Bit k set when the probes agree at start t + k. ANDed as a tree, as in
// Equal4 below.
__attribute__((target("avx2,popcnt"))) std::uint64_t ProbeBlock(const char* t, const Probes& p) {
  const __m256i lo = _mm256_and_si256(_mm256_and_si256(Agree(t, p, 0), Agree(t, p, 1)),
                                      _mm256_and_si256(Agree(t, p, 2), Agree(t, p, 3)));
  const __m256i hi = _mm256_and_si256(_mm256_and_si256(Agree(t + 32, p, 0), Agree(t + 32, p, 1)),
                                      _mm256_and_si256(Agree(t + 32, p, 2), Agree(t + 32, p, 3)));
  return Bits(lo, hi);
}

// Bytes equal to needle[0, 4) at t + 0, 1, 2, 3, as a tree: chained ANDs
// would make the compares wait for each other.
__attribute__((target("avx2,popcnt"))) __m256i Equal4(const char* t, const __m256i* needle) {
  const __m256i a = _mm256_and_si256(_mm256_cmpeq_epi8(Load(t), needle[0]),
                                     _mm256_cmpeq_epi8(Load(t + 1), needle[1]));
  const __m256i b = _mm256_and_si256(_mm256_cmpeq_epi8(Load(t + 2), needle[2]),
                                     _mm256_cmpeq_epi8(Load(t + 3), needle[3]));
  return _mm256_and_si256(a, b);
}

// Bit k set when the whole needle matches at start t + k. Stops at the first
// group of 4 needle bytes that leaves no start: early on most text, late only
// on text of the needle's own period.
__attribute__((target("avx2,popcnt"))) std::uint64_t ExactBlock(const char* t,
                                                                const __m256i* needle,
                                                                std::size_t m) {
  __m256i lo = _mm256_set1_epi8(-1);
  __m256i hi = lo;
  std::size_t k = 0;
  for (; k + 4 <= m; k += 4) {
    lo = _mm256_and_si256(lo, Equal4(t + k, needle + k));
    hi = _mm256_and_si256(hi, Equal4(t + k + 32, needle + k));
    const __m256i any = _mm256_or_si256(lo, hi);
    if (_mm256_testz_si256(any, any)) return 0;
  }
  for (; k < m; ++k) {
    lo = _mm256_and_si256(lo, _mm256_cmpeq_epi8(Load(t + k), needle[k]));
    hi = _mm256_and_si256(hi, _mm256_cmpeq_epi8(Load(t + k + 32), needle[k]));
  }
  return Bits(lo, hi);
}

}  // namespace

__attribute__((target("avx2,popcnt"))) std::int64_t FindShortAvx2(std::string_view s,
                                                                  std::string_view date) {
  const char* t = s.data();
  const std::size_t m = date.size();
  const std::size_t starts = s.size() - m + 1;
  const Probes p = MakeProbes(date);
  __m256i needle[kShortNeedleMax];
  for (std::size_t k = 0; k < m; ++k) needle[k] = _mm256_set1_epi8(date[k]);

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
    if (hits != 0)
      return static_cast<std::int64_t>(i + static_cast<std::size_t>(std::countr_zero(hits)));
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

__attribute__((target("avx2,popcnt"))) std::size_t NextCandidateAvx2(std::string_view s,
                                                                     std::string_view date,
                                                                     std::size_t from) {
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
