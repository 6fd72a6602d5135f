#include "token_reader.h"

#include <array>
#include <cstring>

namespace {

// Input arrives through a fixed buffer; `begin` and `end` bound the bytes not
// yet consumed.
struct Buffer {
  std::array<char, std::size_t{64} * 1024> bytes;
  std::size_t begin = 0;
  std::size_t end = 0;
  bool ended = false;
};

std::string_view Pending(const Buffer& buffer) {
  return {buffer.bytes.data() + buffer.begin, buffer.end - buffer.begin};
}

// Makes at least `wanted` bytes pending unless the input ends first.
void Fill(Buffer& buffer, const ByteReader& read, std::size_t wanted) {
  while (!buffer.ended && buffer.end - buffer.begin < wanted) {
    if (buffer.begin > 0) {
      std::memmove(buffer.bytes.data(), buffer.bytes.data() + buffer.begin,
                   buffer.end - buffer.begin);
      buffer.end -= buffer.begin;
      buffer.begin = 0;
    }
    const std::size_t got =
        read(std::span<char>(buffer.bytes.data() + buffer.end, buffer.bytes.size() - buffer.end));
    if (got == 0) buffer.ended = true;
    buffer.end += got;
  }
}

// Whether `bytes` (one or two of them) begin a white-space character without
// completing it, so that the next byte decides.
bool IsWhiteSpacePrefix(std::string_view bytes) {
  const auto at = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
  if (bytes.size() == 1) return at(0) == 0xC2 || (at(0) >= 0xE1 && at(0) <= 0xE3);
  return (at(0) == 0xE1 && at(1) == 0x9A) || (at(0) == 0xE2 && (at(1) == 0x80 || at(1) == 0x81)) ||
         (at(0) == 0xE3 && at(1) == 0x80);
}

// Makes pending the bytes that tell whether a white-space character starts at
// the next byte, as far as the input holds them; returns false at the end of
// input. It reads one byte further only while the bytes so far could still be
// white space: asking for more would block a terminal read after the line feed
// that ends the token, as in "12\xE2\n".
bool FillCharacter(Buffer& buffer, const ByteReader& read) {
  Fill(buffer, read, 1);
  if (buffer.begin == buffer.end) return false;
  for (std::size_t n = 1; n < 3; ++n) {
    const std::string_view pending = Pending(buffer);
    if (pending.size() < n || !IsWhiteSpacePrefix(pending.substr(0, n))) break;
    Fill(buffer, read, n + 1);
  }
  return true;
}

// Whether the byte can only start an ASCII character that is not white space;
// those need no look-ahead.
bool IsPlainByte(unsigned char c) { return c < 0x80 && c != ' ' && (c < '\t' || c > '\r'); }

}  // namespace

std::size_t WhiteSpaceLength(std::string_view bytes) {
  if (bytes.empty()) return 0;
  const auto at = [&](std::size_t i) -> unsigned char {
    return i < bytes.size() ? static_cast<unsigned char>(bytes[i]) : 0;
  };
  const unsigned char c = at(0);
  if (c == ' ' || (c >= '\t' && c <= '\r')) return 1;
  if (c == 0xC2) return at(1) == 0x85 || at(1) == 0xA0 ? 2 : 0;  // U+0085, U+00A0
  if (c == 0xE1) return at(1) == 0x9A && at(2) == 0x80 ? 3 : 0;  // U+1680
  if (c == 0xE3) return at(1) == 0x80 && at(2) == 0x80 ? 3 : 0;  // U+3000
  if (c != 0xE2) return 0;
  if (at(1) == 0x80) {
    const unsigned char d = at(2);
    return (d >= 0x80 && d <= 0x8A) || d == 0xA8 || d == 0xA9 || d == 0xAF ? 3 : 0;  // U+2000..
  }
  return at(1) == 0x81 && at(2) == 0x9F ? 3 : 0;  // U+205F
}

std::string ReadToken(const ByteReader& read, std::size_t limit) {
  Buffer buffer;

  // Skip leading white space. A byte that starts no white-space character is
  // the token's first byte, even when it starts an invalid sequence.
  for (;;) {
    if (!FillCharacter(buffer, read)) return {};
    const std::size_t length = WhiteSpaceLength(Pending(buffer));
    if (length == 0) break;
    buffer.begin += length;
  }

  std::string token;
  for (;;) {
    if (!FillCharacter(buffer, read)) break;
    const std::string_view pending = Pending(buffer);
    if (WhiteSpaceLength(pending) != 0) break;
    // Take the first byte, then the plain ASCII run behind it in one append;
    // the rest of the buffer is looked at again after the next Fill.
    std::size_t run = 1;
    while (run < pending.size() && IsPlainByte(static_cast<unsigned char>(pending[run]))) ++run;
    // Never past limit + 1 bytes; written so that limit + 1 cannot overflow.
    if (run > limit - token.size()) run = limit - token.size() + 1;
    token.append(pending.substr(0, run));
    buffer.begin += run;
    if (token.size() > limit) break;
  }
  return token;
}
