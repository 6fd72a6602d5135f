#include "search.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "builtin_files.h"

namespace {

std::int64_t NaiveSearch(std::string_view s, std::string_view date) {
  for (std::size_t i = 0; i + date.size() <= s.size(); ++i) {
    if (s.compare(i, date.size(), date) == 0) return static_cast<std::int64_t>(i);
  }
  return -1;
}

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
