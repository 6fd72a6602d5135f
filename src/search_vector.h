// The vector kernels, find_short and next_candidate, written once over a
// vector type V. search_sse2.cpp and search_avx2.cpp each include this file
// after all their other headers (search_avx2.cpp inside its AVX2 target
// region) and instantiate it with their own V. Everything here has internal
// linkage, so that no function the baseline code calls can end up as a copy
// compiled for a wider instruction set that the linker then picks for it.
//
// V::Reg is a register of kWidth bytes (16 or 32) that takes & (the compilers'
// vector extension, as __m128i and __m256i do); kRegs = 64 / kWidth of them
// make a block of 64 start positions, one bit each. V provides:
//   Equal(a, b)   0xFF in the bytes where a and b agree, else 0
//   Any(block)    whether any byte of a block's registers is set
//   Mask(block)   the 64-bit mask of a block's set bytes
//
// A block at i reads text[i, i + 64 + m - 1) and no more; the last, partial
// block is read as the overlapping block that ends at the last start. Probing
// a block costs 4 * kRegs loads and compares; only when a probe candidate
// survives does it compare every needle byte (kRegs loads and compares per
// needle byte, stopping as soon as no position is left).

#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "search_kernel.h"

namespace {

template <class V>
constexpr int kWidth = sizeof(typename V::Reg);
template <class V>
constexpr int kRegs = 64 / kWidth<V>;
template <class V>
using Block = typename V::Reg[kRegs<V>];

// kWidth bytes from p, unaligned: the copy compiles to one vector load.
template <class V>
typename V::Reg Load(const char* p) {
  typename V::Reg r;
  std::memcpy(&r, p, sizeof r);
  return r;
}

// c in every byte.
template <class V>
typename V::Reg Splat(char c) {
  char bytes[kWidth<V>];
  std::memset(bytes, c, sizeof bytes);
  return Load<V>(bytes);
}

template <class V>
struct Probes {
  SearchProbes q;
  typename V::Reg byte[kProbeCount];
};

template <class V>
Probes<V> LoadProbes(const CandidateProbes& prepared) {
  Probes<V> p{prepared.probes, {}};
  for (int k = 0; k < kProbeCount; ++k) p.byte[k] = Load<V>(prepared.broadcast[k]);
  return p;
}

// Bit j set when the probes agree at start t + j, ANDed as a tree.
template <class V>
std::uint64_t ProbeBlock(const char* t, const Probes<V>& p) {
  Block<V> v;
  for (int r = 0; r < kRegs<V>; ++r) {
    const char* at = t + kWidth<V> * r;
    const auto agree = [at, &p](int k) { return V::Equal(Load<V>(at + p.q.at[k]), p.byte[k]); };
    v[r] = (agree(0) & agree(1)) & (agree(2) & agree(3));
  }
  return V::Any(v) ? V::Mask(v) : 0;
}

// Bytes equal to needle[0, 4) at t + 0, 1, 2, 3, as a tree: chained ANDs
// would make the compares wait for each other.
template <class V>
typename V::Reg Equal4(const char* t, const typename V::Reg* needle) {
  const auto equal = [t, needle](int k) { return V::Equal(Load<V>(t + k), needle[k]); };
  return (equal(0) & equal(1)) & (equal(2) & equal(3));
}

// Bit j set when the whole needle matches at start t + j. Stops at the first
// group of 4 needle bytes that leaves no start: early on most text, late only
// on text of the needle's own period.
template <class V>
std::uint64_t ExactBlock(const char* t, const typename V::Reg* needle, std::size_t m) {
  Block<V> v;
  for (int r = 0; r < kRegs<V>; ++r) v[r] = Splat<V>(-1);
  std::size_t k = 0;
  for (; k + 4 <= m; k += 4) {
    for (int r = 0; r < kRegs<V>; ++r) {
      v[r] &= Equal4<V>(t + k + kWidth<V> * r, needle + k);
    }
    if (!V::Any(v)) return 0;
  }
  for (; k < m; ++k) {
    for (int r = 0; r < kRegs<V>; ++r) {
      v[r] &= V::Equal(Load<V>(t + k + kWidth<V> * r), needle[k]);
    }
  }
  return V::Mask(v);
}

// The start of a block at `base` that the lowest bit of a nonzero mask stands for.
std::size_t FirstAt(std::size_t base, std::uint64_t bits) {
  return base + static_cast<std::size_t>(std::countr_zero(bits));
}

// SearchKernel::find_short.
template <class V>
std::int64_t FindShort(std::string_view text, std::string_view needle) {
  const char* t = text.data();
  const std::size_t m = needle.size();
  const std::size_t starts = text.size() - m + 1;
  const Probes<V> p = LoadProbes<V>(PrepareCandidateProbes(needle));
  typename V::Reg splat[kShortNeedleMax];
  for (std::size_t k = 0; k < m; ++k) splat[k] = Splat<V>(needle[k]);

  std::size_t i = 0;
  for (; i + 64 <= starts; i += 64) {
    std::uint64_t hits = ProbeBlock<V>(t + i, p);
    if (hits == 0) continue;
    // A few candidates cost less one by one; many (runs, periodic text) cost
    // less all at once.
    if (std::popcount(hits) <= 4) {
      for (; hits != 0; hits &= hits - 1) {
        const std::size_t c = FirstAt(i, hits);
        if (SameBytes(t + c, needle.data(), m)) return static_cast<std::int64_t>(c);
      }
      continue;
    }
    hits = ExactBlock<V>(t + i, splat, m);
    if (hits != 0) return static_cast<std::int64_t>(FirstAt(i, hits));
  }
  if (i == starts) return -1;
  if (starts >= 64) {
    const std::size_t j = starts - 64;  // j < i < starts: the starts before i are done
    const std::uint64_t hits = ExactBlock<V>(t + j, splat, m) & ~std::uint64_t{0} << (i - j);
    return hits == 0 ? -1 : static_cast<std::int64_t>(FirstAt(j, hits));
  }
  // Fewer than 64 starts in all: at most 64 * 32 byte compares.
  for (; i < starts; ++i) {
    if (std::memcmp(t + i, needle.data(), m) == 0) return static_cast<std::int64_t>(i);
  }
  return -1;
}

// SearchKernel::next_candidate.
template <class V>
std::size_t NextCandidate(std::string_view text, std::string_view needle,
                          const CandidateProbes& prepared, std::size_t from) {
  const char* t = text.data();
  const std::size_t starts = text.size() - needle.size() + 1;
  const Probes<V> p = LoadProbes<V>(prepared);
  std::size_t i = from;
  for (; i + 64 <= starts; i += 64) {
    const std::uint64_t hits = ProbeBlock<V>(t + i, p);
    if (hits != 0) return FirstAt(i, hits);
  }
  if (i >= starts) return text.size();
  if (starts >= 64) {
    const std::size_t j = starts - 64;
    const std::uint64_t hits = ProbeBlock<V>(t + j, p) & ~std::uint64_t{0} << (i - j);
    return hits == 0 ? text.size() : FirstAt(j, hits);
  }
  for (; i < starts; ++i) {
    if (ProbesAgree(t + i, needle, prepared.probes)) return i;
  }
  return text.size();
}

}  // namespace
