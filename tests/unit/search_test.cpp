#include "search/search.h"

#include <gtest/gtest.h>

#if defined(__arm__) && defined(__linux__)
#include <sys/auxv.h>
#endif

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "builtin_files.h"
#include "naive_search.h"
#include "search/kernel.h"
#include "search/kernels.h"
#include "search/two_way.h"

namespace {

struct SearchCase {
  std::string_view s;
  std::string_view date;
  std::int64_t index;
};

}  // namespace

TEST(ContainsSubstring, BoundaryCases) {
  const SearchCase cases[] = {
      {"", "", 0},  // the empty query occurs everywhere, first at 0
      {"abc", "", 0},
      {"", "a", -1},
      {"abc", "abc", 0},    // the whole text
      {"abc", "abcd", -1},  // longer than the text
      {"abcab", "ab", 0},   // only the leftmost occurrence counts
      {"xxab", "ab", 2},    // at the last possible offset
      {"xxa", "ab", -1},    // cut off by the end
      {"aaab", "aab", 1},   // a false start that overlaps the match
      {std::string_view("a\0b", 3), std::string_view("\0b", 2), 1},
      {"\xff\xfe\x80", "\xfe\x80", 1},
      {"ABC", "abc", -1},            // no case folding
      {"2000", "\xEF\xBC\x92", -1},  // no full-width digits
  };
  for (const SearchCase& c : cases) {
    EXPECT_EQ(ContainsSubstring(c.s, c.date), c.index) << '"' << c.s << "\" / \"" << c.date << '"';
  }
}

TEST(ContainsSubstring, AgreesWithNaiveSearchOnEveryShortPair) {
  // Every text up to 8 letters and every query up to 4 over {a, b}.
  const auto word = [](unsigned bits, unsigned length) {
    std::string w;
    for (unsigned i = 0; i < length; ++i) w += (bits >> i & 1) ? 'b' : 'a';
    return w;
  };
  for (unsigned sl = 0; sl <= 8; ++sl) {
    for (unsigned sb = 0; sb < 1u << sl; ++sb) {
      const std::string s = word(sb, sl);
      for (unsigned dl = 0; dl <= 4; ++dl) {
        for (unsigned db = 0; db < 1u << dl; ++db) {
          const std::string date = word(db, dl);
          ASSERT_EQ(ContainsSubstring(s, date), NaiveSearch(s, date)) << s << " / " << date;
        }
      }
    }
  }
}

TEST(ContainsSubstring, KnownOffsetsInTheDigitsOfPi) {
  const std::string_view digits = ReadBuiltinFile("pi.txt").bytes;
  const SearchCase cases[] = {
      {digits, "1415", 0},
      {digits, "1592", 2},
      {digits, "0", 31},
      {digits, "999999", 761},
      {digits, "2000", 599},
      {digits, "20000619", 57'847'645},
      {digits, "19491001", 82'267'376},
      {digits, "20200229", 47'386'322},
      {digits, "19900101", -1},
      {digits, "12345678", -1},
      {digits, "0187751592", 99'999'990},  // the last ten digits
      {digits, "", 0},
      {digits, "2000-06-19", -1},
      {digits, "1415\xE3\x80\x80", -1},
  };
  for (const SearchCase& c : cases) {
    EXPECT_EQ(ContainsSubstring(c.s, c.date), c.index) << c.date;
  }
}

namespace {

// A search under test: every kernel this CPU runs, through the whole search,
// and Two-Way alone (the whole search reaches it only on hard inputs).
struct Searcher {
  std::string name;
  std::function<std::int64_t(std::string_view, std::string_view)> search;
};

std::vector<Searcher> AllSearchers() {
  std::vector<Searcher> searchers;
  for (const SearchKernel& kernel : SupportedSearchKernels()) {
    searchers.push_back(
        {std::string(kernel.name), [kernel](std::string_view s, std::string_view d) {
           return SearchWithKernel(kernel, s, d);
         }});
  }
  searchers.push_back({"two-way", TwoWaySearch});
  return searchers;
}

// Text shapes that defeat byte filters: runs, short periods, near-periodic
// text; and random text for contrast. Letters 'a'/'b' stand for the two
// letters of the alphabet in use.
struct TextShape {
  std::string_view period;
  unsigned flips_per_1000;  // letters swapped at random
};

constexpr TextShape kShapes[] = {
    {"a", 0}, {"a", 15}, {"ab", 0}, {"ab", 15}, {"aab", 0}, {"abbab", 10}, {"ab", 500},
};

std::string Generate(const TextShape& shape, std::size_t size, std::string_view alphabet,
                     std::mt19937& rng) {
  std::string text(size, '\0');
  const std::size_t phase = rng() % shape.period.size();
  for (std::size_t i = 0; i < size; ++i) {
    bool b = shape.period[(i + phase) % shape.period.size()] == 'b';
    if (rng() % 1000 < shape.flips_per_1000) b = !b;
    text[i] = alphabet[b ? 1 : 0];
  }
  return text;
}

}  // namespace

TEST(ContainsSubstring, EverySearchAgreesWithNaiveSearchOnGeneratedText) {
  // Texts of 0-300 bytes and needles of 0-40 over two-letter alphabets, the
  // needle of the same shape as the text, often with one letter changed (a
  // near miss), planted at each of the first and last few offsets or not at
  // all; each text starts 0-63 bytes past a 64-byte boundary.
  const std::vector<Searcher> searchers = AllSearchers();
  constexpr std::string_view kAlphabets[] = {"ab", "01"};
  alignas(64) static char buffer[64 + 300];
  std::mt19937 rng(20000619);
  std::size_t count = 0;
  for (std::size_t n = 0; n <= 300; ++n) {
    for (std::size_t m = 0; m <= 40; ++m) {
      for (const TextShape& shape : kShapes) {
        const std::string_view alphabet = kAlphabets[count % 2];
        std::string date = Generate(shape, m, alphabet, rng);
        if (m > 0 && rng() % 2 == 0) {
          char& c = date[rng() % m];
          c = c == alphabet[0] ? alphabet[1] : alphabet[0];
        }
        // Offsets 0-2 and the last three, or none (plant == 6).
        for (std::size_t plant = 0; plant <= 6; ++plant) {
          std::string text = Generate(shape, n, alphabet, rng);
          if (plant < 6 && m <= n) {
            const std::size_t at = plant < 3 ? plant : n - m - (plant - 3);
            if (at > n - m) continue;  // offset beyond the last start
            text.replace(at, m, date);
          }
          char* start = buffer + (count++ % 64);
          std::memcpy(start, text.data(), n);
          const std::string_view s(start, n);
          const std::int64_t expected = NaiveSearch(s, date);
          for (const Searcher& searcher : searchers) {
            ASSERT_EQ(searcher.search(s, date), expected)
                << searcher.name << ": \"" << text << "\" / \"" << date << '"';
          }
        }
      }
    }
  }
}

TEST(ContainsSubstring, EverySearchAgreesWithNaiveSearchOnLongNeedles) {
  // Needles past the vector kernels' limit of 32 bytes and past one 64-byte
  // block, over runs and periodic text where every position is a candidate:
  // the search gives up on candidates and hands the rest to Two-Way.
  const std::vector<Searcher> searchers = AllSearchers();
  const std::size_t lengths[] = {33, 63, 64, 65, 100, 1000, 1001};
  for (const std::size_t m : lengths) {
    for (const std::string_view period : {"0", "01", "001"}) {
      std::string text;
      while (text.size() < 5000) text += period;
      std::string date = text.substr(0, m);
      for (const std::size_t flip : {m - 1, m / 2, std::size_t{1}}) {
        std::string near = date;
        near[flip] = near[flip] == '0' ? '1' : '0';
        for (const std::size_t at : {std::size_t{0}, std::size_t{2345}, text.size() - m}) {
          std::string s = text;
          s.replace(at, m, near);
          const std::int64_t expected = NaiveSearch(s, near);
          for (const Searcher& searcher : searchers) {
            ASSERT_EQ(searcher.search(s, near), expected)
                << searcher.name << ": m " << m << ", period " << period << ", flip " << flip
                << ", at " << at;
            ASSERT_EQ(searcher.search(s.substr(0, at + m - 1), near),
                      NaiveSearch(s.substr(0, at + m - 1), near))
                << searcher.name << ": cut short, m " << m;
          }
        }
      }
    }
  }
}

TEST(ContainsSubstring, LongNeedlesFromTheDigitsOfPi) {
  // Taken from the end of the digits, found only there; with the last byte
  // changed, found nowhere. The reference is the standard library's find.
  const std::string_view digits = ReadBuiltinFile("pi.txt").bytes;
  for (const std::size_t m : {std::size_t{33}, std::size_t{1000}, std::size_t{100'000}}) {
    std::string date(digits.substr(digits.size() - m));
    EXPECT_EQ(ContainsSubstring(digits, date), static_cast<std::int64_t>(digits.size() - m)) << m;
    date.back() = date.back() == '0' ? '1' : '0';
    const std::size_t index = digits.find(date);
    EXPECT_EQ(ContainsSubstring(digits, date),
              index == std::string_view::npos ? -1 : static_cast<std::int64_t>(index))
        << m;
  }
}

namespace {

// Needles of 1-40 bytes with period 1 or 2 ("aaa", "abab") as they are and
// with one or two letters changed at every pair of positions, each with the
// probes' cases: a pair of differing bytes two apart at the first, the last
// or no pair position.
std::vector<std::string> PeriodicNeedles() {
  std::vector<std::string> needles;
  for (std::size_t m = 1; m <= 40; ++m) {
    for (const std::string_view period : {"a", "ab", "ba"}) {
      std::string date;
      for (std::size_t i = 0; i < m; ++i) date += period[i % period.size()];
      needles.push_back(date);
      for (std::size_t i = 0; i < m; ++i) {
        for (std::size_t j = i; j < m; ++j) {
          std::string near = date;
          near[i] = near[i] == 'a' ? 'b' : 'a';
          if (j != i) near[j] = near[j] == 'a' ? 'b' : 'a';
          needles.push_back(near);
        }
      }
    }
  }
  return needles;
}

}  // namespace

TEST(ContainsSubstring, EverySearchAgreesWithNaiveSearchOnPeriodicText) {
  // Texts "aaa...", "bbb...", "abab..." and "baba..." of 0-100 bytes, each
  // also with a needle planted at offset 0, 1, 37 or at the end.
  const std::vector<Searcher> searchers = AllSearchers();
  for (const std::string& date : PeriodicNeedles()) {
    for (const std::string_view period : {"a", "b", "ab", "ba"}) {
      for (const std::size_t n : {std::size_t{0}, date.size(), std::size_t{64}, std::size_t{100}}) {
        // Planted at 0, 1, 37 or at the end (kEnd), or not at all (kNone).
        constexpr std::size_t kEnd = 1000;
        constexpr std::size_t kNone = 1001;
        for (const std::size_t plant :
             {std::size_t{0}, std::size_t{1}, std::size_t{37}, kEnd, kNone}) {
          std::string s;
          for (std::size_t i = 0; i < n; ++i) s += period[i % period.size()];
          if (plant != kNone) {
            if (date.size() > n) continue;
            const std::size_t at = plant == kEnd ? n - date.size() : plant;
            if (at > n - date.size()) continue;
            s.replace(at, date.size(), date);
          }
          const std::int64_t expected = NaiveSearch(s, date);
          for (const Searcher& searcher : searchers) {
            ASSERT_EQ(searcher.search(s, date), expected)
                << searcher.name << ": \"" << s << "\" / \"" << date << '"';
          }
        }
      }
    }
  }
}

TEST(ContainsSubstring, EveryKernelFindsOneAndTwoByteNeedlesWhereverTheyLie) {
  // 1- and 2-byte needles take exact filters of their own, with a first block
  // where the text starts, aligned blocks after it and an overlapping last
  // one. Runs of 'a' with a 'b' at each offset (or none), then with "bb"
  // there: every hit position against every vector and block boundary, text
  // lengths around each block size, and the start of the text at a changing
  // distance from a 64-byte boundary. Each kernel is asked through the search
  // and, where it has one, through its find_short directly.
  constexpr std::string_view kNeedles[] = {"b", "a", "ab", "ba", "bb", "aa", "bc"};
  alignas(64) static char buffer[64 + 260];
  const std::vector<SearchKernel> kernels = SupportedSearchKernels();
  for (std::size_t n = 0; n <= 260; ++n) {
    for (std::size_t at = 0; at <= n; ++at) {  // at == n: no 'b'
      for (const std::size_t run : {std::size_t{1}, std::size_t{2}}) {
        char* start = buffer + (n + 3 * at + run) % 64;
        std::memset(start, 'a', n);
        for (std::size_t k = at; k < std::min(n, at + run); ++k) start[k] = 'b';
        const std::string_view s(start, n);
        for (const std::string_view date : kNeedles) {
          const std::int64_t expected = NaiveSearch(s, date);
          for (const SearchKernel& kernel : kernels) {
            ASSERT_EQ(SearchWithKernel(kernel, s, date), expected)
                << kernel.name << ": n " << n << ", b at " << at << " x" << run << ", " << date;
            if (kernel.find_short == nullptr || date.size() > n) continue;
            ASSERT_EQ(kernel.find_short(s, date), expected)
                << kernel.name << " find_short: n " << n << ", b at " << at << " x" << run << ", "
                << date;
          }
        }
      }
    }
  }
}

TEST(SearchProbes, LetNoFalseCandidateThroughTextOfPeriodOneOrTwo) {
  // Such text ("000...0", "0101...01") must leave the kernels nothing to
  // confirm byte by byte: each start that agrees on the probes is an
  // occurrence, whatever the needle's length.
  for (const std::string& date : PeriodicNeedles()) {
    const Probes probes = ProbesFor(date);
    for (const std::size_t at : probes.at) ASSERT_LT(at, date.size()) << date;
    for (const std::string_view period : {"a", "b", "ab", "ba"}) {
      std::string s;
      while (s.size() < date.size() + 2) s += period;
      for (std::size_t c = 0; c + date.size() <= s.size(); ++c) {
        if (!ProbesAgree(s.data() + c, date, probes)) continue;
        ASSERT_EQ(s.compare(c, date.size(), date), 0) << date << " at " << c << " of " << s;
      }
    }
  }
}

namespace {

// Every candidate a kernel's filter gives over `text`, in order.
std::vector<std::size_t> Candidates(const SearchKernel& kernel, std::string_view text,
                                    std::string_view needle) {
  std::vector<std::size_t> candidates;
  const Probes probes = ProbesFor(needle);
  for (std::size_t c = kernel.next_candidate(text, needle, probes, 0); c != text.size();
       c = kernel.next_candidate(text, needle, probes, c + 1)) {
    candidates.push_back(c);
  }
  return candidates;
}

}  // namespace

TEST(SearchKernels, FilterLetsNoFalseCandidateThroughRunsOfLongNeedles) {
  // Long needles of period 1 or 2 with one letter changed anywhere, over text
  // of period 1 or 2: each kernel's filter must pass only occurrences, so
  // that "0...01" over zeros costs no confirmation at all, wherever the 1 is.
  constexpr std::size_t kLengths[] = {33, 64, 65, 100, 1000, 4097};
  for (const SearchKernel& kernel : SupportedSearchKernels()) {
    for (const std::size_t m : kLengths) {
      for (const std::string_view period : {"a", "ab", "ba"}) {
        std::string date;
        while (date.size() < m) date += period;
        date.resize(m);
        for (const std::size_t flip : {std::size_t{0}, std::size_t{1}, m / 2, m - 2, m - 1, m}) {
          std::string near = date;
          if (flip < m) near[flip] = near[flip] == 'a' ? 'b' : 'a';
          for (const std::string_view text_period : {"a", "b", "ab", "ba"}) {
            std::string s;
            while (s.size() < m + 300) s += text_period;
            for (const std::size_t c : Candidates(kernel, s, near)) {
              ASSERT_EQ(s.compare(c, m, near), 0)
                  << kernel.name << ": m " << m << ", flip " << flip << ", at " << c;
            }
          }
        }
      }
    }
  }
}

TEST(SearchKernels, FilterRejectsStartsWherePeriodicTextBreaksTheNeedleAtItsEnd) {
  // Text of period p and a needle of its own first bytes with the last one
  // changed: every p-th start agrees with all of the needle but that byte,
  // and none of them may be a candidate.
  constexpr std::size_t kPeriods[] = {3, 5, 10, 37, 100};
  constexpr std::size_t kLengths[] = {33, 100, 101, 300};
  std::mt19937 rng(19491001);
  for (const SearchKernel& kernel : SupportedSearchKernels()) {
    for (const std::size_t p : kPeriods) {
      std::string unit(p, '0');
      for (char& c : unit) c = static_cast<char>('0' + rng() % 10);
      std::string s;
      while (s.size() < 2000) s += unit;
      for (const std::size_t m : kLengths) {
        std::string date = s.substr(0, m);
        date.back() = date.back() == '0' ? '1' : '0';
        for (const std::size_t c : Candidates(kernel, s, date)) {
          ASSERT_NE(c % p, 0u) << kernel.name << ": p " << p << ", m " << m << ", at " << c;
        }
      }
    }
  }
}

TEST(SearchKernels, ListThePortableKernelTheBaselineAndTheBest) {
  // The tests, the fuzzer and the benchmark try the kernels this list names;
  // a build that selected the wrong kernel sources would leave an
  // architecture's vector kernel out and still pass every search test.
  const std::vector<SearchKernel> kernels = SupportedSearchKernels();
  std::vector<std::string_view> names;
  names.reserve(kernels.size());
  for (const SearchKernel& kernel : kernels) names.push_back(kernel.name);
  ASSERT_FALSE(names.empty());
  EXPECT_EQ(names[0], "portable");
#if defined(__x86_64__)
  ASSERT_GE(names.size(), 2u);
  EXPECT_EQ(names[1], "sse2");
#elif defined(__i386__)
  if (__builtin_cpu_supports("sse2")) {
    ASSERT_GE(names.size(), 2u);
    EXPECT_EQ(names[1], "sse2");
  } else {
    EXPECT_EQ(names, (std::vector<std::string_view>{"portable"}));
  }
#elif defined(__aarch64__)
  EXPECT_EQ(names, (std::vector<std::string_view>{"portable", "neon"}));
#elif defined(__arm__) && defined(__linux__)
  if ((getauxval(AT_HWCAP) & HWCAP_ARM_NEON) != 0) {
    EXPECT_EQ(names, (std::vector<std::string_view>{"portable", "neon"}));
  } else {
    EXPECT_EQ(names, (std::vector<std::string_view>{"portable"}));
  }
#else
  EXPECT_EQ(names, (std::vector<std::string_view>{"portable"}));
#endif
  EXPECT_NE(std::find(names.begin(), names.end(), BestSearchKernel().name), names.end());
}
