// The vector kernels, find_short and next_candidate, written once over a
// vector type V: the algorithm and its bounds are search.cpp's overview.
// x86/sse2.cpp, x86/avx2.cpp and arm/neon.cpp each include this file after
// all their other headers (x86/avx2.cpp inside its AVX2 target region) and
// instantiate it with their own V. Everything here has internal linkage, so
// that no function the baseline code calls can end up as a copy compiled for
// a wider instruction set that the linker then picks for it.
//
// V::Reg is a register of kWidth bytes (16 or 32) that takes & (the
// compilers' vector extension, as __m128i, __m256i and uint8x16_t do);
// kRegs = 64 / kWidth of them make a block of 64 start positions, one bit
// each. V provides:
//   Splat(c)      c in every byte, made in registers: through memory the
//                 compilers store halves and load the whole, which stalls
//                 the load until the stores retire
//   Equal(a, b)   0xFF in the bytes where a and b agree, else 0
//   Equal32(a, b) the same for 4-byte lanes: 0xFFFFFFFF where all four agree
//   Any(block)    whether any byte of a block's registers is set
//   Mask(block)   the 64-bit mask of a block's set bytes
//
// A block at i reads text[i, i + 64 + m - 1) and no more; the last, partial
// block is read as the overlapping block that ends at the last start.

#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <type_traits>

#include "search/kernel.h"
#include "search/work.h"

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
  return V::Splat(c);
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

// The same from the needle, without the widest-vector copies of Probes. Every
// member is written, so none is zeroed first: a zeroed struct of this size
// is a string store whose start-up costs more than the rest.
template <class V>
ProbeRegs<V> LoadProbes(std::string_view needle) {
  ProbeRegs<V> p;
  ChooseProbes(needle, p.at);
  for (int k = 0; k < kProbeCount; ++k) p.bytes[k] = Splat<V>(needle[p.at[k]]);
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
      // Not memcpy: under _FORTIFY_SOURCE=3 GCC 12 no longer folds its checked
      // form into one broadcast, which doubled a short search's setup.
      std::copy_n(needle.data() + k, 4, words + at);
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

// FindShort over blocks from `first` (below 64) on, on text of 64 starts or
// more. Each block's candidates are `filter(t + i)`, the mask of the block at
// i, until a block has many; from then on they are the probes'. The starts
// before `first` are taken from the filter's block at 0. Only what a call
// reaches is set up: the probes' registers when the text turns out to need
// them, the needle's bytes in registers when a block is compared whole.
template <class V, class Filter>
std::int64_t FindShortWith(std::string_view text, std::string_view needle, std::size_t first,
                           const Filter& filter) {
  const char* t = text.data();
  const std::size_t m = needle.size();
  const std::size_t starts = text.size() - m + 1;
  typename V::Reg splat[kShortNeedleMax];
  bool splatted = false;
  const auto exact = [&splat, &splatted, needle, m](const char* at) {
    if (!splatted) {
      for (std::size_t k = 0; k < m; ++k) splat[k] = Splat<V>(needle[k]);
      splatted = true;
    }
    return ExactBlock<V>(at, splat, m);
  };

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
      if constexpr (kCountWork) search_work.singles += 1;
      if (SameBytes(t + c, needle.data(), m)) return static_cast<std::int64_t>(c);
    }
    return -1;
  };

  if (first != 0) {
    const std::uint64_t head = filter(t) & ((std::uint64_t{1} << first) - 1);
    if (head != 0) {
      if (const std::int64_t at = confirm(0, head); at >= 0) return at;
    }
  }
  std::size_t i = first;
  // Two loops, one per filter, so that no block pays for choosing its filter.
  // [[likely]] keeps each loop one straight run of code with one taken branch
  // a block; without it GCC may move the step to the next block out of line,
  // and the scan's speed then follows unrelated changes that move the code
  // about (BENCHMARKS.md). The switch is tested only on a block with
  // candidates, off the path that most blocks take.
  for (; i + 64 <= starts; i += 64) {
    const std::uint64_t hits = filter(t + i);
    if (hits == 0) [[likely]]
      continue;
    if (const std::int64_t at = confirm(i, hits); at >= 0) return at;
    if (many) {
      i += 64;
      break;
    }
  }
  if (many && i + 64 <= starts) {
    const ProbeRegs<V> p = LoadProbes<V>(needle);
    for (; i + 64 <= starts; i += 64) {
      const std::uint64_t hits = ProbeBlock<V>(t + i, p);
      if (hits == 0) [[likely]]
        continue;
      if (const std::int64_t at = confirm(i, hits); at >= 0) return at;
    }
  }
  const std::size_t c = FirstInLastBlock(t, i, starts, exact);
  return c == starts ? -1 : static_cast<std::int64_t>(c);
}

// The least start below `starts` (64 or more) whose bit `block(t + i)`, the
// mask of the block of starts at i, sets, or -1; for a block mask that is
// exact, so that a set bit is an occurrence. The first block is taken where
// the text starts, the rest from the first 64-byte boundary on, so that each
// block's first load is aligned; the last one overlaps the one before it.
template <class BlockMask>
std::int64_t FirstExact(const char* t, std::size_t starts, const BlockMask& block) {
  if (const std::uint64_t hits = block(t); hits != 0) {
    return static_cast<std::int64_t>(FirstAt(0, hits));
  }
  std::size_t i = 64 - reinterpret_cast<std::uintptr_t>(t) % 64;
  for (; i + 64 <= starts; i += 64) {
    const std::uint64_t hits = block(t + i);
    if (hits == 0) [[likely]]
      continue;
    return static_cast<std::int64_t>(FirstAt(i, hits));
  }
  const std::size_t c = FirstInLastBlock(t, i, starts, block);
  return c == starts ? -1 : static_cast<std::int64_t>(c);
}

// FindShort for a needle of 1 byte: one compare per register, as memchr
// makes. Requires text.size() >= 64.
template <class V>
[[gnu::noinline]] std::int64_t FindByte(std::string_view text, char byte) {
  const typename V::Reg b = Splat<V>(byte);
  return FirstExact(text.data(), text.size(), [b](const char* at) -> std::uint64_t {
    Block<V> v;
    for (int r = 0; r < kRegs<V>; ++r) v[r] = V::Equal(Load<V>(at + kWidth<V> * r), b);
    return V::Any(v) ? V::Mask(v) : 0;
  });
}

// FindShort for a needle of 2 bytes: a block compares its kRegs registers
// with the first byte and the same registers loaded one byte on with the
// second, and ANDs them. That is exact, so nothing is confirmed, and the text's
// bytes come from memory once (the second loads find them in the cache).
// Requires text.size() >= 65.
template <class V>
[[gnu::noinline]] std::int64_t FindPair(std::string_view text, std::string_view needle) {
  const typename V::Reg first = Splat<V>(needle[0]);
  const typename V::Reg second = Splat<V>(needle[1]);
  return FirstExact(text.data(), text.size() - 1, [first, second](const char* at) -> std::uint64_t {
    Block<V> v;
    for (int r = 0; r < kRegs<V>; ++r) {
      const char* p = at + kWidth<V> * r;
      v[r] = V::Equal(Load<V>(p), first) & V::Equal(Load<V>(p + 1), second);
    }
    return V::Any(v) ? V::Mask(v) : 0;
  });
}

// FindShort for needles of 3 to 6 bytes, on the probes. Requires 64 starts
// or more.
template <class V>
[[gnu::noinline]] std::int64_t FindOnProbes(std::string_view text, std::string_view needle) {
  const ProbeRegs<V> p = LoadProbes<V>(needle);
  const auto probes = [&p](const char* at) { return ProbeBlock<V>(at, p); };
  return FindShortWith<V>(text, needle, 0, probes);
}

// FindShort for needles of 7 to 32 bytes, on the word filter, blocks from
// the start that puts the grid's words on register boundaries: each load then
// reads whole aligned registers, none split across cache lines. Requires 64
// starts or more.
template <class V>
[[gnu::noinline]] std::int64_t FindOnWords(std::string_view text, std::string_view needle) {
  const auto misaligned = reinterpret_cast<std::uintptr_t>(text.data()) % kWidth<V>;
  const std::size_t first = (2 * kWidth<V> - 3 - misaligned) % kWidth<V>;
  const Words<V> w = LoadWords<V>(needle);
  const auto words = [&w](const char* at) { return WordBlock<V>(at, w); };
  return FindShortWith<V>(text, needle, first, words);
}

// FindShort on text of fewer than 64 starts, no whole block: memchr for a
// 1-byte needle, else at most 64 * 32 byte compares.
[[gnu::noinline]] inline std::int64_t FindInFewStarts(std::string_view text,
                                                      std::string_view needle) {
  const std::size_t m = needle.size();
  if (m == 1) return MemchrOffset(text, needle[0]);
  for (std::size_t c = 0; c + m <= text.size(); ++c) {
    if (std::memcmp(text.data() + c, needle.data(), m) == 0) return static_cast<std::int64_t>(c);
  }
  return -1;
}

// SearchKernel::find_short: needles of 1 and 2 bytes by exact filters, of 3
// to 6 on the probes, longer ones on the word filter. Text that gives a block
// many word candidates, such as "0101...01" where a grid word equals one of
// the needle's everywhere, goes on with the probes, which let none of text of
// period 1 or 2 through. Each path is a function of its own, so that a call
// sets up only the frame of the one it takes.
template <class V>
std::int64_t FindShort(std::string_view text, std::string_view needle) {
  const std::size_t m = needle.size();
  if (text.size() - m + 1 < 64) return FindInFewStarts(text, needle);
  if (m == 1) return FindByte<V>(text, needle[0]);
  if (m == 2) return FindPair<V>(text, needle);
  if (m < kWordNeedleMin) return FindOnProbes<V>(text, needle);
  return FindOnWords<V>(text, needle);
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

// V with its compares counted, for the counted build (search/work.h).
template <class V>
struct Counted : V {
  using Reg = typename V::Reg;
  static Reg Equal(Reg a, Reg b) {
    search_work.compared += sizeof(Reg);
    return V::Equal(a, b);
  }
  static Reg Equal32(Reg a, Reg b) {
    search_work.compared_words += sizeof(Reg);
    return V::Equal32(a, b);
  }
};

// The kernel over V: over V itself in the program, over Counted<V> in the
// counted build.
template <class V>
constexpr SearchKernel VectorKernel(std::string_view name) {
  using W = std::conditional_t<kCountWork, Counted<V>, V>;
  return {name, FindShort<W>, NextCandidate<W>};
}

}  // namespace
