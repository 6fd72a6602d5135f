#pragma once

#include <cstddef>
#include <functional>
#include <span>
#include <string>
#include <string_view>

// Fills the buffer with the next bytes of input and returns how many it wrote;
// 0 means the end of input (a failed read counts as the end too).
using ByteReader = std::function<std::size_t(std::span<char>)>;

// Returns the length of the white-space character that `bytes` starts with, or 0.
// White space is U+0009..U+000D, U+0020, U+0085, U+00A0, U+1680, U+2000..U+200A,
// U+2028, U+2029, U+202F, U+205F and U+3000, in UTF-8.
std::size_t WhiteSpaceLength(std::string_view bytes);

// Reads the first token of the input: skips white space, then collects every byte
// up to the next white space or the end of input. Bytes that are not white space
// are kept as read, invalid UTF-8 and NUL included. Nothing after the token's end
// is examined beyond the read that delivered it.
//
// A token that grows past `limit` bytes is cut to limit + 1 bytes and reading
// stops, which bounds memory whatever the input: the caller only needs to know it
// is longer than anything it could match.
std::string ReadToken(const ByteReader& read, std::size_t limit);
