#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// The oracle the console's UTF-8 to UTF-16 conversion is checked against,
// written from the definitions alone rather than from a table of byte ranges:
// the encoding of every Unicode scalar value, each looked up whole, and a
// maximal subpart as the Unicode Standard defines it, the longest run at an
// offset that begins no whole encoding which is the start of some encoding, or
// else one byte. Each becomes U+FFFD. The tables are built once, from the
// 1,112,064 encodings; a lookup is a binary search in them.

// One character, or one maximal subpart, of a decoded text.
struct NaiveUtf8Unit {
  std::size_t begin;
  std::size_t length;
  char32_t c;
};

namespace naive_utf8 {

// A run of up to 4 bytes as one number, its length in the top bits, so that
// runs of different lengths never compare equal.
inline std::uint64_t Key(std::string_view run) {
  std::uint64_t key = 0;
  for (const char byte : run) key = key << 8 | static_cast<unsigned char>(byte);
  return key | std::uint64_t{run.size()} << 32;
}

// The encoding of a scalar value, by the bit patterns of the standard's table of
// UTF-8 forms.
inline std::string Encode(char32_t c) {
  const auto byte = [](char32_t bits) { return static_cast<char>(bits); };
  if (c < 0x80) return {byte(c)};
  if (c < 0x800) return {byte(0xC0 | c >> 6), byte(0x80 | (c & 0x3F))};
  if (c < 0x10000)
    return {byte(0xE0 | c >> 12), byte(0x80 | (c >> 6 & 0x3F)), byte(0x80 | (c & 0x3F))};
  return {byte(0xF0 | c >> 18), byte(0x80 | (c >> 12 & 0x3F)), byte(0x80 | (c >> 6 & 0x3F)),
          byte(0x80 | (c & 0x3F))};
}

struct Tables {
  std::vector<std::pair<std::uint64_t, char32_t>> whole;  // every encoding, by key
  std::vector<std::uint64_t> starts;  // every proper start of an encoding of 2 to 4 bytes
};

inline const Tables& TheTables() {
  static const Tables tables = [] {
    Tables t;
    for (char32_t c = 0; c <= 0x10FFFF; ++c) {
      if (c >= 0xD800 && c <= 0xDFFF) continue;  // surrogates are no scalar values
      const std::string bytes = Encode(c);
      t.whole.emplace_back(Key(bytes), c);
      for (std::size_t k = 1; k < bytes.size(); ++k) {
        t.starts.push_back(Key(std::string_view(bytes).substr(0, k)));
      }
    }
    std::sort(t.whole.begin(), t.whole.end());
    std::sort(t.starts.begin(), t.starts.end());
    t.starts.erase(std::unique(t.starts.begin(), t.starts.end()), t.starts.end());
    return t;
  }();
  return tables;
}

}  // namespace naive_utf8

// The text as its characters and maximal subparts, in order.
inline std::vector<NaiveUtf8Unit> NaiveDecodeUtf8(std::string_view bytes) {
  const naive_utf8::Tables& t = naive_utf8::TheTables();
  std::vector<NaiveUtf8Unit> units;
  std::size_t i = 0;
  while (i < bytes.size()) {
    // A byte below 0x80 is the 1-byte form, by itself; no lookup needed.
    if (static_cast<unsigned char>(bytes[i]) < 0x80) {
      units.push_back({i, 1, static_cast<unsigned char>(bytes[i])});
      ++i;
      continue;
    }
    const std::size_t most = std::min<std::size_t>(4, bytes.size() - i);
    NaiveUtf8Unit unit{i, 1, 0xFFFD};
    bool whole = false;
    for (std::size_t length = 1; length <= most && !whole; ++length) {
      const std::uint64_t key = naive_utf8::Key(bytes.substr(i, length));
      const auto found = std::lower_bound(t.whole.begin(), t.whole.end(),
                                          std::pair<std::uint64_t, char32_t>{key, 0});
      if (found != t.whole.end() && found->first == key) {
        unit = {i, length, found->second};
        whole = true;
      }
    }
    for (std::size_t length = std::min<std::size_t>(3, most); length > 1 && !whole; --length) {
      if (std::binary_search(t.starts.begin(), t.starts.end(),
                             naive_utf8::Key(bytes.substr(i, length)))) {
        unit.length = length;
        break;
      }
    }
    units.push_back(unit);
    i += unit.length;
  }
  return units;
}

// The UTF-16 of the decoded text: a code point past U+FFFF as a surrogate pair.
inline std::u16string NaiveUtf16(const std::vector<NaiveUtf8Unit>& units) {
  std::u16string utf16;
  for (const NaiveUtf8Unit& unit : units) {
    if (unit.c < 0x10000) {
      utf16 += static_cast<char16_t>(unit.c);
    } else {
      const char32_t v = unit.c - 0x10000;
      utf16 += static_cast<char16_t>(0xD800 + (v >> 10));
      utf16 += static_cast<char16_t>(0xDC00 + (v & 0x3FF));
    }
  }
  return utf16;
}

// The UTF-16 of the text in pieces of at most `piece` bytes, each as many whole
// characters and maximal subparts as fit, so that none is cut between two.
inline std::vector<std::u16string> NaivePieces(std::string_view bytes, std::size_t piece) {
  std::vector<std::u16string> pieces;
  std::vector<NaiveUtf8Unit> units;
  std::size_t begin = 0;
  for (const NaiveUtf8Unit& unit : NaiveDecodeUtf8(bytes)) {
    if (unit.begin + unit.length - begin > piece) {
      pieces.push_back(NaiveUtf16(units));
      units.clear();
      begin = unit.begin;
    }
    units.push_back(unit);
  }
  if (!units.empty()) pieces.push_back(NaiveUtf16(units));
  return pieces;
}
