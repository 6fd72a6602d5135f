#include "token_reader.h"

#include <cstddef>
#include <cstring>
#include <memory>
#include <string_view>

namespace {

// The white-space characters beyond ASCII, as UTF-8: U+0085, U+00A0, U+1680,
// U+2000..U+200A, U+2028, U+2029, U+202F, U+205F and U+3000. Both the match
// and the look-ahead are read off this one list.
constexpr std::string_view kWideWhiteSpace[] = {
    "\xC2\x85",     "\xC2\xA0",     "\xE1\x9A\x80", "\xE2\x80\x80", "\xE2\x80\x81",
    "\xE2\x80\x82", "\xE2\x80\x83", "\xE2\x80\x84", "\xE2\x80\x85", "\xE2\x80\x86",
    "\xE2\x80\x87", "\xE2\x80\x88", "\xE2\x80\x89", "\xE2\x80\x8A", "\xE2\x80\xA8",
    "\xE2\x80\xA9", "\xE2\x80\xAF", "\xE2\x81\x9F", "\xE3\x80\x80",
};

// U+0009..U+000D and U+0020.
bool IsAsciiWhiteSpace(unsigned char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// Whether c begins one of kWideWhiteSpace; every other byte is settled alone.
bool IsWideLead(unsigned char c) { return c == 0xC2 || (c >= 0xE1 && c <= 0xE3); }

// Input arrives through a fixed buffer; `begin` and `end` bound the bytes not
// yet consumed. The bytes are on the heap, not the stack: 64 KiB there made the
// program crash under any stack limit below about 80 KiB (ulimit -s 64 did).
// One allocation per call, rather than a static buffer, keeps ReadToken free of
// shared state, so a test or the fuzzer may call it as often as it likes; the
// program calls it once. The bytes are left uninitialised: only those a read
// wrote are looked at, and zeroing 64 KiB per call was most of the time of a
// test that reads two million one-character inputs.
struct Buffer {
  std::unique_ptr<char[]> bytes = std::make_unique_for_overwrite<char[]>(kReadBufferSize);
  std::size_t begin = 0;
  std::size_t end = 0;
  bool ended = false;
};

std::string_view Pending(const Buffer& buffer) {
  return {buffer.bytes.get() + buffer.begin, buffer.end - buffer.begin};
}

// Makes at least `wanted` bytes pending unless the input ends first.
void Fill(Buffer& buffer, const ByteReader& read, std::size_t wanted) {
  while (!buffer.ended && buffer.end - buffer.begin < wanted) {
    if (buffer.begin > 0) {
      std::memmove(buffer.bytes.get(), buffer.bytes.get() + buffer.begin,
                   buffer.end - buffer.begin);
      buffer.end -= buffer.begin;
      buffer.begin = 0;
    }
    const InputRead got =
        read(std::span<char>(buffer.bytes.get() + buffer.end, kReadBufferSize - buffer.end));
    if (got.size == 0 || got.ended) buffer.ended = true;
    buffer.end += got.size;
  }
}

// Whether `bytes` begin a white-space character without completing it, so
// that the next byte decides.
bool IsWhiteSpacePrefix(std::string_view bytes) {
  if (!IsWideLead(static_cast<unsigned char>(bytes[0]))) return false;
  for (const std::string_view space : kWideWhiteSpace) {
    if (space.size() > bytes.size() && space.starts_with(bytes)) return true;
  }
  return false;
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
bool IsPlainByte(unsigned char c) { return c < 0x80 && !IsAsciiWhiteSpace(c); }

// The length of the white-space character that `bytes` starts with, or 0.
std::size_t WhiteSpaceLength(std::string_view bytes) {
  if (bytes.empty()) return 0;
  const auto c = static_cast<unsigned char>(bytes[0]);
  if (IsAsciiWhiteSpace(c)) return 1;
  if (!IsWideLead(c)) return 0;
  for (const std::string_view space : kWideWhiteSpace) {
    if (bytes.starts_with(space)) return space.size();
  }
  return 0;
}

}  // namespace

void ReadToken(const ByteReader& read, const TokenSink& take) {
  Buffer buffer;

  // Skip leading white space. A byte that starts no white-space character is
  // the token's first byte, even when it starts an invalid sequence.
  for (;;) {
    if (!FillCharacter(buffer, read)) return;
    const std::size_t length = WhiteSpaceLength(Pending(buffer));
    if (length == 0) break;
    buffer.begin += length;
  }

  for (;;) {
    if (!FillCharacter(buffer, read)) return;
    const std::string_view pending = Pending(buffer);
    if (WhiteSpaceLength(pending) != 0) return;
    // Pass on the first byte and the plain ASCII run behind it as one piece;
    // the rest of the buffer is looked at again after the next Fill.
    std::size_t run = 1;
    while (run < pending.size() && IsPlainByte(static_cast<unsigned char>(pending[run]))) ++run;
    buffer.begin += run;
    if (!take(pending.substr(0, run))) return;
  }
}
