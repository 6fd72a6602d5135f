#include "console_units.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "line.h"
#include "naive_utf8.h"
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

namespace {

// Equal, or how the two differ: where they first do, not the thousands of units
// around it.
template <typename Text>
testing::AssertionResult SameText(const Text& got, const Text& expected) {
  if (got == expected) return testing::AssertionSuccess();
  const auto [g, e] = std::mismatch(got.begin(), got.end(), expected.begin(), expected.end());
  const auto code = [](auto unit) {
    return static_cast<std::uint32_t>(static_cast<std::make_unsigned_t<decltype(unit)>>(unit));
  };
  testing::AssertionResult failure = testing::AssertionFailure();
  failure << got.size() << " units for " << expected.size() << ", the first difference at "
          << (g - got.begin()) << ": ";
  if (g == got.end()) {
    failure << "the end";
  } else {
    failure << std::hex << "0x" << code(*g);
  }
  failure << " for ";
  if (e == expected.end()) {
    failure << "the end";
  } else {
    failure << std::hex << "0x" << code(*e);
  }
  return failure;
}

testing::AssertionResult SamePieces(const std::vector<std::u16string>& got,
                                    const std::vector<std::u16string>& expected) {
  if (got.size() != expected.size()) {
    testing::AssertionResult failure = testing::AssertionFailure();
    failure << got.size() << " pieces for " << expected.size() << ", of units:";
    for (const std::u16string& piece : got) failure << " " << piece.size();
    failure << " for";
    for (const std::u16string& piece : expected) failure << " " << piece.size();
    return failure;
  }
  for (std::size_t i = 0; i < got.size(); ++i) {
    const testing::AssertionResult same = SameText(got[i], expected[i]);
    if (!same) return testing::AssertionFailure() << "piece " << i << ": " << same.message();
  }
  return testing::AssertionSuccess();
}

// What the console layer promises its callers, stated here on its own: pieces
// of at most 8,192 bytes and reads of at most 8,192 units.
constexpr std::size_t kPieceBytes = 8192;
constexpr std::size_t kReadUnits = 8192;

// A console that takes what it is given, or at most `most` units a call, and
// keeps every call; a failure from call number `fail_at` (counted from 0) on.
struct WrittenConsole {
  std::size_t most = SIZE_MAX;
  std::size_t fail_at = SIZE_MAX;
  std::vector<std::u16string> calls;

  ConsoleUnitWriter Writer() {
    return [this](std::u16string_view units) -> std::size_t {
      EXPECT_FALSE(units.empty());
      calls.emplace_back(units);
      // A writer that ignores a failure would call again forever.
      if (calls.size() > fail_at) return calls.size() > fail_at + 100 ? units.size() : 0;
      return std::min(units.size(), most);
    };
  }
};

std::u16string Units(std::string_view bytes) {
  std::array<char16_t, kConsolePieceBytes> units{};
  std::u16string all;
  while (!bytes.empty()) {
    const ConsolePiece piece = Utf8ToConsoleUnits(bytes, units);
    EXPECT_GT(piece.bytes, 0u);
    if (piece.bytes == 0) break;
    all.append(units.data(), piece.units);
    bytes.remove_prefix(piece.bytes);
  }
  return all;
}

}  // namespace

TEST(Utf8ToConsoleUnits, ReplacesEachMaximalSubpart) {
  // The standard's own examples and one of each kind of invalid form; the
  // oracle is held to them too.
  struct Case {
    std::string_view bytes;
    std::u16string_view units;
  };
  const Case cases[] = {
      {"\x61\xF1\x80\x80\xE1\x80\xC2\x62\x80\x63\x80\xBF\x64",
       u"a\uFFFD\uFFFD\uFFFDb\uFFFDc\uFFFD\uFFFDd"},
      {"\xC0\xAF\xE0\x80\xBF\xF0\x81\x82\x41",
       u"\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD\uFFFDA"},
      {"\xED\xA0\x80\xED\xBF\xBF\xED\xAF\x41",
       u"\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD\uFFFDA"},  // surrogates
      {"\xF4\x91\x92\x93\xFF\x41\x80\xBF\x42",
       u"\uFFFD\uFFFD\uFFFD\uFFFD\uFFFDA\uFFFD\uFFFDB"},  // past U+10FFFF, FF, lone continuations
      {"\xE1\x80\xE2\xF0\x91\x92\xF1\xBF\x41", u"\uFFFD\uFFFD\uFFFD\uFFFDA"},  // cut short
      {"\xC1\xBF\xF5\x80\x80\x80\xC2", u"\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD"},
      {"\xE3\x80\x80\x80", u"\u3000\uFFFD"},
      {"\x7F\xC2\x80\xDF\xBF\xE0\xA0\x80\xED\x9F\xBF\xEE\x80\x80\xEF\xBF\xBF",
       u"\x7F\u0080\u07FF\u0800\uD7FF\uE000\uFFFF"},
      {"\xF0\x90\x80\x80\xF4\x8F\xBF\xBF\xF0\x9F\x8E\x82", u"\U00010000\U0010FFFF\U0001F382"},
      {"", u""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Units(c.bytes), c.units) << testing::PrintToString(std::string(c.bytes));
    EXPECT_EQ(NaiveUtf16(NaiveDecodeUtf8(c.bytes)), c.units)
        << testing::PrintToString(std::string(c.bytes));
  }
}

TEST(WriteConsoleUnits, NoCharacterIsCutBetweenPieces) {
  // Each form placed so that it straddles the piece's edge at every byte offset,
  // also just before and just after it, and followed by the end of the output, a
  // plain byte, a continuation byte (which may complete a form cut short) or a
  // character of 3 bytes.
  const std::string_view forms[] = {
      "A",
      "\xC2\x80",
      "\xDF\xBF",
      "\xE0\xA0\x80",
      "\xE3\x80\x80",
      "\xED\x9F\xBF",
      "\xEF\xBF\xBF",
      "\xF0\x90\x80\x80",
      "\xF0\x9F\x8E\x82",
      "\xF4\x8F\xBF\xBF",
      "\xF0\x9F\x8E\x82\xE5\xAD\x98",
      "\x80",                  // lone continuation bytes
      "\xBF\xBF",              //
      "\x80\x80\x80\x80\x80",  //
      "\xE3\x80\x80\x80",      // one too many
      "\xC2",                  // cut short
      "\xE3\x80",              //
      "\xF0\x9F",              //
      "\xF0\x9F\x8E",          //
      "\xC0\xAF",              // overlong
      "\xC1\xBF",              //
      "\xE0\x80\xAF",          //
      "\xE0\x9F\xBF",          //
      "\xF0\x80\x80\xAF",      //
      "\xF0\x8F\xBF\xBF",      //
      "\xED\xA0\x80",          // surrogates
      "\xED\xBF\xBF",          //
      "\xED\xA0\xBD\xED\xB8\x80",
      "\xF4\x90\x80\x80",  // past U+10FFFF
      "\xF5\x80\x80\x80",  //
      "\xFE",              //
      "\xFF",
  };
  const std::string_view tails[] = {"", "b", "\x80", "\xE4\xB8\x80"};
  for (const std::string_view form : forms) {
    for (std::size_t before = kPieceBytes - form.size() - 1; before <= kPieceBytes + 1; ++before) {
      for (const std::string_view tail : tails) {
        const std::string bytes = std::string(before, '7') + std::string(form) + std::string(tail);
        WrittenConsole console;
        WriteConsoleUnits(console.Writer(), bytes);
        ASSERT_TRUE(SamePieces(console.calls, NaivePieces(bytes, kPieceBytes)))
            << testing::PrintToString(std::string(form)) << " after " << before << " bytes, then "
            << testing::PrintToString(std::string(tail));
      }
    }
  }
}

TEST(WriteConsoleUnits, AWholeLineIsOneCall) {
  // Lines of kWholeLineMax bytes of characters of every length, the longest
  // ending at the line's last byte, and a text of exactly kPieceBytes.
  const std::string_view characters[] = {"7", "\xC2\xA0", "\xE5\xAD\x98", "\xF0\x9F\x8E\x82"};
  for (const std::string_view character : characters) {
    std::string line(kWholeLineMax % character.size(), 'x');
    while (line.size() < kWholeLineMax) line += character;
    ASSERT_EQ(line.size(), kWholeLineMax);
    WrittenConsole console;
    WriteConsoleUnits(console.Writer(), line);
    ASSERT_EQ(console.calls.size(), 1u) << character;
    EXPECT_TRUE(SameText(console.calls[0], NaiveUtf16(NaiveDecodeUtf8(line)))) << character;
  }
  WrittenConsole console;
  WriteConsoleUnits(console.Writer(), std::string(kPieceBytes - 4, '1') + "\xF0\x9F\x8E\x82");
  EXPECT_EQ(console.calls.size(), 1u);
  console.calls.clear();
  WriteConsoleUnits(console.Writer(), "");
  EXPECT_TRUE(console.calls.empty());
}

TEST(WriteConsoleUnits, WritesAgainFromWhereTheConsoleStopped) {
  // Three pieces of characters of every length, some pairs split by a partial
  // write, through consoles that take at most 1, 2, 3 ... units a call.
  const std::string_view characters[] = {"5", "\xD7\x90", "\xE5\xAD\x98", "\xF0\x9F\x8E\x82"};
  std::string bytes;
  for (std::size_t i = 0; bytes.size() < 3 * kPieceBytes; ++i) bytes += characters[i * 7 % 11 % 4];
  const std::u16string whole = NaiveUtf16(NaiveDecodeUtf8(bytes));
  for (const std::size_t most : std::array<std::size_t, 6>{1, 2, 3, 1000, 4095, 8191}) {
    WrittenConsole console;
    console.most = most;
    WriteConsoleUnits(console.Writer(), bytes);
    std::u16string written;
    std::u16string_view left = whole;
    for (const std::u16string& call : console.calls) {
      // Each call is offered the rest of its piece, no more.
      ASSERT_LE(call.size(), kPieceBytes);
      ASSERT_TRUE(SameText(std::u16string(left.substr(0, call.size())), call)) << most;
      const std::size_t took = std::min(call.size(), most);
      written.append(call, 0, took);
      left.remove_prefix(took);
    }
    EXPECT_TRUE(SameText(written, whole)) << most;
  }
}

TEST(WriteConsoleUnits, AFailedWriteEndsTheOutput) {
  const std::string bytes(3 * kPieceBytes, '3');
  for (const std::size_t fail_at : std::array<std::size_t, 3>{0, 1, 2}) {
    WrittenConsole console;
    console.fail_at = fail_at;
    WriteConsoleUnits(console.Writer(), bytes);
    EXPECT_EQ(console.calls.size(), fail_at + 1);
  }
  // Also where the console had taken part of the piece.
  WrittenConsole console;
  console.most = 100;
  console.fail_at = 3;
  WriteConsoleUnits(console.Writer(), bytes);
  EXPECT_EQ(console.calls.size(), 4u);
}

namespace {

// A console with `typed` waiting, that hands out what a read asks for and keeps
// how many units each read asked for. Nothing more ever comes: a read once all
// is taken is a read that would wait, which no test expects.
struct TypedConsole {
  std::u16string typed;
  std::size_t at = 0;
  std::vector<std::size_t> asked;

  ConsoleUnitReader Reader() {
    return [this](std::span<char16_t> units) -> std::size_t {
      asked.push_back(units.size());
      EXPECT_LT(at, typed.size()) << "a read that would wait";
      const std::size_t n = std::min(units.size(), typed.size() - at);
      std::copy_n(typed.begin() + static_cast<std::ptrdiff_t>(at), n, units.begin());
      at += n;
      return n;
    };
  }
};

// The read room as its reason gives it: the most units r for which the read and
// a follow-up unit fit both the units a read may take and the buffer at 3 bytes
// each; 0 where not even a pair fits.
std::size_t OracleRoom(std::size_t size) {
  std::size_t room = 0;
  for (std::size_t r = 1; r + 1 <= kReadUnits && 3 * (r + 1) <= size; ++r) room = r;
  return room;
}

}  // namespace

TEST(ReadConsoleUnits, ReadsAsMuchAsTheBufferTakesAndAPairWhole) {
  // For every buffer size up to past where the room stops growing: a line whose
  // units are all 3 bytes of UTF-8, with a pair whose high half is the read's
  // last unit, so that its bytes are the most a read can give.
  const std::string han = "\xE4\xB8\x80";  // U+4E00
  const std::string pair = "\xF0\x9F\x8E\x82";
  constexpr char kGuard = 0x55;
  std::vector<std::size_t> sizes;
  for (std::size_t size = 0; size < 100; ++size) sizes.push_back(size);
  for (std::size_t size = 3000; size < 3010; ++size) sizes.push_back(size);
  for (std::size_t size = 3 * kReadUnits - 12; size < 3 * kReadUnits + 12; ++size) {
    sizes.push_back(size);
  }
  sizes.push_back(kReadBufferSize);
  for (const std::size_t size : sizes) {
    const std::size_t room = OracleRoom(size);
    ASSERT_EQ(ConsoleReadRoom(size), room) << size;
    TypedConsole console;
    console.typed = std::u16string(room > 0 ? room - 1 : 0, u'\u4E00') + u"\U0001F382\u4E00\r\n";
    std::vector<char> buffer(size + 8, kGuard);
    const InputRead read = ReadConsoleUnits(console.Reader(), std::span(buffer).first(size));
    ASSERT_TRUE(std::all_of(buffer.begin() + static_cast<std::ptrdiff_t>(size), buffer.end(),
                            [](char c) { return c == kGuard; }))
        << "a read into " << size << " bytes wrote past them";
    if (room == 0) {
      EXPECT_TRUE(console.asked.empty()) << size;
      EXPECT_EQ(read.size, 0u);
      EXPECT_TRUE(read.ended);
      continue;
    }
    ASSERT_EQ(console.asked, (std::vector<std::size_t>{room, 1})) << size;
    std::string expected;
    for (std::size_t i = 0; i + 1 < room; ++i) expected += han;
    expected += pair;
    ASSERT_TRUE(SameText(std::string(buffer.data(), read.size), expected)) << size;
    EXPECT_FALSE(read.ended);
  }
}

TEST(ReadConsoleUnits, AsksForALowHalfOnlyAfterAHighHalf) {
  struct Case {
    std::u16string typed;
    std::vector<std::size_t> asked;
    std::string bytes;
    bool ended;
  };
  const std::size_t room = kReadUnits - 1;
  const std::u16string full(room - 1, u'1');
  const std::string ones(room - 1, '1');
  const Case cases[] = {
      // A line shorter than the room is one read, whatever it ends with.
      {u"1415\r\n", {room}, "1415\r\n", false},
      {u"\U0001F382", {room}, "\xF0\x9F\x8E\x82", false},
      // Filling the room: no follow-up after a plain unit, a low half or a pair.
      {full + u"2" + u"3", {room}, ones + "2", false},
      {full + std::u16string{char16_t{0xDE00}} + u"3", {room}, ones + "\xEF\xBF\xBD", false},
      {std::u16string(room - 2, u'1') + u"\U0001F382" + u"3",
       {room},
       std::string(room - 2, '1') + "\xF0\x9F\x8E\x82",
       false},
      // After a high half one unit more: the low half, or whatever comes, or Ctrl+Z.
      {full + u"\U0001F382" + u"3", {room, 1}, ones + "\xF0\x9F\x8E\x82", false},
      {full + std::u16string{char16_t{0xD83C}} + u"3",
       {room, 1},
       ones + "\xEF\xBF\xBD"
              "3",
       false},
      {full + std::u16string{char16_t{0xD83C}} + u"\x1A", {room, 1}, ones + "\xEF\xBF\xBD", true},
      {full + u"\x1A\U0001F382", {room}, ones, true},
  };
  for (const Case& c : cases) {
    TypedConsole console;
    console.typed = c.typed;
    std::vector<char> buffer(kReadBufferSize);
    const InputRead read = ReadConsoleUnits(console.Reader(), buffer);
    EXPECT_EQ(console.asked, c.asked) << c.typed.size();
    EXPECT_TRUE(SameText(std::string(buffer.data(), read.size), c.bytes)) << c.typed.size();
    EXPECT_EQ(read.ended, c.ended) << c.typed.size();
  }
  // A high half whose follow-up read fails stays U+FFFD; a read of nothing is the end.
  std::size_t reads = 0;
  std::vector<char> buffer(kReadBufferSize);
  const ConsoleUnitReader high_then_nothing = [&reads](std::span<char16_t> units) -> std::size_t {
    if (reads++ > 0) return 0;
    units[0] = 0xD83C;
    return 1;
  };
  InputRead read = ReadConsoleUnits(high_then_nothing, buffer);
  EXPECT_EQ(reads, 2u);
  EXPECT_EQ(std::string(buffer.data(), read.size), "\xEF\xBF\xBD");
  read = ReadConsoleUnits(high_then_nothing, buffer);
  EXPECT_EQ(read.size, 0u);
  EXPECT_TRUE(read.ended);
}

TEST(ReadConsoleUnits, TheTokenReaderGetsTheLineWhole) {
  // A pasted line of 30,000 units through the token reader's own buffer, with
  // pairs around every place where a read of the room could end: the token is
  // the line's UTF-8, every character whole.
  std::u16string line;
  std::string expected;
  for (std::size_t i = 0; line.size() < 30000; ++i) {
    const bool pair = i % 4093 < 3 || i % 8191 < 5;
    line += pair ? u"\U0001F382" : u"9";
    expected += pair ? "\xF0\x9F\x8E\x82" : "9";
  }
  TypedConsole console;
  console.typed = line + u"\r\n";
  const ConsoleUnitReader units = console.Reader();
  std::string token;
  ReadToken([&units](std::span<char> buffer) { return ReadConsoleUnits(units, buffer); },
            [&token](std::string_view piece) {
              token += piece;
              return true;
            });
  EXPECT_TRUE(SameText(token, expected));
}
