// Feeds arbitrary bytes to ReadToken, in pieces of fuzzer-chosen sizes and with a
// fuzzer-chosen limit, and checks the token against a reference reading written
// from the white-space rules alone: decode UTF-8 to code points (each ill-formed
// sequence one maximal subpart, as Unicode's U+FFFD substitution practice has
// it), skip white-space code points, collect the bytes of the others.
//
// Input layout: [limit] [k] [k piece sizes] [the bytes to read].

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <string>
#include <string_view>

#include "token_reader.h"

namespace {

bool IsWhiteSpace(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

struct Unit {
  std::size_t length;  // bytes the unit spans, at least 1
  bool white_space;    // false for every ill-formed unit
};

// The unit that starts at `bytes[i]`: a well-formed UTF-8 sequence, or else the
// longest prefix of one (never less than one byte), which stands for U+FFFD.
// The ranges are those of the Unicode Standard's table of well-formed sequences.
Unit NextUnit(std::string_view bytes, std::size_t i) {
  const auto b = [&](std::size_t k) { return static_cast<unsigned char>(bytes[i + k]); };
  const unsigned char lead = b(0);
  if (lead < 0x80) return {1, IsWhiteSpace(lead)};
  std::size_t length = 0;
  unsigned char low = 0x80;  // the second byte's range; later bytes take 80..BF
  unsigned char high = 0xBF;
  char32_t c = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    c = lead & 0x1Fu;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    c = lead & 0x0Fu;
    if (lead == 0xE0) low = 0xA0;   // no overlong forms
    if (lead == 0xED) high = 0x9F;  // no surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    c = lead & 0x07u;
    if (lead == 0xF0) low = 0x90;   // no overlong forms
    if (lead == 0xF4) high = 0x8F;  // nothing past U+10FFFF
  } else {
    return {1, false};  // 80..C1, F5..FF start nothing
  }
  for (std::size_t k = 1; k < length; ++k) {
    if (i + k >= bytes.size()) return {k, false};
    const unsigned char next = b(k);
    if (next < (k == 1 ? low : 0x80) || next > (k == 1 ? high : 0xBF)) return {k, false};
    c = c << 6 | (next & 0x3Fu);
  }
  return {length, IsWhiteSpace(c)};
}

// Stops the run with a finding that names the broken promise.
void Check(bool holds, const char* promise) {
  if (holds) return;
  std::fprintf(stderr, "token reader: %s\n", promise);
  std::abort();
}

struct Reference {
  std::string token;
  std::size_t end;  // offset just past the white space that ends the token
  bool ended;       // the token ran to the end of input, or there was none
};

Reference ReadReference(std::string_view input, std::size_t limit) {
  std::size_t i = 0;
  while (i < input.size()) {
    const Unit unit = NextUnit(input, i);
    if (!unit.white_space) break;
    i += unit.length;
  }
  const std::size_t start = i;
  while (i < input.size()) {
    const Unit unit = NextUnit(input, i);
    if (unit.white_space) {
      std::string token(input.substr(start, i - start));
      if (token.size() > limit) token.resize(limit + 1);
      return {token, i + unit.length, false};
    }
    i += unit.length;
  }
  std::string token(input.substr(start));
  if (token.size() > limit) token.resize(limit + 1);
  return {token, input.size(), true};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view rest(reinterpret_cast<const char*>(data), size);
  if (rest.size() < 2) return 0;
  // Mostly small limits, where the cut is reached; sometimes the program's own
  // and the largest, where it never is.
  const auto limit_byte = static_cast<unsigned char>(rest[0]);
  const std::size_t limit = limit_byte < 0xF0   ? limit_byte % 64u
                            : limit_byte < 0xF8 ? std::size_t{100'000'000}
                                                : SIZE_MAX;
  const std::size_t piece_count = static_cast<unsigned char>(rest[1]) % 8u;
  rest.remove_prefix(2);
  if (rest.size() < piece_count) return 0;
  const std::string_view pieces = rest.substr(0, piece_count);  // sizes 1..256, used in turn
  rest.remove_prefix(piece_count);
  const std::string_view input = rest;

  std::size_t delivered = 0;
  std::size_t reads = 0;
  std::size_t reads_after_end = 0;
  const Reference expected = ReadReference(input, limit);
  const ByteReader read = [&](std::span<char> buffer) {
    if (delivered >= expected.end && !expected.ended) ++reads_after_end;
    std::size_t n = std::min(buffer.size(), input.size() - delivered);
    if (!pieces.empty()) {
      n = std::min<std::size_t>(n, static_cast<unsigned char>(pieces[reads % pieces.size()]) + 1u);
    }
    std::copy_n(input.data() + delivered, n, buffer.data());
    delivered += n;
    ++reads;
    return n;
  };
  const std::string token = ReadToken(read, limit);

  Check(token == expected.token, "the token differs from the reference reading");
  Check(limit == SIZE_MAX || token.size() <= limit + 1, "the token is longer than limit + 1");
  // A token cut at the limit may stop reading sooner; one that ended at white
  // space must not ask for a byte past it, which on a terminal would wait.
  Check(expected.token.size() > limit || reads_after_end == 0,
        "a read after the white space that ends the token");
  return 0;
}
