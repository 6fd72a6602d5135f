// Feeds arbitrary bytes to ReadToken, in pieces of fuzzer-chosen sizes, and
// checks the token against a reference reading written from the white-space
// rules alone: decode UTF-8 to code points (each ill-formed sequence one maximal
// subpart, as Unicode's U+FFFD substitution practice has it), skip white-space
// code points, collect the bytes of the others. Then feeds the same bytes to
// FindToken with a fuzzer-chosen held size, mostly tiny so that its long path
// runs, and checks its answer against a naive search of the reference token in
// a text cut from the input itself, where the token, or much of it, recurs.
//
// Input layout: [held] [k] [k piece sizes] [cut] [the bytes to read]; the text
// is the bytes to read from offset cut % (their size + 1) on.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <string>
#include <string_view>

#include "naive_search.h"
#include "token_reader.h"
#include "token_search.h"
#include "white_space.h"

namespace {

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

Reference ReadReference(std::string_view input) {
  std::size_t i = 0;
  while (i < input.size()) {
    const Unit unit = NextUnit(input, i);
    if (!unit.white_space) break;
    i += unit.length;
  }
  const std::size_t start = i;
  while (i < input.size()) {
    const Unit unit = NextUnit(input, i);
    if (unit.white_space)
      return {std::string(input.substr(start, i - start)), i + unit.length, false};
    i += unit.length;
  }
  return {std::string(input.substr(start)), input.size(), true};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view rest(reinterpret_cast<const char*>(data), size);
  if (rest.size() < 3) return 0;
  // Mostly tiny held sizes, where the long path takes over; sometimes the
  // program's own, where a token of the fuzzer's length never leaves the buffer.
  const auto held_byte = static_cast<unsigned char>(rest[0]);
  const std::size_t held = held_byte < 0xF0 ? held_byte % 16u : kHeldTokenMax;
  const std::size_t piece_count = static_cast<unsigned char>(rest[1]) % 8u;
  rest.remove_prefix(2);
  if (rest.size() < piece_count + 1) return 0;
  const std::string_view pieces = rest.substr(0, piece_count);  // sizes 1..256, used in turn
  rest.remove_prefix(piece_count);
  const auto cut_byte = static_cast<unsigned char>(rest[0]);
  rest.remove_prefix(1);
  const std::string_view input = rest;
  const std::string_view text = input.substr(cut_byte % (input.size() + 1));

  const Reference expected = ReadReference(input);
  std::size_t delivered = 0;
  std::size_t reads = 0;
  std::size_t reads_after_end = 0;
  const ByteReader read = [&](std::span<char> buffer) {
    if (delivered >= expected.end && !expected.ended) ++reads_after_end;
    std::size_t n = std::min(buffer.size(), input.size() - delivered);
    if (!pieces.empty()) {
      n = std::min<std::size_t>(n, static_cast<unsigned char>(pieces[reads % pieces.size()]) + 1u);
    }
    std::copy_n(input.data() + delivered, n, buffer.data());
    delivered += n;
    ++reads;
    return InputRead{n, false};
  };

  std::string token;
  ReadToken(read, [&token](std::string_view piece) {
    Check(!piece.empty(), "an empty piece");
    token += piece;
    return true;
  });
  Check(token == expected.token, "the token differs from the reference reading");
  // The token ended at white space: a read past it would wait on a terminal.
  Check(reads_after_end == 0, "a read after the white space that ends the token");

  delivered = 0;
  reads = 0;
  reads_after_end = 0;
  const std::int64_t index = NaiveSearch(text, expected.token);
  const TokenMatch match = FindToken(read, text, held);
  Check(match.index == index, "FindToken's offset differs from a naive search");
  Check(match.size == (index == -1 ? 0 : expected.token.size()), "FindToken's size is wrong");
  Check(reads_after_end == 0, "FindToken read after the white space that ends the token");
  return 0;
}
