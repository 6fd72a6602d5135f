#include "line.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "contract.h"
#include "prompt.h"

namespace {

// One call to the writer: its bytes, and whether they were an operand's own,
// passed in place.
struct Call {
  std::string bytes;
  bool in_place;
};

std::vector<Call> Write(std::initializer_list<std::string_view> operands) {
  std::vector<Call> calls;
  WriteLine(
      [&](std::string_view piece) {
        bool in_place = false;
        for (const std::string_view operand : operands) {
          in_place = in_place || (piece.data() == operand.data() && piece.size() == operand.size());
        }
        calls.push_back({std::string(piece), in_place});
      },
      operands);
  return calls;
}

std::string Bytes(const std::vector<Call>& calls) {
  std::string bytes;
  for (const Call& call : calls) bytes += call.bytes;
  return bytes;
}

// The line as it must read: operands joined by one space, then a line feed.
std::string Joined(std::initializer_list<std::string_view> operands) {
  std::string line;
  bool first = true;
  for (const std::string_view operand : operands) {
    if (!first) line += ' ';
    line += operand;
    first = false;
  }
  return line + '\n';
}

}  // namespace

TEST(WriteLine, JoinsOperandsWithOneSpaceAndEndsWithLineFeedOnly) {
  EXPECT_EQ(Bytes(Write({"不存在"})), "不存在\n");
  EXPECT_EQ(Bytes(Write({"20000619", "存在"})), "20000619 存在\n");
  EXPECT_EQ(Bytes(Write({"位置", "0"})), "位置 0\n");
  // The empty query still gets its separating space.
  EXPECT_EQ(Bytes(Write({"", "存在"})), " 存在\n");
  EXPECT_EQ(Bytes(Write({"", "", ""})), "  \n");
  EXPECT_EQ(Bytes(Write({})), "\n");
}

// Lines swept across kWholeLineMax: every one up to it is one call, and no call
// of gathered bytes is longer; an operand longer than it goes in place, whole.
TEST(WriteLine, ALineUpToTheLimitIsOneCall) {
  const std::string digits(3 * kWholeLineMax, '7');
  const auto digits_of = [&digits](std::size_t size) {
    return std::string_view(digits).substr(0, size);
  };
  const std::size_t sizes[] = {0,
                               1,
                               2,
                               100,
                               kWholeLineMax - 8,
                               kWholeLineMax - 7,
                               kWholeLineMax - 6,
                               kWholeLineMax - 1,
                               kWholeLineMax,
                               kWholeLineMax + 1,
                               2 * kWholeLineMax};
  for (const std::size_t size : sizes) {
    // " 存在\n" is 8 bytes: the found query's line is whole up to a query of
    // kWholeLineMax - 8 bytes.
    const std::initializer_list<std::string_view> lines[] = {
        {digits_of(size)},
        {digits_of(size), "存在"},
        {"位置", digits_of(size)},
        {digits_of(size), digits_of(size)},
        {"位置", digits_of(size), "存在", digits_of(size / 2)},
    };
    for (const std::initializer_list<std::string_view> operands : lines) {
      const std::vector<Call> calls = Write(operands);
      const std::string expected = Joined(operands);
      ASSERT_EQ(Bytes(calls), expected) << "size " << size;
      if (expected.size() <= kWholeLineMax) {
        EXPECT_EQ(calls.size(), 1u) << "a line of " << expected.size() << " bytes";
      }
      std::size_t long_operands = 0;
      for (const std::string_view operand : operands)
        long_operands += operand.size() > kWholeLineMax;
      std::size_t long_calls = 0;
      for (const Call& call : calls) {
        EXPECT_FALSE(call.bytes.empty()) << "size " << size;
        if (call.in_place && call.bytes.size() > kWholeLineMax) {
          ++long_calls;
        } else {
          EXPECT_LE(call.bytes.size(), kWholeLineMax) << "size " << size;
        }
      }
      EXPECT_EQ(long_calls, long_operands) << "size " << size;
    }
  }
}

TEST(WriteLine, PassesALongOperandOnInPlace) {
  // A found query is the digit text itself, up to 100,000,000 bytes of it: the
  // writer must get that very view, not a copy, and the rest of the line in one
  // call after it.
  const std::string text(1'000'000, '7');
  const std::string_view query(text.data() + 10, text.size() - 20);
  const std::vector<Call> calls = Write({query, "存在"});
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_TRUE(calls[0].in_place);
  EXPECT_EQ(calls[0].bytes.size(), query.size());
  EXPECT_EQ(calls[1].bytes, " 存在\n");
}

// The prompt is what a person sees first, and what a parent reading the pipe
// waits for: it must arrive as one write, its bytes and the line feed, and be
// the line the end-to-end tests wait for.
TEST(WriteLine, ThePromptGoesOutInOneCall) {
  const std::vector<Call> calls = Write({kPrompt});
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].bytes, kPromptLine);
}
