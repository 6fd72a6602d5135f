#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

// The machine-specific halves of ContainsSubstring. A kernel filters text
// positions by four "probe" bytes of the needle (find_short by 4-byte words
// first, for needles of 7 bytes and more) and, for short needles, also
// confirms the survivors; search.cpp owns the exact check and the linear bound
// for everything else. The inline functions here are baseline code for every
// caller: search_avx2.cpp includes this header before its AVX2 target region.

// Needles up to this length are searched by a kernel's find_short, which
// confirms its own candidates: a few in a block one by one with SameBytes (at
// most four 8-byte compares each), more by comparing every needle byte for
// the whole block in vector registers. So its cost per text byte is bounded
// by the needle length: at most 36 vector compares per register of a block,
// the probes' four included.
inline constexpr std::size_t kShortNeedleMax = 32;

inline constexpr int kProbeCount = 4;

// The widest vector a kernel loads, in bytes (AVX2's).
inline constexpr std::size_t kWidestVector = 32;

// The probes, all within the needle's first w = min(m, 32) bytes, so that all
// loads stay within one pass over the text whatever the needle length: the
// first byte, the last, and a pair x, x + 2 with needle[x] != needle[x + 2]
// (the pair nearest the middle). Text of period 1 or 2, such as "000...0" or
// "0101...01", has text[i] == text[i + 2] everywhere, so no start in it agrees
// with both bytes of the pair and it leaves no candidate at all; probes that
// missed the bytes where the needle breaks the text's period would let every
// start through, each costing a compare of every needle byte. A needle
// without such a pair has period 2 over those w bytes; its probes are then 0
// and 1, and in text of period 1 or 2 the first start that agrees with both
// is an occurrence when m <= 32. On digit text four distinct probes leave
// about one candidate per 10,000 positions (a pair at an end of the needle
// leaves three distinct probes: one per 1,000).
//
// Made once per search, so that next_candidate sets nothing up: `at` holds
// the probes' offsets in the needle, `bytes` the needle's byte at each,
// repeated across the widest vector.
struct Probes {
  std::size_t at[kProbeCount];
  char bytes[kProbeCount][kWidestVector];
};

inline Probes ProbesFor(std::string_view needle) {
  const auto with_bytes = [needle](Probes probes) {
    for (int k = 0; k < kProbeCount; ++k) {
      std::memset(probes.bytes[k], needle[probes.at[k]], sizeof probes.bytes[k]);
    }
    return probes;
  };
  const std::size_t w = needle.size() < kShortNeedleMax ? needle.size() : kShortNeedleMax;
  if (w >= 3) {
    const std::size_t last = w - 3;  // the pairs x, x + 2 for x in [0, last]
    const std::size_t middle = last / 2;
    for (std::size_t d = 0; d <= last - middle; ++d) {
      const std::size_t right = middle + d;
      if (needle[right] != needle[right + 2]) return with_bytes({{0, right, right + 2, w - 1}, {}});
      if (d > middle) continue;
      const std::size_t left = middle - d;
      if (needle[left] != needle[left + 2]) return with_bytes({{0, left, left + 2, w - 1}, {}});
    }
  }
  return with_bytes({{0, w > 1 ? std::size_t{1} : std::size_t{0}, (w - 1) / 2, w - 1}, {}});
}

// Whether the text at `t` agrees with `needle` on the probes.
inline bool ProbesAgree(const char* t, std::string_view needle, const Probes& probes) {
  for (const std::size_t at : probes.at) {
    if (t[at] != needle[at]) return false;
  }
  return true;
}

// Whether a[0, m) equals b[0, m), for m <= 32, in at most four 8-byte
// compares (overlapping at the end) or two shorter ones: the cheap check of a
// single candidate.
inline bool SameBytes(const char* a, const char* b, std::size_t m) {
  const auto same = [a, b](std::size_t at, std::size_t width) {
    std::uint64_t x = 0;
    std::uint64_t y = 0;
    std::memcpy(&x, a + at, width);
    std::memcpy(&y, b + at, width);
    return x == y;
  };
  if (m >= 8) {
    for (std::size_t i = 0; i + 8 < m; i += 8) {
      if (!same(i, 8)) return false;
    }
    return same(m - 8, 8);
  }
  if (m >= 4) return same(0, 4) && same(m - 4, 4);
  if (m >= 2) return same(0, 2) && same(m - 2, 2);
  return *a == *b;
}

struct SearchKernel {
  std::string_view name;
  // Leftmost offset of `needle` in `text`, or -1. Requires
  // 1 <= needle.size() <= kShortNeedleMax and needle.size() <= text.size().
  // Null for a kernel without vector registers.
  std::int64_t (*find_short)(std::string_view text, std::string_view needle);
  // The least c >= from with c + needle.size() <= text.size() at which `text`
  // agrees with `needle` on the probes, or text.size() when there is none.
  // Requires 1 <= needle.size() <= text.size(),
  // from <= text.size() - needle.size() + 1, and `probes` = ProbesFor(needle).
  std::size_t (*next_candidate)(std::string_view text, std::string_view needle,
                                const Probes& probes, std::size_t from);
};

// The fastest kernel this CPU runs.
SearchKernel BestSearchKernel();

// ContainsSubstring with a given kernel: the same result whichever kernel.
std::int64_t SearchWithKernel(const SearchKernel& kernel, std::string_view text,
                              std::string_view needle);

// The kernels. The SSE2 and AVX2 ones exist only in x86-64 builds, the NEON
// one only in 64-bit ARM builds.
extern const SearchKernel kSearchKernelScalar;
extern const SearchKernel kSearchKernelSse2;
extern const SearchKernel kSearchKernelAvx2;
extern const SearchKernel kSearchKernelNeon;
