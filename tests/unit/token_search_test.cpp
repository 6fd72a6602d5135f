#include "token_search.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "builtin_files.h"
#include "naive_search.h"
#include "serve_input.h"
#include "token_reader.h"

namespace {

// Texts where a token's prefixes recur often and overlap: runs, short and long
// periods, near-periods with a late break, Fibonacci words, and plain digits.
std::vector<std::string> Texts() {
  std::vector<std::string> texts = {"", "7", "0123456789"};
  texts.push_back(std::string(120, '0'));
  texts.push_back(std::string(119, '0') + "1");
  std::string two;
  std::string three;
  std::string broken;
  for (int i = 0; i < 60; ++i) two += "01";
  for (int i = 0; i < 40; ++i) three += "001";
  for (int i = 0; i < 30; ++i) broken += i == 25 ? "aaab" : "aaaa";
  texts.push_back(two);
  texts.push_back(three);
  texts.push_back(broken);
  std::string a = "a";
  std::string b = "ab";
  while (b.size() < 150) {
    a.insert(0, b);  // the next word: the last one, then the one before
    std::swap(a, b);
  }
  texts.push_back(b);
  std::mt19937 rng(9);
  std::string digits;
  for (int i = 0; i < 150; ++i) digits += static_cast<char>('0' + rng() % 3);
  texts.push_back(digits);
  return texts;
}

// Tokens for a text: pieces of it from several offsets and of every length up
// to a bound, each also with its last byte changed, with a byte appended that
// the text does not hold, and run on past the text's end.
std::vector<std::string> Tokens(const std::string& s) {
  std::vector<std::string> tokens = {"", "x", s, s + "0", s + "a"};
  for (std::size_t at = 0; at < s.size(); at += 7) {
    for (std::size_t length = 1; length <= 40 && at + length <= s.size(); ++length) {
      std::string token = s.substr(at, length);
      tokens.push_back(token);
      tokens.push_back(token + "x");
      token.back() = token.back() == '0' ? '1' : '0';
      tokens.push_back(token);
    }
    tokens.push_back(s.substr(at) + s.substr(0, 9));
  }
  return tokens;
}

}  // namespace

TEST(FindToken, LongPathAgreesWithOneSearchOfTheWholeToken) {
  for (const std::string& s : Texts()) {
    for (const std::string& token : Tokens(s)) {
      const std::int64_t expected = NaiveSearch(s, token);
      const std::string input = token.empty() ? " \n" : "\n " + token + " 0 tail";
      for (const std::size_t held : {0u, 1u, 2u, 3u, 5u, 8u, 4096u}) {
        for (const std::size_t chunk : {1u, 2u, 3u, 7u, 1000u}) {
          const TokenMatch match = FindToken(Serve(input, chunk), s, held);
          ASSERT_EQ(match.index, expected)
              << '"' << s << "\" / \"" << token << "\", held " << held << ", chunk " << chunk;
          ASSERT_EQ(match.size, expected == -1 ? 0 : token.size());
        }
      }
    }
  }
}

TEST(FindToken, StopsReadingOnceTheTokenCannotOccur) {
  // An endless token: reading stops one buffer after it outgrows the text.
  const std::string s(1000, '3');
  std::size_t served = 0;
  const ByteReader endless = [&served](std::span<char> buffer) {
    std::fill(buffer.begin(), buffer.end(), '3');
    served += buffer.size();
    return InputRead{buffer.size(), false};
  };
  for (const std::size_t held : {0u, 10u, 4096u}) {
    served = 0;
    EXPECT_EQ(FindToken(endless, s, held).index, -1) << held;
    EXPECT_LE(served, kHeldTokenMax + 2 * kReadBufferSize) << held;
  }
  // Once a piece is missing from the text, nothing more is read.
  const std::string absent = std::string(5000, '3') + "4" + std::string(200'000, '3');
  served = 0;
  EXPECT_EQ(FindToken(Serve(absent, 100, &served), s, 10).index, -1);
  EXPECT_LE(served, 1000u + 100);
}

TEST(FindToken, ReadsAHeldTokenToItsEndAndSearchesForItThere) {
  // A token of up to `held` bytes is searched for once, when it ends, however
  // many pieces it comes in: a search per piece would cost a scan of the text
  // for each byte a terminal delivers. So it is read to its end even when its
  // first bytes occur nowhere.
  const std::string s = "0123456789";
  for (const std::size_t chunk : {1u, 3u, 1000u}) {
    std::size_t served = 0;
    const std::string input = "9x" + std::string(100, '7') + "\nmore";
    EXPECT_EQ(FindToken(Serve(input, chunk, &served), s, 200).index, -1);
    EXPECT_GE(served, input.find('\n') + 1) << chunk;
  }
}

TEST(FindToken, TokensOfTheDigitTextAtTheProgramsThreshold) {
  const std::string_view digits = ReadBuiltinFile("pi.txt").bytes;
  // 276854551127715, 15 digits, occurs at 19,552,187 and again at 28,048,916.
  const std::string repeated = "276854551127715";
  const std::string after_second(digits.substr(28'048'916, 4000));
  const std::string middle(digits.substr(61'234'567, 300'000));
  const std::string whole(digits);
  struct DigitCase {
    std::string input;
    std::int64_t index;
    std::size_t size;
  };
  const DigitCase cases[] = {
      {"20000619\n", 57'847'645, 8},
      {repeated + "\n", 19'552'187, 15},
      {after_second, 28'048'916, 4000},  // held whole, at the second occurrence
      {middle, 61'234'567, 300'000},     // the long path, found
      {middle + "x", -1, 0},
      {whole, 0, 100'000'000},
      {whole + "\r\n", 0, 100'000'000},
      {whole + "0", -1, 0},  // the whole text and beyond
      {std::string(digits.substr(99'990'000)), 99'990'000, 10'000},
  };
  for (const DigitCase& c : cases) {
    const TokenMatch match = FindToken(Serve(c.input, kReadBufferSize), digits);
    EXPECT_EQ(match.index, c.index) << c.input.substr(0, 20);
    EXPECT_EQ(match.size, c.size) << c.input.substr(0, 20);
  }
}
