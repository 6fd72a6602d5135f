#pragma once

#include <functional>
#include <initializer_list>
#include <string_view>

// Takes the next bytes of output.
using ByteWriter = std::function<void(std::string_view)>;

// Writes one output line through `write`: the operands separated by one space,
// ended by a line feed and nothing else, on every platform. Each operand goes to
// `write` as it is, in place, never copied, so one may be as long as the digit
// text; a line costs one call per operand and separator.
void WriteLine(const ByteWriter& write, std::initializer_list<std::string_view> operands);
