/*
 * Looks up built-in files by name and checks both outcomes: the exact name gives the whole digit
 * text, a near miss gives failure and no bytes.
 */
#include "builtin_files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string_view>

TEST(BuiltinFiles, PiTxtIsTheWholeDigitText) {
  const BuiltinFileRead read = ReadBuiltinFile("pi.txt");
  ASSERT_FALSE(read.failed);
  // Stops here on a wrong size: under 10 bytes, size() - 10 below would wrap and substr throw.
  ASSERT_EQ(read.bytes.size(), 100'000'000u);
  EXPECT_EQ(read.bytes.size(), kPiDigitCount);
  EXPECT_EQ(read.bytes.substr(0, 10), "1415926535");
  EXPECT_EQ(read.bytes.substr(read.bytes.size() - 10), "0187751592");
  EXPECT_TRUE(std::all_of(read.bytes.begin(), read.bytes.end(),
                          [](char c) { return c >= '0' && c <= '9'; }));
}

TEST(BuiltinFiles, OnlyTheExactNameIsFound) {
  using namespace std::string_view_literals;
  // The sv suffix keeps the last name's NUL, making it 7 bytes; as a plain C string it would equal
  // the valid name.
  for (const std::string_view name :
       {"PI.TXT"sv, "Pi.txt"sv, "./pi.txt"sv, "dir/pi.txt"sv, "/pi.txt"sv, "pi.txt "sv, "pi.tx"sv,
        "pi"sv, ""sv, "pi.txt\0"sv}) {
    const BuiltinFileRead read = ReadBuiltinFile(name);
    EXPECT_TRUE(read.failed) << '"' << name << '"';
    EXPECT_TRUE(read.bytes.empty()) << '"' << name << '"';
  }
}
