// The portable kernel, for CPUs without a vector kernel of ours: the probes
// tested a general register at a time (SWAR), one start per byte of the
// register, 32 starts per step on a 64-bit CPU. Each step loads the probes'
// bytes for its starts, XORs each word with its probe byte repeated, ORs them
// and asks whether any byte of the result is zero: one branch for 32 starts,
// where a memchr for one probe byte would stop at about every tenth byte of
// digits. Four words a step rather than two give the CPU independent work to
// overlap (the "scalar" rows of bench/search_bench.cpp, in BENCHMARKS.md).
// Candidates come back in text order on big- and little-endian CPUs alike:
// only FirstByte knows which end of a word the first byte in memory is.
// Confirmation is search.cpp's, 8 bytes a compare.

#include <bit>
#include <cstddef>
#include <cstring>
#include <string_view>

#include "search/dispatch.h"
#include "search/kernel.h"
#include "search/work.h"

namespace {

// A general register: 8 bytes on a 64-bit CPU, 4 on a 32-bit one, where a
// 64-bit word would take two registers for each operation.
using Word = std::size_t;
constexpr std::size_t kStep = sizeof(Word);
// Words per step of the loop: 32 starts on a 64-bit CPU, one branch.
constexpr std::size_t kWords = 4;
constexpr Word kOnes = ~Word{0} / 0xFF;  // 0x01 in every byte
constexpr Word kHigh = kOnes << 7;       // 0x80 in every byte

static_assert(std::endian::native == std::endian::little ||
              std::endian::native == std::endian::big);

Word LoadWord(const char* p) {
  if constexpr (kCountWork) search_work.loaded += sizeof(Word);
  Word w = 0;
  std::memcpy(&w, p, sizeof w);
  return w;
}

// Nonzero when some byte of v is zero, in three operations. The borrow of a
// zero byte can also mark the byte above it, so the marks say only whether.
Word ZeroMarks(Word v) { return (v - kOnes) & ~v & kHigh; }

// The high bit of each zero byte of v and of no other byte: a byte's low 7
// bits plus 0x7F never carry out of it.
Word ZeroBytes(Word v) { return ~(((v & ~kHigh) + ~kHigh) | v) & kHigh; }

// The memory index of the first byte whose high bit is set in `marks`
// (nonzero): the lowest-order byte on a little-endian CPU, the highest-order
// one on a big-endian CPU.
std::size_t FirstByte(Word marks) {
  if constexpr (std::endian::native == std::endian::little) {
    return static_cast<std::size_t>(std::countr_zero(marks)) / 8;
  } else {
    return static_cast<std::size_t>(std::countl_zero(marks)) / 8;
  }
}

// Zero in each byte where the text at starts i to i + kStep - 1 agrees with
// probes 0 to n - 1.
template <int n>
[[gnu::always_inline]] inline Word Differ(const char* const (&at)[kProbeCount],
                                          const Word (&bytes)[kProbeCount], std::size_t i) {
  Word differ = LoadWord(at[0] + i) ^ bytes[0];
  for (int k = 1; k < n; ++k) differ |= LoadWord(at[k] + i) ^ bytes[k];
  return differ;
}

std::size_t NextCandidate(std::string_view text, std::string_view needle, const Probes& probes,
                          std::size_t from) {
  const char* t = text.data();
  const std::size_t starts = text.size() - needle.size() + 1;
  const char* at[kProbeCount];
  Word bytes[kProbeCount];
  for (int k = 0; k < kProbeCount; ++k) {
    at[k] = t + probes.at[k];
    bytes[k] = kOnes * static_cast<unsigned char>(needle[probes.at[k]]);
  }
  // A word at start i reads text[i + probe, i + probe + kStep): within the
  // text while i + kStep <= starts, as probe <= m - 1. The loop tests three
  // probes, the pair and the last byte (ProbesFor's first three), and only a
  // word that passes them loads the fourth: on digits one step in 60 does,
  // and the loop saves a quarter of its loads, XORs and ORs. A step's words
  // share one branch.
  std::size_t i = from;
  for (; i + kWords * kStep <= starts; i += kWords * kStep) {
    Word differ[kWords];
    Word marks = 0;
    for (std::size_t w = 0; w < kWords; ++w) {
      differ[w] = Differ<kProbeCount - 1>(at, bytes, i + w * kStep);
      marks |= ZeroMarks(differ[w]);
    }
    if (marks != 0) [[unlikely]] {
      const int last = kProbeCount - 1;
      for (std::size_t w = 0; w < kWords; ++w) {
        const std::size_t word = i + w * kStep;
        const Word agree = ZeroBytes(differ[w] | (LoadWord(at[last] + word) ^ bytes[last]));
        if (agree != 0) return word + FirstByte(agree);
      }
    }
  }
  for (; i < starts; ++i) {
    if (ProbesAgree(t + i, needle, probes)) return i;
  }
  return text.size();
}

}  // namespace

constexpr SearchKernel kSearchKernelPortable{"portable", nullptr, NextCandidate};
