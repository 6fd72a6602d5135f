#include "console_units.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "token_reader.h"

namespace {

// The bytes and the end a console read of `units` gives.
struct Converted {
  std::string bytes;
  bool ended;
};

Converted Convert(std::u16string_view units) {
  std::vector<char> bytes(3 * units.size());
  const InputRead read = ConsoleUnitsToUtf8(units, bytes);
  return {std::string(bytes.data(), read.size), read.ended};
}

struct UnitsCase {
  std::u16string_view units;
  std::string_view bytes;
  bool ended;
};

}  // namespace

TEST(ConsoleUnitsToUtf8, CtrlZEndsTheInputWhereItStands) {
  const UnitsCase cases[] = {
      {u"\x1A\r\n", "", true},
      {u"1415\x1A\r\n", "1415", true},
      {u"14\x1A"
       u"15\r\n",
       "14", true},
      {u"1415\r\n", "1415\r\n", false},
      {u"\r\n", "\r\n", false},
      {u"", "", false},
      {u"1415\u3000\x1A\r\n", "1415\xE3\x80\x80", true},
      {u"\U0001F600\x1A\r\n", "\xF0\x9F\x98\x80", true},  // a surrogate pair
      {u"\x1A\x1A", "", true},
      {u"\x19\x1B", "\x19\x1B", false},  // its neighbours are plain bytes
  };
  for (const UnitsCase& c : cases) {
    const Converted converted = Convert(c.units);
    EXPECT_EQ(converted.bytes, c.bytes) << c.bytes;
    EXPECT_EQ(converted.ended, c.ended) << c.bytes;
  }
}

TEST(ConsoleUnitsToUtf8, WritesUtf8ForEveryUnitAndPair) {
  const UnitsCase cases[] = {
      {u"\x7F\x80", "\x7F\xC2\x80", false},
      {u"\u07FF\u0800", "\xDF\xBF\xE0\xA0\x80", false},
      {u"\uFFFF", "\xEF\xBF\xBF", false},
      {u"\U00010000\U0010FFFF", "\xF0\x90\x80\x80\xF4\x8F\xBF\xBF", false},
      {u"2000\u30000619",
       "2000\xE3\x80\x80"
       "0619",
       false},
  };
  for (const UnitsCase& c : cases) EXPECT_EQ(Convert(c.units).bytes, c.bytes) << c.bytes;
  // A lone surrogate, high or low, at the end or before another unit, is U+FFFD.
  const std::u16string lone[] = {{char16_t{0xD83D}},
                                 {char16_t{0xDE00}, u'1'},
                                 {char16_t{0xD83D}, u'1'},
                                 {char16_t{0xDE00}, char16_t{0xD83D}}};
  const std::string replacement = "\xEF\xBF\xBD";
  EXPECT_EQ(Convert(lone[0]).bytes, replacement);
  EXPECT_EQ(Convert(lone[1]).bytes, replacement + "1");
  EXPECT_EQ(Convert(lone[2]).bytes, replacement + "1");
  EXPECT_EQ(Convert(lone[3]).bytes, replacement + replacement);
}

TEST(ConsoleUnitsToUtf8, TheTokenReaderStopsAtCtrlZ) {
  // Console reads, one line each, as a user types them: the token is what came
  // before Ctrl+Z, and nothing is read after the line that holds it.
  struct ConsoleCase {
    std::vector<std::u16string_view> reads;
    std::string_view token;
    std::size_t reads_used;
  };
  const ConsoleCase cases[] = {
      {{u"\x1A\r\n", u"1415\r\n"}, "", 1},
      {{u"1415\x1A\r\n", u"9\r\n"}, "1415", 1},
      {{u"14\x1A"
        u"15\r\n",
        u"9\r\n"},
       "14",
       1},
      {{u"   \r\n", u"\x1A\r\n", u"9\r\n"}, "", 2},  // a line and then Ctrl+Z on the next
      {{u"1415\u3000\x1A\r\n", u"9\r\n"}, "1415", 1},
      {{u"\U0001F600\x1A\r\n", u"9\r\n"}, "\xF0\x9F\x98\x80", 1},
      {{u"12\u2000", u"\x1A\r\n", u"9\r\n"}, "12", 1},  // white space ends it first
      {{u"12\xE2", u"\x1A\r\n"}, "12\xC3\xA2", 2},
  };
  for (const ConsoleCase& c : cases) {
    std::size_t reads = 0;
    const ByteReader console = [&](std::span<char> buffer) {
      if (reads == c.reads.size()) return InputRead{0, true};
      return ConsoleUnitsToUtf8(c.reads[reads++], buffer);
    };
    std::string token;
    ReadToken(console, [&token](std::string_view piece) {
      token += piece;
      return true;
    });
    EXPECT_EQ(token, c.token) << c.token;
    EXPECT_EQ(reads, c.reads_used) << c.token;
  }
}
