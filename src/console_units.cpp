#include "console_units.h"

#include <algorithm>
#include <array>
#include <cstddef>

namespace {

constexpr char16_t kCtrlZ = 0x1A;
constexpr char32_t kReplacement = 0xFFFD;

bool IsHighSurrogate(char16_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool IsLowSurrogate(char16_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

// Writes c as UTF-8 at bytes[at]; returns the bytes written.
std::size_t PutUtf8(char32_t c, std::span<char> bytes, std::size_t at) {
  const auto put = [&](std::size_t k, char32_t bits) { bytes[at + k] = static_cast<char>(bits); };
  if (c < 0x80) {
    put(0, c);
    return 1;
  }
  if (c < 0x800) {
    put(0, 0xC0 | c >> 6);
    put(1, 0x80 | (c & 0x3F));
    return 2;
  }
  if (c < 0x10000) {
    put(0, 0xE0 | c >> 12);
    put(1, 0x80 | (c >> 6 & 0x3F));
    put(2, 0x80 | (c & 0x3F));
    return 3;
  }
  put(0, 0xF0 | c >> 18);
  put(1, 0x80 | (c >> 12 & 0x3F));
  put(2, 0x80 | (c >> 6 & 0x3F));
  put(3, 0x80 | (c & 0x3F));
  return 4;
}

// One character of UTF-8, or one maximal subpart of bytes that are none.
struct Decoded {
  std::size_t length;
  char32_t c;  // kReplacement for a subpart
};

// Decodes the character that begins bytes[0], which must exist. The second byte's
// range depends on the first, as the Unicode Standard's table of well-formed
// sequences has it: that range is what keeps out overlong forms (E0 80..9F, F0
// 80..8F), surrogates (ED A0..BF) and code points past U+10FFFF (F4 90..BF).
Decoded DecodeUtf8(std::string_view bytes) {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(bytes[k]); };
  const unsigned char lead = byte(0);
  if (lead < 0x80) return {1, lead};
  std::size_t continuations = 0;
  unsigned char low = 0x80;
  unsigned char high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    continuations = 1;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    continuations = 2;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    continuations = 3;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return {1, kReplacement};  // a continuation byte, C0, C1 or F5..FF: begins nothing
  }
  // The lead's own bits: 5, 4 or 3 of them.
  char32_t c = lead & (0x7Fu >> (continuations + 1));
  for (std::size_t k = 1; k <= continuations; ++k) {
    if (k == bytes.size() || byte(k) < low || byte(k) > high) return {k, kReplacement};
    c = c << 6 | (byte(k) & 0x3Fu);
    low = 0x80;
    high = 0xBF;
  }
  return {continuations + 1, c};
}

}  // namespace

InputRead ConsoleUnitsToUtf8(std::u16string_view units, std::span<char> bytes) {
  std::size_t size = 0;
  for (std::size_t i = 0; i < units.size(); ++i) {
    const char16_t unit = units[i];
    if (unit == kCtrlZ) return {size, true};
    char32_t c = unit;
    if (IsHighSurrogate(unit) && i + 1 < units.size() && IsLowSurrogate(units[i + 1])) {
      c = 0x10000 + ((c - 0xD800) << 10) + (units[i + 1] - 0xDC00u);
      ++i;
    } else if (IsHighSurrogate(unit) || IsLowSurrogate(unit)) {
      c = kReplacement;
    }
    size += PutUtf8(c, bytes, size);
  }
  return {size, false};
}

ConsolePiece Utf8ToConsoleUnits(std::string_view bytes,
                                std::span<char16_t, kConsolePieceBytes> units) {
  ConsolePiece piece{0, 0};
  while (piece.bytes < std::min(bytes.size(), kConsolePieceBytes)) {
    const Decoded decoded = DecodeUtf8(bytes.substr(piece.bytes));
    if (piece.bytes + decoded.length > kConsolePieceBytes) break;
    piece.bytes += decoded.length;
    // A unit per byte at most: a pair takes 2 of a character's 4 bytes.
    if (decoded.c < 0x10000) {
      units[piece.units++] = static_cast<char16_t>(decoded.c);
    } else {
      units[piece.units++] = static_cast<char16_t>(0xD800 + ((decoded.c - 0x10000) >> 10));
      units[piece.units++] = static_cast<char16_t>(0xDC00 + (decoded.c & 0x3FF));
    }
  }
  return piece;
}

std::size_t ConsoleReadRoom(std::size_t size) {
  const std::size_t units = std::min(size / 3, kConsoleReadUnits);
  return units < 2 ? 0 : units - 1;
}

InputRead ReadConsoleUnits(const ConsoleUnitReader& read, std::span<char> bytes) {
  const std::size_t room = ConsoleReadRoom(bytes.size());
  if (room == 0) return {0, true};
  std::array<char16_t, kConsoleReadUnits> units;
  std::size_t got = read(std::span(units).first(room));
  if (got == 0) return {0, true};
  if (IsHighSurrogate(units[got - 1])) got += read(std::span(units).subspan(got, 1));
  return ConsoleUnitsToUtf8({units.data(), got}, bytes);
}

void WriteConsoleUnits(const ConsoleUnitWriter& write, std::string_view bytes) {
  std::array<char16_t, kConsolePieceBytes> units;
  while (!bytes.empty()) {
    const ConsolePiece piece = Utf8ToConsoleUnits(bytes, units);
    bytes.remove_prefix(piece.bytes);
    std::u16string_view rest(units.data(), piece.units);
    while (!rest.empty()) {
      const std::size_t wrote = write(rest);
      if (wrote == 0) return;
      rest.remove_prefix(wrote);
    }
  }
}
