#include "line.h"

#include <gtest/gtest.h>

#include "prompt.h"

TEST(Line, JoinsOperandsWithOneSpaceAndEndsWithLineFeedOnly) {
  EXPECT_EQ(Line({"不存在"}), "不存在\n");
  EXPECT_EQ(Line({"20000619", "存在"}), "20000619 存在\n");
  EXPECT_EQ(Line({"位置", "0"}), "位置 0\n");
  // The empty query still gets its separating space.
  EXPECT_EQ(Line({"", "存在"}), " 存在\n");
  EXPECT_EQ(Line({}), "\n");
}

// The program's own prompt: 37 bytes of UTF-8, the comma a full-width one.
TEST(Line, PromptIsThirtySevenBytesOfUtf8) {
  const std::string prompt = Line({kPrompt});
  EXPECT_EQ(prompt.size(), 38u);
  EXPECT_EQ(prompt.substr(15, 3), "\xEF\xBC\x8C");  // U+FF0C, the full-width comma
}
