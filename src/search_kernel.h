#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

// The machine-specific halves of ContainsSubstring. A kernel filters text
// positions by three "probe" bytes of the needle and, for short needles, also
// confirms the survivors; search.cpp owns the exact check and the linear bound
// for everything else.

// Needles up to this length are searched by a kernel's find_short: it compares
// every needle byte in vector registers, so its cost per text byte is bounded
// by the needle length (at most 35 vector compares per block).
inline constexpr std::size_t kShortNeedleMax = 32;

// The probes are the first and last byte of the needle's first 32 bytes and,
// between them, the byte nearest the middle that differs from the byte before
// it (else the middle one). On digit text three bytes leave about one
// candidate per thousand positions (two leave one per hundred, each costing
// a mispredicted branch); a byte that ends a run of equal bytes is one that
// text made of runs, such as "000...0", rarely matches. Keeping the probes
// within 32 bytes keeps all loads within one pass over the text, whatever
// the needle length.
struct SearchProbes {
  std::size_t at[3];
};

inline SearchProbes ProbesFor(std::string_view date) {
  const std::size_t w = date.size() < kShortNeedleMax ? date.size() : kShortNeedleMax;
  const std::size_t middle = (w - 1) / 2;
  for (std::size_t d = 0; d <= middle; ++d) {
    const std::size_t right = middle + d;
    const std::size_t left = middle - d;
    if (right >= 1 && right + 1 < w && date[right] != date[right - 1]) return {{0, right, w - 1}};
    if (left >= 1 && date[left] != date[left - 1]) return {{0, left, w - 1}};
  }
  return {{0, middle, w - 1}};
}

// Whether the text at `t` agrees with `date` on the probes `q`.
inline bool ProbesAgree(const char* t, std::string_view date, const SearchProbes& q) {
  return t[q.at[0]] == date[q.at[0]] && t[q.at[1]] == date[q.at[1]] && t[q.at[2]] == date[q.at[2]];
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
  // Leftmost offset of `date` in `s`, or -1. Requires
  // 1 <= date.size() <= kShortNeedleMax and date.size() <= s.size().
  // Null for a kernel without vector registers.
  std::int64_t (*find_short)(std::string_view s, std::string_view date);
  // The least c >= from with c + date.size() <= s.size() at which `s` agrees
  // with `date` on the three probes, or s.size() when there is none. Requires
  // 1 <= date.size() <= s.size() and from <= s.size() - date.size() + 1.
  std::size_t (*next_candidate)(std::string_view s, std::string_view date, std::size_t from);
};

// The fastest kernel this CPU runs.
SearchKernel BestSearchKernel();
// Every kernel this CPU runs, the portable one included.
std::vector<SearchKernel> SupportedSearchKernels();

// ContainsSubstring with a given kernel: the same result whichever kernel.
std::int64_t SearchWithKernel(const SearchKernel& kernel, std::string_view s,
                              std::string_view date);

// The kernels. The SSE2 and AVX2 ones exist only in x86-64 builds.
std::size_t NextCandidateScalar(std::string_view s, std::string_view date, std::size_t from);
std::int64_t FindShortSse2(std::string_view s, std::string_view date);
std::size_t NextCandidateSse2(std::string_view s, std::string_view date, std::size_t from);
std::int64_t FindShortAvx2(std::string_view s, std::string_view date);
std::size_t NextCandidateAvx2(std::string_view s, std::string_view date, std::size_t from);
