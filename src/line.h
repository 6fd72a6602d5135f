#pragma once

#include <cstddef>
#include <functional>
#include <initializer_list>
#include <string_view>

// Takes the next bytes of output.
using ByteWriter = std::function<void(std::string_view)>;

// The longest line that goes to the writer in one call, line feed included:
// 4,096 bytes, PIPE_BUF on Linux. POSIX makes a write of at most PIPE_BUF bytes
// to a pipe atomic, so instances of the program that share one pipe (or one
// terminal, whose Linux driver takes one write at a time) never split each
// other's lines.
inline constexpr std::size_t kWholeLineMax = 4096;

// Writes one output line through `write`: the operands separated by one space,
// ended by a line feed and nothing else, on every platform. A line of at most
// kWholeLineMax bytes is one call. In a longer one, an operand longer than
// kWholeLineMax goes to `write` as it is, in place, never copied (one may be as
// long as the digit text), and the bytes around it are gathered into calls of
// at most kWholeLineMax; so memory stays at those 4 KiB whatever the length.
void WriteLine(const ByteWriter& write, std::initializer_list<std::string_view> operands);
