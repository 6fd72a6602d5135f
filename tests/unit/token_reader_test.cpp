#include "token_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "serve_input.h"
#include "white_space.h"

namespace {

std::string Utf8(char32_t c) {
  std::string s;
  if (c < 0x80) {
    s += static_cast<char>(c);
  } else if (c < 0x800) {
    s += static_cast<char>(0xC0 | c >> 6);
    s += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    s += static_cast<char>(0xE0 | c >> 12);
    s += static_cast<char>(0x80 | (c >> 6 & 0x3F));
    s += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    s += static_cast<char>(0xF0 | c >> 18);
    s += static_cast<char>(0x80 | (c >> 12 & 0x3F));
    s += static_cast<char>(0x80 | (c >> 6 & 0x3F));
    s += static_cast<char>(0x80 | (c & 0x3F));
  }
  return s;
}

// The token's pieces put together.
std::string Token(const ByteReader& read) {
  std::string token;
  ReadToken(read, [&token](std::string_view piece) {
    EXPECT_FALSE(piece.empty());
    token += piece;
    return true;
  });
  return token;
}

// Reads the token whole and in every small chunk size, which must all agree.
std::string Read(std::string_view input) {
  std::string whole = Token(Serve(input, SIZE_MAX));
  for (std::size_t chunk = 1; chunk <= 4; ++chunk) {
    EXPECT_EQ(Token(Serve(input, chunk)), whole) << "chunk " << chunk;
  }
  return whole;
}

struct TokenCase {
  std::string_view input;
  std::string_view token;
};

}  // namespace

TEST(ReadToken, EveryCodePointIsWhiteSpaceExactlyWhenPromised) {
  for (char32_t c = 1; c <= 0x10FFFF; ++c) {
    if (c >= 0xD800 && c <= 0xDFFF) continue;
    const std::string middle = "20" + Utf8(c) + "00";
    const std::string token = Token(Serve(middle, SIZE_MAX));
    ASSERT_EQ(token, IsWhiteSpace(c) ? "20" : middle) << std::hex << "U+" << std::uint32_t{c};
    const std::string leading = Utf8(c) + "2000";
    ASSERT_EQ(Token(Serve(leading, SIZE_MAX)), IsWhiteSpace(c) ? "2000" : leading)
        << std::hex << "U+" << std::uint32_t{c};
  }
}

TEST(ReadToken, TakesTheFirstTokenOnly) {
  const TokenCase cases[] = {
      {"20000619\n", "20000619"},
      {"20000619\r\n", "20000619"},
      {"\n\n   999999 more words\n", "999999"},
      {"2000 06 19", "2000"},
      {"2000\xE3\x80\x80"
       "0619",
       "2000"},  // U+3000, the ideographic space
      {"\xE3\x80\x80\xE2\x80\x8A\xC2\xA0"
       "1415\t",
       "1415"},
      {"2000-06-19\n", "2000-06-19"},  // punctuation belongs to the token
      {"2000/06/19", "2000/06/19"},
      {"\xEF\xBC\x92\xEF\xBC\x90", "\xEF\xBC\x92\xEF\xBC\x90"},  // full-width digits are kept
      {"2000\xE2\x80\x8B"
       "0619",
       "2000\xE2\x80\x8B"
       "0619"},                                  // U+200B is not white space
      {"2000\xEF\xBB\xBF", "2000\xEF\xBB\xBF"},  // nor is U+FEFF
      {"2000\xE1\xA0\x8E"
       "0619",
       "2000\xE1\xA0\x8E"
       "0619"},  // nor U+180E
  };
  for (const TokenCase& c : cases) EXPECT_EQ(Read(c.input), c.token) << c.input;
}

TEST(ReadToken, EndOfInputBeforeATokenGivesTheEmptyQuery) {
  for (const std::string_view input :
       {"", " ", "\n\n", "\r\n\t\v\f", "\xE3\x80\x80", " \xC2\x85"}) {
    EXPECT_EQ(Read(input), "") << input;
  }
}

TEST(ReadToken, KeepsBytesThatStartNoWhiteSpaceAsRead) {
  using namespace std::string_view_literals;
  const TokenCase cases[] = {
      {"20\0"
       "00 x"sv,
       "20\0"
       "00"sv},  // NUL
      {"\xFF\xFE"
       "1415"sv,
       "\xFF\xFE"
       "1415"sv},                            // bytes that are never UTF-8
      {"\x80\xBF"sv, "\x80\xBF"sv},          // stray continuation bytes
      {"1415\xE3\x80"sv, "1415\xE3\x80"sv},  // U+3000 cut off by the end of input
      {"1415\xE3"sv, "1415\xE3"sv},
      {"1415\xC2"sv, "1415\xC2"sv},
      {"1415\xE3\x80 9"sv, "1415\xE3\x80"sv},  // cut off by a space
      {"\xE2\xE3\x80\x80"
       "9"sv,
       "\xE2"sv},                      // a broken lead byte before U+3000
      {"\xC0\xA0 9"sv, "\xC0\xA0"sv},  // an overlong U+0020 is not a space
      {"\xC2\xC2\xA0"
       "9"sv,
       "\xC2"sv},
  };
  for (const TokenCase& c : cases) EXPECT_EQ(Read(c.input), c.token) << c.input;
}

TEST(ReadToken, ReadsNothingAfterTheLineThatEndsTheToken) {
  // A terminal delivers one line per read; one more read would wait for the user.
  // The last line's token ends in a byte that could begin white space, and the
  // line feed after it settles that it does not.
  const TokenCase cases[] = {
      {"  20000619\n", "20000619"},
      {"12\xE2\n", "12\xE2"},
      {"12\xE2\x80\n", "12\xE2\x80"},
      {"12\xC2\n", "12\xC2"},
      {"\xE3\x80\n", "\xE3\x80"},
      {"12\xE3\x80\x80", "12"},  // U+3000 ends the line without a line feed
  };
  for (const TokenCase& c : cases) {
    const std::vector<std::string_view> lines = {"\n", c.input};
    std::size_t reads = 0;
    const ByteReader terminal = [&](std::span<char> buffer) {
      if (reads == lines.size()) ADD_FAILURE() << "read after the token of " << c.input;
      if (reads >= lines.size()) return InputRead{0, true};
      const std::string_view line = lines[reads++];
      std::copy(line.begin(), line.end(), buffer.data());
      return InputRead{line.size(), false};
    };
    EXPECT_EQ(Token(terminal), c.token) << c.input;
    EXPECT_EQ(reads, 2u) << c.input;
  }
}

TEST(ReadToken, EndsWhereAReadSaysTheInputEnds) {
  // A console read can carry the last bytes and the end together; nothing is
  // read after it, and the token ends there.
  const TokenCase cases[] = {
      {"1415", "1415"}, {"  ", ""}, {"", ""}, {"1415ã", "1415ã"}, {"2000 06", "2000"}};
  for (const TokenCase& c : cases) {
    std::size_t reads = 0;
    const ByteReader last = [&](std::span<char> buffer) {
      if (reads++ > 0) {
        ADD_FAILURE() << "read after the end, for " << c.input;
        return InputRead{0, true};
      }
      std::copy(c.input.begin(), c.input.end(), buffer.data());
      return InputRead{c.input.size(), true};
    };
    EXPECT_EQ(Token(last), c.token) << c.input;
  }
}

TEST(ReadToken, ReadsNothingOnceTheSinkHasEnough) {
  std::size_t served = 0;
  const ByteReader endless = [&](std::span<char> buffer) {
    std::fill(buffer.begin(), buffer.end(), '3');
    served += buffer.size();
    return InputRead{buffer.size(), false};
  };
  std::size_t taken = 0;
  ReadToken(endless, [&taken](std::string_view piece) {
    taken += piece.size();
    return taken < 1'000'000;
  });
  EXPECT_GE(taken, 1'000'000u);
  EXPECT_LE(served, taken + kReadBufferSize);
}
