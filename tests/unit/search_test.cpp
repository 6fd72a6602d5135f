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
#include "search/dispatch.h"
#include "search/kernel.h"
#include "search/two_way.h"

namespace {

// Under an emulator (a cross build's tests) each search costs tens of times
// what it does natively, so the sweeps keep there what can differ between
// targets, the kernels' own code at every boundary of their blocks and words,
// and leave what cannot to the native and sanitizer trees: Two-Way alone,
// which is byte logic, and the needles changed at two distant positions.
#ifdef PI_TESTS_EMULATED
constexpr bool kEmulated = true;
#else
constexpr bool kEmulated = false;
#endif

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

TEST(ContainsSubstring, AgreesWithFindOnTheDigitsOfPi) {
  // Queries of every length up to past the kernels' 32 bytes, cut from the
  // digits, with one digit changed, and with a byte the digits never hold,
  // against the standard library's find, in the first 64 KiB of the digits (the
  // end-to-end cases search all of them).
  const std::string_view digits = ReadBuiltinFile("pi.txt").bytes.substr(0, std::size_t{1} << 16);
  for (const std::size_t at : {std::size_t{0}, std::size_t{761}, std::size_t{40'000}}) {
    for (std::size_t m = 1; m <= 40; ++m) {
      std::string date(digits.substr(at, m));
      std::string near = date;
      near[m / 2] = near[m / 2] == '9' ? '0' : static_cast<char>(near[m / 2] + 1);
      for (const std::string& query : {date, near, date + "-", "\xE3\x80\x80" + date}) {
        const std::size_t index = digits.find(query);
        ASSERT_EQ(ContainsSubstring(digits, query),
                  index == std::string_view::npos ? -1 : static_cast<std::int64_t>(index))
            << query;
      }
    }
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
  if (!kEmulated) searchers.push_back({"two-way", TwoWaySearch});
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
    // Past two blocks, only the lengths around each 32-byte boundary.
    if (kEmulated && n > 140 && n % 32 > 1 && n % 32 < 31) continue;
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
          if (kEmulated && j > i + 2 && j != m - 1) continue;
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

namespace {

// The least start c >= from with c + m <= n at which `text` agrees with the
// needle on its probes, or n: what next_candidate promises, start by start.
std::size_t NaiveNextCandidate(std::string_view text, std::string_view needle, const Probes& probes,
                               std::size_t from) {
  for (std::size_t c = from; c + needle.size() <= text.size(); ++c) {
    if (ProbesAgree(text.data() + c, needle, probes)) return c;
  }
  return text.size();
}

}  // namespace

TEST(SearchKernels, EachFilterGivesExactlyTheStartsThatAgreeOnTheProbes) {
  // Texts of 1-200 bytes over two or three letters, so that many starts
  // agree, at every alignment to a 64-byte block; needles cut from the text,
  // with one letter changed, or of another letter. Each kernel's candidates
  // from 0 on must be the naive ones, none skipped and none extra; and from
  // every start of the shorter texts, the next one.
  alignas(64) static char buffer[64 + 200];
  std::mt19937 rng(19700101);
  std::size_t count = 0;
  for (const SearchKernel& kernel : SupportedSearchKernels()) {
    for (std::size_t n = 1; n <= 200; n += n < 80 ? 1 : 13) {
      for (const std::string_view alphabet : {"ab", "abc"}) {
        char* start = buffer + (count++ % 64);
        for (std::size_t i = 0; i < n; ++i) start[i] = alphabet[rng() % alphabet.size()];
        const std::string_view text(start, n);
        for (const std::size_t m : {std::size_t{1}, std::size_t{2}, std::size_t{3}, std::size_t{5},
                                    std::size_t{8}, std::size_t{17}, std::size_t{33}, n}) {
          if (m > n) continue;
          std::string needle(text.substr(rng() % (n - m + 1), m));
          if (rng() % 2 == 0) needle[rng() % m] = alphabet[rng() % alphabet.size()];
          if (rng() % 8 == 0) needle[rng() % m] = 'z';
          const Probes probes = ProbesFor(needle);
          std::size_t from = 0;
          for (;;) {
            const std::size_t expected = NaiveNextCandidate(text, needle, probes, from);
            ASSERT_EQ(kernel.next_candidate(text, needle, probes, from), expected)
                << kernel.name << ": \"" << text << "\" / \"" << needle << "\" from " << from;
            if (expected == n) break;
            from = expected + 1;
          }
          for (from = 0; n <= 80 && from <= n - m + 1; ++from) {
            ASSERT_EQ(kernel.next_candidate(text, needle, probes, from),
                      NaiveNextCandidate(text, needle, probes, from))
                << kernel.name << ": \"" << text << "\" / \"" << needle << "\" from " << from;
          }
          if (kernel.find_short != nullptr && m <= kShortNeedleMax) {
            ASSERT_EQ(kernel.find_short(text, needle), NaiveSearch(text, needle))
                << kernel.name << ": \"" << text << "\" / \"" << needle << '"';
          }
        }
      }
    }
  }
}

TEST(SearchProbes, AreFourDistinctOffsetsAroundTheLastDifferingPairWithTheLastByte) {
  // Four distinct probes leave about one start in 10,000 of the digits; a
  // repeated one, ten times as many, and the search as much slower.
  std::mt19937 rng(4);
  for (std::size_t m = 1; m <= 300; ++m) {
    for (const std::string_view alphabet : {"0123456789", "ab", "a"}) {
      std::string needle(m, ' ');
      for (char& c : needle) c = alphabet[rng() % alphabet.size()];
      const Probes probes = ProbesFor(needle);
      std::vector<std::size_t> at(std::begin(probes.at), std::end(probes.at));
      std::sort(at.begin(), at.end());
      const bool distinct = std::adjacent_find(at.begin(), at.end()) == at.end();
      EXPECT_EQ(distinct, m >= 4) << needle;
      EXPECT_NE(std::find(at.begin(), at.end(), m - 1), at.end()) << needle;
      EXPECT_LT(at.back(), m) << needle;
      for (int k = 0; k < kProbeCount; ++k) {
        for (const char byte : probes.bytes[k]) ASSERT_EQ(byte, needle[probes.at[k]]) << needle;
      }
      // The pair: two probes two apart whose bytes differ, where the needle
      // has such a pair at all, and the last such pair.
      std::size_t last_pair = m;
      for (std::size_t k = 0; k + 2 < m; ++k) {
        if (needle[k] != needle[k + 2]) last_pair = k;
      }
      if (last_pair != m) {
        EXPECT_EQ(probes.at[0], last_pair) << needle;
        EXPECT_EQ(probes.at[1], last_pair + 2) << needle;
      }
    }
  }
}

namespace {

// What the search asked of a kernel, counted by CountingKernel around it.
struct Work {
  std::size_t calls = 0;       // next_candidate calls
  std::size_t scanned = 0;     // starts they passed over, their answers included
  std::size_t candidates = 0;  // starts they gave
  // The least each candidate's confirmation can cost: its bytes up to its
  // first difference from the needle, at most kNearWidth, the width of the
  // search's first check of a long needle's candidate.
  std::size_t confirmed = 0;
};

constexpr std::size_t kNearWidth = 16;

const SearchKernel* counted_kernel = nullptr;
Work work;

std::size_t CountingNextCandidate(std::string_view text, std::string_view needle,
                                  const Probes& probes, std::size_t from) {
  const std::size_t c = counted_kernel->next_candidate(text, needle, probes, from);
  ++work.calls;
  const std::size_t end = c == text.size() ? text.size() - needle.size() + 1 : c + 1;
  work.scanned += end - from;
  if (c != text.size()) {
    ++work.candidates;
    std::size_t same = 0;
    while (same < needle.size() && text[c + same] == needle[same]) ++same;
    work.confirmed += std::min(same + 1, kNearWidth);
  }
  return c;
}

// `kernel`'s filter with the work counted, and without a find_short, so that
// the search takes its filter and confirmation path for every needle.
Work Search(const SearchKernel& kernel, std::string_view text, std::string_view needle) {
  counted_kernel = &kernel;
  work = {};
  const SearchKernel counting{kernel.name, nullptr, CountingNextCandidate};
  EXPECT_EQ(SearchWithKernel(counting, text, needle), NaiveSearch(text, needle))
      << kernel.name << ", m " << needle.size();
  return work;
}

}  // namespace

TEST(SearchWork, ConfirmationStaysWithinTwiceTheTextAndNeedleOnAdversarialText) {
  // Text of a short period and a needle of its own bytes with one changed:
  // every period's start agrees with much of the needle. The search confirms
  // candidates for at most 2(n + m) compares, the one that crosses that
  // bound included, then hands the rest to Two-Way; a search that kept on
  // confirming would cost m/2 compares at every period here.
  std::mt19937 rng(20000619);
  for (const SearchKernel& kernel : SupportedSearchKernels()) {
    for (const std::size_t p : {std::size_t{3}, std::size_t{5}, std::size_t{8}}) {
      std::string unit(p, ' ');
      for (char& c : unit) c = static_cast<char>('0' + rng() % 10);
      std::string text;
      while (text.size() < 20'000) text += unit;
      for (const std::size_t m :
           {std::size_t{20}, std::size_t{40}, std::size_t{100}, std::size_t{1000}}) {
        for (const std::size_t flip : {std::size_t{0}, m / 2, m - 8}) {
          std::string needle = text.substr(0, m);
          needle[flip] = needle[flip] == '0' ? 'x' : '0';
          const Work counted = Search(kernel, text, needle);
          const std::size_t n = text.size();
          EXPECT_LE(counted.confirmed, 2 * (n + m) + m + 1)
              << kernel.name << ": p " << p << ", m " << m << ", flip " << flip;
          // One pass over the text: each call starts after the last candidate.
          EXPECT_EQ(counted.calls, counted.candidates + (counted.scanned == n - m + 1 ? 1 : 0))
              << kernel.name;
          EXPECT_LE(counted.scanned, n - m + 1) << kernel.name;
        }
      }
    }
  }
}

TEST(SearchWork, TheDigitsLeaveAboutOneCandidatePerTenThousandStarts) {
  // Absent needles of 8 to 1000 digits over the first 256 KiB of the digits:
  // four distinct probes let about one start in 10,000 through. One in 1,000
  // fails, as three probes or a filter that passed every tenth start would.
  // The candidates cost the confirmation a byte or two each, far inside its
  // budget, so the filter runs to the end of the text: giving up on it for
  // Two-Way there would make the digits' search several times slower.
  // The needles are digits from far beyond them with the first changed,
  // so that they agree with the text on the probes as often as any digits.
  const std::string_view all = ReadBuiltinFile("pi.txt").bytes;
  const std::string_view digits = all.substr(0, std::size_t{1} << 18);
  for (const SearchKernel& kernel : SupportedSearchKernels()) {
    for (const std::size_t m :
         {std::size_t{8}, std::size_t{12}, std::size_t{16}, std::size_t{40}, std::size_t{1000}}) {
      std::string needle(all.substr(50'000'000, m));
      needle[0] = needle[0] == '9' ? '0' : static_cast<char>(needle[0] + 1);
      ASSERT_EQ(NaiveSearch(digits, needle), -1) << m;
      const Work counted = Search(kernel, digits, needle);
      // Some, or the test would not look at the confirmation at all.
      EXPECT_GE(counted.candidates, 2u) << kernel.name << ", m " << m;
      EXPECT_LE(counted.candidates, digits.size() / 1000) << kernel.name << ", m " << m;
      EXPECT_EQ(counted.scanned, digits.size() - m + 1) << kernel.name << ", m " << m;
    }
  }
}

namespace {

// The kernels this CPU runs, narrowest first, as the CPU itself reports them.
std::vector<std::string_view> KernelsThisCpuRuns() {
  std::vector<std::string_view> names = {"portable"};
#if defined(__x86_64__) || defined(__i386__)
  if (__builtin_cpu_supports("sse2")) names.push_back("sse2");
  if (__builtin_cpu_supports("avx2") && __builtin_cpu_supports("popcnt")) names.push_back("avx2");
#elif defined(__aarch64__)
  names.push_back("neon");  // Advanced SIMD is part of every AArch64 CPU
#elif defined(__arm__) && defined(__linux__)
  if ((getauxval(AT_HWCAP) & HWCAP_ARM_NEON) != 0) names.push_back("neon");
#endif
  return names;
}

}  // namespace

TEST(SearchKernels, ListEveryKernelTheCpuRunsAndTheBestIsTheWidest) {
  // The tests, the fuzzer and the benchmark try the kernels this list names,
  // and the program takes the best: a kernel missing from the list would go
  // untested, and a best that is not the widest answers right, only slower.
  const std::vector<SearchKernel> kernels = SupportedSearchKernels();
  std::vector<std::string_view> names;
  names.reserve(kernels.size());
  for (const SearchKernel& kernel : kernels) names.push_back(kernel.name);
  const std::vector<std::string_view> expected = KernelsThisCpuRuns();
  EXPECT_EQ(names, expected);
  EXPECT_EQ(BestSearchKernel().name, expected.back());
}
