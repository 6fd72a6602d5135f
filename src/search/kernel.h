#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "search/work.h"

// The kernel contract: what a kernel of ContainsSubstring provides
// (SearchKernel) and the baseline helpers every kernel shares. search.cpp
// gives the algorithm and its bounds; this header gives only what a kernel
// must do. The SSE2, AVX2 and (on 32-bit ARM) NEON files include it before
// their target regions, so that its inline functions stay baseline code for
// every caller.

// Needles up to this length are searched by a kernel's find_short, which
// confirms its own candidates; longer ones by search.cpp on next_candidate.
inline constexpr std::size_t kShortNeedleMax = 32;

inline constexpr int kProbeCount = 4;

// The widest vector a kernel loads, in bytes (AVX2's).
inline constexpr std::size_t kWidestVector = 32;

// The probes: four needle offsets, anywhere in the needle, around x, x + 2,
// the pair of differing bytes two apart nearest its end, and with its last
// byte among them: x, x + 2, m - 1, then the nearest neighbours of x not yet
// taken (x + 1 first). O(m) to choose, once per search; all four lie within
// 8 bytes of each other unless the needle ends in a run of period 1 or 2, so
// the filter reads the text as one pass.
//   - Text of period 1 or 2, such as "000...0" or "0101...01", has
//     text[i] == text[i + 2] everywhere, so no start in it agrees with both
//     bytes of the pair and it leaves no candidate at all, whatever the
//     needle's length ("0...01" over zeros). A needle without such a pair has
//     period 2; x is then m - 3, its probes take two neighbours, and in text
//     of period 1 or 2 a start that agrees with both is an occurrence.
//   - A needle that agrees with periodic text up to a byte near its end (the
//     text's own first bytes with the last one changed) fails at the last
//     byte at every start that would cost a long confirmation.
//   - On digit text four distinct probes leave about one candidate per
//     10,000 starts.
// A needle of 1 to 3 bytes repeats its last offset.
//
// ChooseProbes gives the offsets alone, for a kernel that keeps the probes'
// bytes in its own registers; ProbesFor also repeats each byte across the
// widest vector, made once per search so that next_candidate sets nothing up.
struct Probes {
  std::size_t at[kProbeCount];
  char bytes[kProbeCount][kWidestVector];
};

inline void ChooseProbes(std::string_view needle, std::size_t (&at)[kProbeCount]) {
  const std::size_t m = needle.size();
  std::size_t x = m >= 3 ? m - 3 : 0;
  for (std::size_t k = m; k >= 3; --k) {
    if (needle[k - 3] != needle[k - 1]) {
      x = k - 3;
      break;
    }
  }
  int count = 0;
  const auto take = [&at, &count, m](std::size_t offset) {
    if (offset >= m || count == kProbeCount) return;
    for (int k = 0; k < count; ++k) {
      if (at[k] == offset) return;
    }
    at[count++] = offset;
  };
  take(x);
  take(x + 2);
  take(m - 1);
  for (std::size_t d = 1; d <= kProbeCount; ++d) {
    take(x + d);
    if (d <= x) take(x - d);
  }
  for (; count < kProbeCount; ++count) at[count] = m - 1;
}

inline Probes ProbesFor(std::string_view needle) {
  Probes probes{};
  ChooseProbes(needle, probes.at);
  for (int k = 0; k < kProbeCount; ++k) {
    std::memset(probes.bytes[k], needle[probes.at[k]], sizeof probes.bytes[k]);
  }
  return probes;
}

// Whether the text at `t` agrees with `needle` on the probes.
inline bool ProbesAgree(const char* t, std::string_view needle, const Probes& probes) {
  for (const std::size_t at : probes.at) {
    if constexpr (kCountWork) search_work.loaded += 1;
    if (t[at] != needle[at]) return false;
  }
  return true;
}

// The leftmost offset of `byte` in `text`, or -1: the C library's memchr, for
// a 1-byte needle where no vector block fits.
inline std::int64_t MemchrOffset(std::string_view text, char byte) {
  const void* hit = std::memchr(text.data(), byte, text.size());
  return hit == nullptr ? -1 : static_cast<const char*>(hit) - text.data();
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
