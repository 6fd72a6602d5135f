#include "token_search.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

#include "search/search.h"

namespace {

// The token read so far. The held bytes are on the heap, as the reader's
// buffer is: 4 KiB here on top of the search's own 2 KiB of frames left a run
// under a 16 KiB stack limit (ulimit -s 16) less than 2 KiB for its
// environment. They are uninitialised, as the reader's: only the bytes read are
// looked at.
struct Token {
  std::string_view s;
  std::size_t held_max;
  std::unique_ptr<char[]> held = std::make_unique_for_overwrite<char[]>(held_max);
  std::size_t size = 0;  // bytes read
  // Once size passes held_max: s[index, index + size) is the token, or -1.
  std::int64_t index = 0;
};

// Past the held bytes the text holds the token, not the buffer.
bool OnLongPath(const Token& token) { return token.size > token.held_max; }

// The leftmost occurrence of s[p, p + k) followed by `piece`, given that p is
// the leftmost occurrence of s[p, p + k); or -1. Walks the occurrences of
// s[p, p + k) from p on until one is followed by the piece.
std::int64_t Extend(std::string_view s, std::size_t p, std::size_t k, std::string_view piece) {
  for (;;) {
    if (s.substr(p + k).starts_with(piece)) return static_cast<std::int64_t>(p);
    if (p == s.size()) return -1;
    const std::int64_t next = ContainsSubstring(s.substr(p + 1), s.substr(p, k));
    if (next == -1) return -1;
    p += 1 + static_cast<std::size_t>(next);
  }
}

// Takes the next piece of the token; returns false once the token cannot occur.
bool Take(Token& token, std::string_view piece) {
  if (!OnLongPath(token)) {
    const std::size_t fits = std::min(piece.size(), token.held_max - token.size);
    std::copy_n(piece.data(), fits, token.held.get() + token.size);
    token.size += fits;
    piece.remove_prefix(fits);
    if (piece.empty()) return true;
    // The buffer is full and the token goes on: from here on the text holds it.
    token.index = ContainsSubstring(token.s, {token.held.get(), token.size});
  }
  if (token.index != -1) {
    token.index = Extend(token.s, static_cast<std::size_t>(token.index), token.size, piece);
  }
  token.size += piece.size();
  return token.index != -1;
}

}  // namespace

TokenMatch FindToken(const ByteReader& read, std::string_view s, std::size_t held) {
  Token token{.s = s, .held_max = std::min(held, kHeldTokenMax)};
  // One pointer, so the sink is stored in place: no allocation.
  ReadToken(read, [&token](std::string_view piece) { return Take(token, piece); });
  if (!OnLongPath(token)) token.index = ContainsSubstring(s, {token.held.get(), token.size});
  if (token.index == -1) return {-1, 0};
  return {token.index, token.size};
}
