/*
 * Converts UTF-16 units to UTF-8 in one pass, until the units run out or a Ctrl-Z ends the input.
 * `bytes` needs room for three bytes per unit, the worst case: a surrogate pair takes four for
 * two.
 */
#include "console_units.h"

#include <cstddef>

namespace {

constexpr char16_t kCtrlZ = 0x1A;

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

}  // namespace

InputRead ConsoleUnitsToUtf8(std::u16string_view units, std::span<char> bytes) {
  std::size_t size = 0;
  for (std::size_t i = 0; i < units.size(); ++i) {
    const char16_t unit = units[i];
    // What came before the Ctrl-Z still counts; the rest is dropped.
    if (unit == kCtrlZ) return {size, true};
    char32_t c = unit;
    if (IsHighSurrogate(unit) && i + 1 < units.size() && IsLowSurrogate(units[i + 1])) {
      // D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
      c = 0x10000 + ((c - 0xD800) << 10) + (units[i + 1] - 0xDC00u);
      ++i;
    } else if (IsHighSurrogate(unit) || IsLowSurrogate(unit)) {
      // A high half that ends `units` counts as unpaired too, so a pair must arrive in one call.
      c = 0xFFFD;
    }
    size += PutUtf8(c, bytes, size);
  }
  return {size, false};
}
