#include "token_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "reference_token.h"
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

// `read` with the reader's side of the contract checked: the first read is
// offered the whole buffer (one read per kReadBufferSize bytes of a long
// token), and every read some room inside it. The bytes past those read are
// scribbled on, as a read system call may, with a continuation byte that a
// reader looking at them would take for part of a character: the first 64
// and the last, where, under AddressSanitizer, room offered past the
// buffer's end fails.
ByteReader Checked(ByteReader read) {
  return [read = std::move(read),
          first = static_cast<const char*>(nullptr)](std::span<char> buffer) mutable {
    if (first == nullptr) {
      first = buffer.data();
      EXPECT_EQ(buffer.size(), kReadBufferSize);
    }
    EXPECT_FALSE(buffer.empty());
    EXPECT_TRUE(buffer.data() >= first && buffer.data() + buffer.size() <= first + kReadBufferSize)
        << "room offered at " << buffer.data() - first << ", " << buffer.size() << " bytes";
    const InputRead got = read(buffer);
    const std::span<char> rest = buffer.subspan(got.size);
    std::fill_n(rest.begin(), std::min<std::size_t>(rest.size(), 64), '\x80');
    if (!rest.empty()) rest.back() = '\x80';
    return got;
  };
}

// The token's pieces put together, read through Checked(read).
std::string Token(const ByteReader& read) {
  std::string token;
  ReadToken(Checked(read), [&token](std::string_view piece) {
    EXPECT_FALSE(piece.empty());
    token += piece;
    return true;
  });
  return token;
}

// Serves `input` in reads of at most `chunk` bytes; the last read says the end
// of input with its bytes when `end_with_last`, else a read after it gives the
// end alone.
ByteReader Pieces(std::string_view input, std::size_t chunk, bool end_with_last) {
  return [input, chunk, end_with_last](std::span<char> buffer) mutable {
    const std::size_t n = std::min({input.size(), chunk, buffer.size()});
    std::copy_n(input.data(), n, buffer.data());
    input.remove_prefix(n);
    return InputRead{n, end_with_last && input.empty()};
  };
}

// Serves `input` in reads of at most `chunk` bytes and then holds the input
// open, as a terminal or a parent that writes no more does: a further read
// would wait for ever, so it fails the test.
ByteReader HeldOpen(std::string_view input, std::size_t chunk) {
  return [input, chunk](std::span<char> buffer) mutable {
    if (input.empty()) {
      ADD_FAILURE() << "a read of input held open";
      return InputRead{0, true};
    }
    const std::size_t n = std::min({input.size(), chunk, buffer.size()});
    std::copy_n(input.data(), n, buffer.data());
    input.remove_prefix(n);
    return InputRead{n, false};
  };
}

// Every white-space character as UTF-8, from the oracle's list.
std::vector<std::string> EveryWhiteSpace();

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

std::vector<std::string> EveryWhiteSpace() {
  std::vector<std::string> spaces;
  for (char32_t c = 0; c <= 0x3000; ++c) {
    if (IsWhiteSpace(c)) spaces.push_back(Utf8(c));
  }
  return spaces;
}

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

TEST(ReadToken, AnswersAtEveryWhiteSpaceBeforeInputHeldOpen) {
  // The token ends at the white space after it, of 1, 2 or 3 bytes, though no
  // more input comes and none ends: one more read would wait for ever. The
  // token may itself end in bytes that begin a white-space character, and the
  // white space may come in a read of its own or a byte at a time.
  const std::vector<std::string> spaces = EveryWhiteSpace();
  ASSERT_EQ(spaces.size(), 25u);
  for (const std::string_view token :
       {"12", "12\xC2", "12\xE2", "12\xE2\x80", "\xE3\x80", "\xE1"}) {
    for (const std::string& space : spaces) {
      std::string trailing(token);
      trailing += space;
      const std::string surrounded = space + trailing;
      for (const std::string& input : {trailing, surrounded}) {
        for (const std::size_t chunk : {std::size_t{1}, std::size_t{2}, std::size_t{3}, SIZE_MAX}) {
          EXPECT_EQ(Token(HeldOpen(input, chunk)), token)
              << ::testing::PrintToString(input) << ", chunk " << chunk;
        }
      }
    }
  }
}

TEST(ReadToken, EndOfInputAtEveryByteGivesTheReferenceToken) {
  // Inputs with every white-space character, cut sequences and invalid bytes,
  // ended after each of their bytes, by a read of no bytes or with the last
  // bytes, in reads of 1, 2, 3 bytes or all at once; against the reference
  // reading of the same bytes.
  std::string input = "\n 20\xE2\x80";
  for (const std::string& space : EveryWhiteSpace()) input += space + "1\xE2" + space.substr(0, 2);
  input += "\xC2\xC2\xA0\xE3\x80 \xF0\x9F\x98\x80\xFF\xE3\x80\x80";
  for (std::size_t k = 0; k <= input.size(); ++k) {
    const std::string_view prefix = std::string_view(input).substr(0, k);
    const std::string expected = ReadReference(prefix).token;
    // From each white space in turn on, so that every byte is a token's last.
    for (std::size_t from = 0; from < prefix.size(); from += 1 + prefix.size() / 7) {
      const std::string_view tail = prefix.substr(from);
      const std::string tail_expected = ReadReference(tail).token;
      for (const std::size_t chunk : {std::size_t{1}, std::size_t{2}, std::size_t{3}, SIZE_MAX}) {
        for (const bool end_with_last : {false, true}) {
          ASSERT_EQ(Token(Pieces(tail, chunk, end_with_last)), tail_expected)
              << "from " << from << " to " << k << ", chunk " << chunk;
        }
      }
    }
    ASSERT_EQ(Token(Pieces(prefix, SIZE_MAX, false)), expected) << "cut at " << k;
  }
}

TEST(ReadToken, ReadersThatFillEveryBufferGetRoomOnlyInsideIt) {
  // A read that gives a byte or two that could begin white space, then reads
  // that fill all the room they are offered: the reader must offer room only
  // inside its buffer, where it moves the pending bytes to the front and
  // where it waits for the byte that decides. The sink stops after three
  // buffers' worth.
  for (const std::string_view lead :
       {"\xC2", "\xE1", "\xE2", "\xE3", "\xE2\x80", "1", "\xE3\x80"}) {
    for (const char fill : {'7', '\x80', '\xA0', '\x9A'}) {
      bool first = true;
      const ByteReader read = [&](std::span<char> buffer) {
        if (first) {
          first = false;
          std::copy(lead.begin(), lead.end(), buffer.data());
          return InputRead{lead.size(), false};
        }
        std::fill(buffer.begin(), buffer.end(), fill);
        return InputRead{buffer.size(), false};
      };
      std::size_t taken = 0;
      ReadToken(Checked(read), [&taken](std::string_view piece) {
        taken += piece.size();
        return taken < 3 * kReadBufferSize;
      });
      EXPECT_GE(taken, 3 * kReadBufferSize) << ::testing::PrintToString(lead) << " then " << +fill;
    }
  }
}
