#pragma once

#include <cstddef>
#include <cstdint>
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

// The probes are the first, middle and last byte of the needle's first 32
// bytes. On digit text three bytes leave about one candidate per thousand
// positions (two leave one per hundred, and each costs a mispredicted branch);
// keeping them within 32 bytes keeps all loads within one pass over the text,
// whatever the needle length.
struct SearchProbes {
  std::size_t at[3];
};

inline SearchProbes ProbesFor(std::size_t size) {
  const std::size_t w = size < kShortNeedleMax ? size : kShortNeedleMax;
  return {{0, (w - 1) / 2, w - 1}};
}

// Whether the text at `t` agrees with `date` on the probes `q`.
inline bool ProbesAgree(const char* t, std::string_view date, const SearchProbes& q) {
  return t[q.at[0]] == date[q.at[0]] && t[q.at[1]] == date[q.at[1]] && t[q.at[2]] == date[q.at[2]];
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
