#pragma once

#include <cstddef>
#include <functional>
#include <span>
#include <string_view>

#include "input_read.h"

// Fills the buffer with the next bytes of input and says how many it wrote and
// whether the input ends there; no bytes means the end of input too (a failed
// read counts as the end).
using ByteReader = std::function<InputRead(std::span<char>)>;

// The most one read asks for, and so the longest piece of a token: 64 KiB,
// what a Linux pipe holds by default, so a long token piped in costs one read
// per pipe's worth.
inline constexpr std::size_t kReadBufferSize = std::size_t{64} * 1024;

// Takes the next piece of the token; returns false once it needs no more of it.
using TokenSink = std::function<bool(std::string_view)>;

// Reads the first token of the input: skips white space (U+0009..U+000D,
// U+0020, U+0085, U+00A0, U+1680, U+2000..U+200A, U+2028, U+2029, U+202F, U+205F
// and U+3000, in UTF-8), then hands `take` every byte up to the next white space
// or the end of input, in pieces of at most kReadBufferSize bytes, in order,
// none empty. Bytes that are not white space are passed on as read, invalid
// UTF-8 and NUL included. Nothing after the token's end is examined beyond the
// read that delivered it, and nothing is read once `take` returns false. Keeps
// nothing of the token: memory stays at the one buffer of kReadBufferSize
// bytes, allocated for the call, whatever the token's length.
void ReadToken(const ByteReader& read, const TokenSink& take);
