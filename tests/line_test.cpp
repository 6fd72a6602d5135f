#include "line.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "prompt.h"

namespace {

// The bytes a line writes, and the pieces it wrote them in.
struct Written {
  std::string bytes;
  std::vector<std::string_view> pieces;
};

Written Write(std::initializer_list<std::string_view> operands) {
  Written written;
  WriteLine(
      [&written](std::string_view piece) {
        written.bytes += piece;
        written.pieces.push_back(piece);
      },
      operands);
  return written;
}

}  // namespace

TEST(WriteLine, JoinsOperandsWithOneSpaceAndEndsWithLineFeedOnly) {
  EXPECT_EQ(Write({"不存在"}).bytes, "不存在\n");
  EXPECT_EQ(Write({"20000619", "存在"}).bytes, "20000619 存在\n");
  EXPECT_EQ(Write({"位置", "0"}).bytes, "位置 0\n");
  // The empty query still gets its separating space.
  EXPECT_EQ(Write({"", "存在"}).bytes, " 存在\n");
  EXPECT_EQ(Write({}).bytes, "\n");
}

TEST(WriteLine, PassesOperandsOnInPlace) {
  // A found query is the digit text itself, up to 100,000,000 bytes of it: the
  // writer must get that very view, not a copy.
  const std::string text(1'000'000, '7');
  const std::string_view query(text.data() + 10, text.size() - 20);
  const Written written = Write({query, "存在"});
  ASSERT_FALSE(written.pieces.empty());
  EXPECT_EQ(written.pieces.front().data(), query.data());
  EXPECT_EQ(written.pieces.front().size(), query.size());
}

// The program's own prompt: 37 bytes of UTF-8, the comma a full-width one.
TEST(WriteLine, PromptIsThirtySevenBytesOfUtf8) {
  const std::string prompt = Write({kPrompt}).bytes;
  EXPECT_EQ(prompt.size(), 38u);
  EXPECT_EQ(prompt.substr(15, 3), "\xEF\xBC\x8C");  // U+FF0C, the full-width comma
}
