#pragma once

#include <cstdint>
#include <string_view>

// Returns the offset of the first byte of the leftmost occurrence of `date` in
// `s`, or -1 when there is none. Bytes are compared exactly; an empty `date`
// occurs at offset 0 of every text. Works on `s` in place and keeps nothing.
std::int64_t ContainsSubstring(std::string_view s, std::string_view date);
