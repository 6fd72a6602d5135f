#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "white_space.h"

// The oracle the token reader is checked against, written from the white-space
// rules alone: decode UTF-8 to code points (each ill-formed sequence one
// maximal subpart, as Unicode's U+FFFD substitution practice has it), skip
// white-space code points, collect the bytes of the others.

struct Unit {
  std::size_t length;  // bytes the unit spans, at least 1
  bool white_space;    // false for every ill-formed unit
};

// The unit that starts at `bytes[i]`: a well-formed UTF-8 sequence, or else the
// longest prefix of one (never less than one byte), which stands for U+FFFD.
// The ranges are those of the Unicode Standard's table of well-formed sequences.
inline Unit NextUnit(std::string_view bytes, std::size_t i) {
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

struct Reference {
  std::string token;
  std::size_t end;  // offset just past the white space that ends the token
  bool ended;       // the token ran to the end of input, or there was none
};

inline Reference ReadReference(std::string_view input) {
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
