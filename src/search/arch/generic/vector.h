// The vector kernels, find_short and next_candidate, written once over a
// vector type V. x86/sse2.cpp, x86/avx2.cpp and arm/neon.cpp each
// include this file after all their other headers (x86/avx2.cpp inside its
// AVX2 target region) and instantiate it with their own V. Everything here has internal
// linkage, so that no function the baseline code calls can end up as a copy
// compiled for a wider instruction set that the linker then picks for it.
//
// V::Reg is a register of kWidth bytes (16 or 32) that takes & (the compilers'
// vector extension, as __m128i, __m256i and uint8x16_t do); kRegs = 64 / kWidth of them
// make a block of 64 start positions, one bit each. V provides:
//   Equal(a, b)   0xFF in the bytes where a and b agree, else 0
//   Equal32(a, b) the same for 4-byte lanes: 0xFFFFFFFF where all four agree
//   Any(block)    whether any byte of a block's registers is set
//   Mask(block)   the 64-bit mask of a block's set bytes
//
// A block at i reads text[i, i + 64 + m - 1) and no more; the last, partial
// block is read as the overlapping block that ends at the last start. Its
// candidates come from one of two filters: the probes (4 * kRegs loads and
// compares), or for needles of 7 bytes and more the word filter (kRegs loads,
// 4 * kRegs compares). Only a block with candidates goes on: up to
// kFewCandidates of them are confirmed one by one with SameBytes; more are
// confirmed by ExactBlock, which compares every needle byte across the block
// (kRegs loads and compares per needle byte, stopping as soon as no position
// is left).

#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "search/kernel.h"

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

// The probes with their bytes in registers.
template <class V>
struct ProbeRegs {
  std::size_t at[kProbeCount];
  typename V::Reg bytes[kProbeCount];
};

template <class V>
ProbeRegs<V> LoadProbes(const Probes& probes) {
  ProbeRegs<V> p{};
  for (int k = 0; k < kProbeCount; ++k) {
    p.at[k] = probes.at[k];
    p.bytes[k] = Load<V>(probes.bytes[k]);
  }
  return p;
}

// Bit j set when the probes agree at start t + j, ANDed as a tree. Inlined
// always, as is WordBlock: a call per block would cost a quarter of the scan.
template <class V>
[[gnu::always_inline]] inline std::uint64_t ProbeBlock(const char* t, const ProbeRegs<V>& p) {
  Block<V> v;
  for (int r = 0; r < kRegs<V>; ++r) {
    const char* at = t + kWidth<V> * r;
    const auto agree = [at, &p](int k) { return V::Equal(Load<V>(at + p.at[k]), p.bytes[k]); };
    v[r] = (agree(0) & agree(1)) & (agree(2) & agree(3));
  }
  return V::Any(v) ? V::Mask(v) : 0;
}

// The word filter. Start j of a block (0 to 63) is a candidate when the 4
// text bytes at block offset 3 + 4 * (j / 4), the one grid word that begins
// within its first four bytes, equal the needle's 4 bytes at offset
// d = 3 - j % 4 (so d is 0 to 3, and the word lies inside a needle of 7 or
// more). A block then needs only kRegs loads, none of them overlapping, where
// the probes load each byte four times: on the 100 MB of digits that is what
// keeps the scan near memchr's speed (bench/start_to_answer.sh). On digits a
// start passes with chance 1 in 10,000, as with four distinct probes.
inline constexpr std::size_t kWordNeedleMin = 7;

template <class V>
struct Words {
  typename V::Reg word[4];  // needle[d, d + 4) in every lane, for d = 0 to 3
  typename V::Reg byte[4];  // 0xFF in byte k of every lane, for k = 0 to 3
};

template <class V>
Words<V> LoadWords(std::string_view needle) {
  Words<V> w;
  for (int k = 0; k < 4; ++k) {
    char words[kWidth<V>];
    char bytes[kWidth<V>] = {};
    for (int at = 0; at < kWidth<V>; at += 4) {
      std::memcpy(words + at, needle.data() + k, 4);
      bytes[at + k] = static_cast<char>(0xFF);
    }
    w.word[k] = Load<V>(words);
    w.byte[k] = Load<V>(bytes);
  }
  return w;
}

// Bit j set when start t + j passes the word filter.
template <class V>
[[gnu::always_inline]] inline std::uint64_t WordBlock(const char* t, const Words<V>& w) {
  typename V::Reg equal[kRegs<V>][4];
  Block<V> any;
  for (int r = 0; r < kRegs<V>; ++r) {
    const typename V::Reg text = Load<V>(t + 3 + kWidth<V> * r);
    for (int d = 0; d < 4; ++d) equal[r][d] = V::Equal32(text, w.word[d]);
    any[r] = (equal[r][0] | equal[r][1]) | (equal[r][2] | equal[r][3]);
  }
  if (!V::Any(any)) return 0;
  // Byte k of a word stands for the start that the needle's word at 3 - k
  // puts there.
  Block<V> starts;
  for (int r = 0; r < kRegs<V>; ++r) {
    starts[r] = ((equal[r][3] & w.byte[0]) | (equal[r][2] & w.byte[1])) |
                ((equal[r][1] & w.byte[2]) | (equal[r][0] & w.byte[3]));
  }
  return V::Mask(starts);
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
  for (int r = 0; r < kRegs<V>; ++r) v[r] = Splat<V>(static_cast<char>(0xFF));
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

// The starts from i on of the last block, the one that ends at the last
// start and so overlaps the block before it: the least whose bit is set in
// `mask(t + j)`, the mask of the block at j = starts - 64, or `starts` when
// there is none. Requires starts >= 64 and i > j (the starts before i are done).
template <class Mask>
std::size_t FirstInLastBlock(const char* t, std::size_t i, std::size_t starts, const Mask& mask) {
  if (i >= starts) return starts;
  const std::size_t j = starts - 64;
  const std::uint64_t bits = mask(t + j) & ~std::uint64_t{0} << (i - j);
  return bits == 0 ? starts : FirstAt(j, bits);
}

// Up to this many candidates in a block are confirmed one by one, each with
// SameBytes (one to four 8-byte compares, most stopping at the first); more
// go to ExactBlock, which costs 4 * kRegs vector compares per 4 needle bytes
// whatever their number, and switch the scan to the dense filter. On the
// digits (64 starts a block, each passing with chance 1 in 10,000) a block
// has five candidates or more with chance about 10^-13, so a scan of all
// 1,562,500 blocks switches about once in 8 million scans; at 2 it would be
// one scan in 15 (three candidates: 4 * 10^-8 a block), which would then run
// on the slower probes. Text that defeats the word filter, such as
// "0101...01", gives every block 16 or 32 candidates and switches at its
// first block whatever the number here below 16.
inline constexpr int kFewCandidates = 4;

// FindShort over blocks from `first` (below 64) on, the starts before it
// being one exact block's, on text of 64 starts or more. Each block's
// candidates are `filter(t + i)`, the mask of the block at i, until a block
// has many; from then on they are `dense(t + i)`'s.
template <class V, class Filter, class Dense>
std::int64_t FindShortWith(std::string_view text, std::string_view needle, std::size_t first,
                           const Filter& filter, const Dense& dense) {
  const char* t = text.data();
  const std::size_t m = needle.size();
  const std::size_t starts = text.size() - m + 1;
  typename V::Reg splat[kShortNeedleMax];
  for (std::size_t k = 0; k < m; ++k) splat[k] = Splat<V>(needle[k]);
  const auto exact = [&splat, m](const char* at) { return ExactBlock<V>(at, splat, m); };

  // The leftmost occurrence among the candidates `hits` of the block at i, or
  // -1. A few cost less one by one; many (runs, periodic text) cost less all
  // at once, and say that the text is of that kind.
  bool many = false;
  const auto confirm = [&](std::size_t i, std::uint64_t hits) -> std::int64_t {
    if (std::popcount(hits) > kFewCandidates) {
      many = true;
      hits = exact(t + i);
      return hits == 0 ? -1 : static_cast<std::int64_t>(FirstAt(i, hits));
    }
    for (; hits != 0; hits &= hits - 1) {
      const std::size_t c = FirstAt(i, hits);
      if (SameBytes(t + c, needle.data(), m)) return static_cast<std::int64_t>(c);
    }
    return -1;
  };

  const std::uint64_t head = first == 0 ? 0 : exact(t) & ((std::uint64_t{1} << first) - 1);
  if (head != 0) return static_cast<std::int64_t>(FirstAt(0, head));
  std::size_t i = first;
  // Two loops, one per filter, so that no block pays for choosing its filter.
  // [[likely]] keeps each loop one straight run of code with one taken branch
  // a block; without it GCC may move the step to the next block out of line,
  // and the scan's speed then follows unrelated changes that move the code
  // about (BENCHMARKS.md).
  for (; i + 64 <= starts && !many; i += 64) {
    const std::uint64_t hits = filter(t + i);
    if (hits == 0) [[likely]]
      continue;
    if (const std::int64_t at = confirm(i, hits); at >= 0) return at;
  }
  for (; i + 64 <= starts; i += 64) {
    const std::uint64_t hits = dense(t + i);
    if (hits == 0) [[likely]]
      continue;
    if (const std::int64_t at = confirm(i, hits); at >= 0) return at;
  }
  const std::size_t c = FirstInLastBlock(t, i, starts, exact);
  return c == starts ? -1 : static_cast<std::int64_t>(c);
}

// SearchKernel::find_short. Needles of 7 bytes and more start on the word
// filter. Text that gives a block many word candidates, such as "0101...01"
// where a grid word equals one of the needle's everywhere, goes on with the
// probes, which let none of text of period 1 or 2 through.
template <class V>
std::int64_t FindShort(std::string_view text, std::string_view needle) {
  const std::size_t starts = text.size() - needle.size() + 1;
  if (starts < 64) {
    // No whole block: at most 64 * 32 byte compares.
    for (std::size_t c = 0; c < starts; ++c) {
      if (std::memcmp(text.data() + c, needle.data(), needle.size()) == 0) {
        return static_cast<std::int64_t>(c);
      }
    }
    return -1;
  }
  const ProbeRegs<V> p = LoadProbes<V>(ProbesFor(needle));
  const auto probes = [&p](const char* at) { return ProbeBlock<V>(at, p); };
  if (needle.size() < kWordNeedleMin) return FindShortWith<V>(text, needle, 0, probes, probes);
  // Blocks from the start that puts the grid's words on register boundaries:
  // each load then reads whole aligned registers, none split across cache
  // lines.
  const auto misaligned = reinterpret_cast<std::uintptr_t>(text.data()) % kWidth<V>;
  const std::size_t first = (2 * kWidth<V> - 3 - misaligned) % kWidth<V>;
  const Words<V> w = LoadWords<V>(needle);
  const auto words = [&w](const char* at) { return WordBlock<V>(at, w); };
  return FindShortWith<V>(text, needle, first, words, probes);
}

// SearchKernel::next_candidate.
template <class V>
std::size_t NextCandidate(std::string_view text, std::string_view needle, const Probes& probes,
                          std::size_t from) {
  const char* t = text.data();
  const std::size_t starts = text.size() - needle.size() + 1;
  if (starts < 64) {
    for (std::size_t c = from; c < starts; ++c) {
      if (ProbesAgree(t + c, needle, probes)) return c;
    }
    return text.size();
  }
  const ProbeRegs<V> p = LoadProbes<V>(probes);
  const auto probe = [&p](const char* at) { return ProbeBlock<V>(at, p); };
  std::size_t i = from;
  for (; i + 64 <= starts; i += 64) {  // [[unlikely]]: as in FindShortWith
    const std::uint64_t hits = probe(t + i);
    if (hits != 0) [[unlikely]]
      return FirstAt(i, hits);
  }
  const std::size_t c = FirstInLastBlock(t, i, starts, probe);
  return c == starts ? text.size() : c;
}

}  // namespace
