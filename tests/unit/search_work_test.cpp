// The work of each kernel's search, counted by the search's counted build
// (search/work.h) and held to the bounds that search.cpp's overview states:
// on the texts that cost the most (runs, text of period 1 and 2, near misses:
// a periodic text's own bytes with one changed at each needle offset), and on
// random digits, where each filter must cost what it costs on the real ones.
// A change that keeps every answer but does several times the work fails here;
// speed itself is the benchmark's (bench/search_bench.cpp).

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "naive_search.h"
#include "search/dispatch.h"
#include "search/kernel.h"
#include "search/search.h"
#include "search/two_way.h"
#include "search/work.h"

static_assert(kCountWork, "the work tests need the counted build of the search");

namespace {

// The unit of the vector kernels' bounds: a block of 64 starts.
constexpr std::size_t kBlock = 64;
// The candidates a find_short confirms one at a time in a block, at most.
constexpr std::size_t kFewCandidates = 4;
// What search.cpp's budget charges a candidate at least.
constexpr std::size_t kCandidateCharge = 16;

// The work of one search by `kernel`, its answer checked against the naive one.
SearchWork Work(const SearchKernel& kernel, std::string_view text, std::string_view needle) {
  search_work = {};
  const std::int64_t found = SearchWithKernel(kernel, text, needle);
  const SearchWork work = search_work;
  EXPECT_EQ(found, NaiveSearch(text, needle)) << kernel.name << ", m " << needle.size();
  return work;
}

// The blocks a find_short may read for `starts` starts: those its scan steps
// through, the word filter's first block, which overlaps the second, and the
// last, which overlaps the one before it.
std::size_t Blocks(std::size_t starts) { return starts / kBlock + 2; }

// The vector compares per register of a block that a find_short's filter
// makes: each needle byte's for 1 and 2 bytes, else the probes' or the word
// filter's four.
std::size_t FilterCompares(std::size_t m) { return m <= 2 ? m : 4; }

// The long path's bounds (search.cpp): confirmation within 2(n + m) bytes and
// the candidate that crosses it, Two-Way within 2n, the candidates within the
// budget's charge, and the filter within four probe bytes a start and two
// blocks a call.
void ExpectLongPathBounds(const SearchKernel& kernel, std::string_view text,
                          std::string_view needle, const SearchWork& work,
                          const std::string& what) {
  const std::size_t n = text.size();
  const std::size_t m = needle.size();
  const std::size_t confirmed = 2 * (n + m) + m + kCandidateCharge;
  EXPECT_LE(work.confirmed, confirmed) << kernel.name << ": " << what;
  EXPECT_LE(work.candidates, (2 * (n + m) + m) / kCandidateCharge + 1)
      << kernel.name << ": " << what;
  EXPECT_LE(work.two_way, 2 * n) << kernel.name << ": " << what;
  EXPECT_LE(work.loaded + work.compared,
            kProbeCount * (n - m + 1 + 2 * kBlock * (work.candidates + 1)))
      << kernel.name << ": " << what;
}

// A text of `unit` repeated to `size` bytes.
std::string Repeat(std::string_view unit, std::size_t size) {
  std::string text;
  while (text.size() < size) text += unit;
  text.resize(size);
  return text;
}

// The periodic texts: runs, period 2, and longer periods of letters and of
// random digits.
std::vector<std::string> Units() {
  std::mt19937 rng(20000619);
  std::vector<std::string> units = {"a", "ab", "aab"};
  for (const std::size_t p : {std::size_t{5}, std::size_t{16}, std::size_t{37}}) {
    std::string unit(p, '0');
    for (char& c : unit) c = static_cast<char>('0' + rng() % 10);
    units.push_back(unit);
  }
  return units;
}

}  // namespace

TEST(SearchWork, ShortNeedlesStayWithinTheBoundOnRunsPeriodicTextAndNearMisses) {
  // Every needle of 1 to 32 bytes that is the text's own first bytes with one
  // changed, absent or planted at the last start, in text of 20 blocks and a
  // part, started at a changing distance from a 64-byte boundary. A find_short
  // costs at most m + 4 compares per register of a block, and on text of
  // period 1 or 2 the filter's alone but for three blocks; the portable
  // kernel's short path is the long one.
  constexpr std::size_t kSize = 20 * kBlock + 29;
  alignas(64) static char buffer[kBlock + kSize];
  const std::vector<SearchKernel> kernels = SupportedSearchKernels();
  std::size_t count = 0;
  for (const std::string& unit : Units()) {
    const std::string text = Repeat(unit, kSize);
    const bool period_1_or_2 = unit.size() <= 2;
    for (std::size_t m = 1; m <= kShortNeedleMax; ++m) {
      for (std::size_t k = 0; k < m; ++k) {
        std::string needle = text.substr(0, m);
        needle[k] = static_cast<char>(needle[k] ^ 1);
        for (const bool planted : {false, true}) {
          char* start = buffer + count++ % kBlock;
          std::memcpy(start, text.data(), kSize);
          if (planted) std::memcpy(start + kSize - m, needle.data(), m);
          const std::string_view s(start, kSize);
          const std::string what = "unit " + unit + ", m " + std::to_string(m) + ", changed at " +
                                   std::to_string(k) + (planted ? ", planted" : "");
          const std::size_t blocks = Blocks(kSize - m + 1);
          for (const SearchKernel& kernel : kernels) {
            const SearchWork work = Work(kernel, s, needle);
            const std::size_t compared = work.compared + work.compared_words;
            if (kernel.find_short == nullptr) {
              if (m > 1) ExpectLongPathBounds(kernel, s, needle, work, what);
              if (m > 1 && period_1_or_2) {
                EXPECT_LE(work.candidates, 2u) << what;
              }
              continue;
            }
            const std::size_t whole = m > 2 ? m : 0;  // a block compared on every needle byte
            EXPECT_LE(compared, (FilterCompares(m) + whole) * kBlock * blocks)
                << kernel.name << ": " << what;
            if (period_1_or_2) {
              EXPECT_LE(compared, FilterCompares(m) * kBlock * blocks + 3 * whole * kBlock)
                  << kernel.name << ": " << what;
            } else if (!planted && m > 2) {
              // A block compared whole stops after the group of four needle
              // bytes that holds the changed one: no start is left after it.
              const std::size_t upto = std::min(m, 4 * (k / 4 + 1));
              EXPECT_LE(work.compared,
                        (FilterCompares(m) + upto) * kBlock * blocks + 2 * m * kBlock)
                  << kernel.name << ": " << what;
            }
            EXPECT_LE(work.singles, kFewCandidates * blocks) << kernel.name << ": " << what;
          }
        }
      }
    }
  }
}

TEST(SearchWork, EachFilterReadsRandomDigitsAsOftenAsItsDesignSays) {
  // 64 KiB of random digits, which the filters see as they see the real
  // ones, and needles of 1 to 32 random digits: each find_short takes the
  // filter its needle's length calls for, and about one start in 10,000 is a
  // candidate. The portable kernel's probes let as few through.
  constexpr std::size_t kSize = std::size_t{1} << 16;
  std::mt19937 rng(19491001);
  std::string text(kSize, '0');
  for (char& c : text) c = static_cast<char>('0' + rng() % 10);
  for (const SearchKernel& kernel : SupportedSearchKernels()) {
    for (std::size_t m = 1; m <= kShortNeedleMax; ++m) {
      std::string needle(m, '0');
      for (char& c : needle) c = static_cast<char>('0' + rng() % 10);
      const SearchWork work = Work(kernel, text, needle);
      const std::int64_t found = NaiveSearch(text, needle);
      const std::size_t scanned = found < 0 ? kSize - m + 1 : static_cast<std::size_t>(found) + 1;
      // Three probes, or a filter that passed every tenth start, would give
      // ten times as many.
      const std::size_t few = scanned / 2500 + kFewCandidates;
      if (kernel.find_short == nullptr) {
        if (m == 1) continue;  // memchr
        EXPECT_LE(work.candidates, few) << kernel.name << ", m " << m;
        // Not "..." + std::to_string(m): GCC 12 warns of an overlap there that
        // is none (-Wrestrict).
        ExpectLongPathBounds(kernel, text, needle, work,
                             std::string("digits, m ") + std::to_string(m));
        continue;
      }
      // Compares per register of a block: by bytes, the needle's for 1 and 2
      // bytes and the probes' four for 3 to 6; by 4-byte words, the word
      // filter's four for 7 and more. Beyond those only the last block.
      const std::size_t bytes = m <= 2 ? m : m < 7 ? 4 : 0;
      const std::size_t words = m < 7 ? 0 : 4;
      EXPECT_LE(work.compared, bytes * kBlock * Blocks(scanned) + 2 * m * kBlock)
          << kernel.name << ", m " << m;
      EXPECT_LE(work.compared_words, words * kBlock * Blocks(scanned))
          << kernel.name << ", m " << m;
      EXPECT_LE(work.singles, few) << kernel.name << ", m " << m;
    }
  }
}

TEST(SearchWork, LongNeedlesStayWithinTheBoundOnPeriodicText) {
  // Needles past the find_shorts' 32 bytes, the text's own first bytes with
  // one changed at the start, near it, in the middle and at the end, over
  // 20,000 bytes of each periodic text: the confirmation, Two-Way and the
  // filter within their bounds, whichever kernel.
  constexpr std::size_t kSize = 20'000;
  for (const std::string& unit : Units()) {
    const std::string text = Repeat(unit, kSize);
    for (const std::size_t m :
         {std::size_t{33}, std::size_t{64}, std::size_t{100}, std::size_t{1000}}) {
      for (const std::size_t k : {std::size_t{0}, std::size_t{1}, m / 2, m - 2, m - 1}) {
        std::string needle = text.substr(0, m);
        needle[k] = static_cast<char>(needle[k] ^ 1);
        const std::string what =
            "unit " + unit + ", m " + std::to_string(m) + ", changed at " + std::to_string(k);
        for (const SearchKernel& kernel : SupportedSearchKernels()) {
          ExpectLongPathBounds(kernel, text, needle, Work(kernel, text, needle), what);
        }
      }
    }
  }
}

TEST(SearchWork, TwoWayComparesAtMostTwiceTheText) {
  // Two-Way alone, as search.cpp hands it the rest of a text: needles of 2 to
  // 100 bytes, each periodic text's own bytes with one changed or none, and
  // with the last changed too, so that a window agrees with all of the right
  // part of the needle's factorisation but its end.
  constexpr std::size_t kSize = 3000;
  for (const std::string& unit : Units()) {
    const std::string text = Repeat(unit, kSize);
    for (std::size_t m = 2; m <= 100; m += m < 40 ? 1 : 7) {
      for (std::size_t k = 0; k <= m; ++k) {
        for (const bool last : {false, true}) {
          std::string needle = text.substr(0, m);
          if (k < m) needle[k] = static_cast<char>(needle[k] ^ 1);
          if (last && k + 1 < m) needle[m - 1] = static_cast<char>(needle[m - 1] ^ 1);
          const std::string what = "unit " + unit + ", m " + std::to_string(m) + ", changed at " +
                                   std::to_string(k) + (last ? " and last" : "");
          search_work = {};
          EXPECT_EQ(TwoWaySearch(text, needle), NaiveSearch(text, needle)) << what;
          EXPECT_LE(search_work.two_way, 2 * kSize) << what;
        }
      }
    }
  }
}
