#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "token_reader.h"

// Where the token first occurs in the text: s[index, index + size), or index
// -1 when it occurs nowhere (size is then 0). A found token is a copy of the
// text there, so the text itself can stand for it.
struct TokenMatch {
  std::int64_t index;
  std::size_t size;
};

// How much of a token is kept as bytes: 4 KiB, far past any date and past the
// 15 bytes of the digit text's longest repeated strings, so that a token that
// outgrows it occurs at most once there.
inline constexpr std::size_t kHeldTokenMax = 4096;

// Reads the first token of the input (as ReadToken does) and returns its
// leftmost occurrence in `s`, exactly as ContainsSubstring would for the whole
// token, for a token of any length, in constant memory.
//
// A token of up to `held` bytes (at most kHeldTokenMax) is kept and searched
// for once, when it ends. Past that only its leftmost occurrence is kept, and
// each further piece either continues it in the text, or moves it on to the
// next occurrence of the token so far that the piece continues, or to none;
// then reading stops, since no longer token can occur either. This is exact
// because the leftmost occurrence of a longer token is an occurrence of every
// shorter prefix, at or after the prefix's own leftmost one. Cost: one search
// for the held bytes, a comparison of each later piece with the text, and one
// search of the rest of the text for each further occurrence passed over; on a
// text where no string of `held` bytes repeats, at most one.
TokenMatch FindToken(const ByteReader& read, std::string_view s, std::size_t held = kHeldTokenMax);
