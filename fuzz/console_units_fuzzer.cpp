// Writes arbitrary bytes through WriteConsoleUnits, placed at a piece's edge,
// to a console that takes a fuzzer-chosen number of units a call, and checks
// what the console was offered against the naive decoder of the unit tests:
// taking every call whole, the pieces it cuts (whole characters and maximal
// subparts, as many as fit in 8,192 bytes); taking them in part, every call the
// rest of its piece, and the units taken, all of them in order.
//
// Input layout: [edge] [most] [the bytes to write]. edge < 0xF0 puts the bytes
// 8,192 - edge % 8 bytes into the output, behind plain digits; otherwise they
// are the whole output. most is the units the console takes a call, 0 for all.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "console_units.h"
#include "naive_utf8.h"

namespace {

// Pieces of at most 8,192 bytes, as the console layer promises.
constexpr std::size_t kPieceBytes = 8192;

// Stops the run with a finding that names the broken promise.
void Check(bool holds, const char* promise) {
  if (holds) return;
  std::fprintf(stderr, "console units: %s\n", promise);
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view rest(reinterpret_cast<const char*>(data), size);
  if (rest.size() < 2) return 0;
  const auto edge = static_cast<unsigned char>(rest[0]);
  const std::size_t most = static_cast<unsigned char>(rest[1]);
  rest.remove_prefix(2);
  std::string bytes;
  if (edge < 0xF0) bytes.assign(kPieceBytes - edge % 8u, '7');
  bytes += rest;

  std::vector<std::u16string> calls;
  std::u16string taken;
  WriteConsoleUnits(
      [&](std::u16string_view units) -> std::size_t {
        Check(!units.empty() && units.size() <= kPieceBytes, "a call offers 1 to 8,192 units");
        calls.emplace_back(units);
        const std::size_t took = most == 0 ? units.size() : std::min(units.size(), most);
        taken.append(units.substr(0, took));
        return took;
      },
      bytes);

  const std::vector<std::u16string> pieces = NaivePieces(bytes, kPieceBytes);
  if (most == 0) {
    Check(calls == pieces, "the pieces are the naive decoder's, one call each");
    return 0;
  }
  std::u16string whole;
  for (const std::u16string& piece : pieces) whole += piece;
  Check(taken == whole, "the units taken are the naive decoder's, in order");
  // Each call offers the rest of its piece: what the calls before it in the
  // piece left, which ends where the piece does.
  std::size_t piece = 0;
  std::size_t left = pieces.empty() ? 0 : pieces[0].size();
  for (const std::u16string& call : calls) {
    if (left == 0) {
      Check(++piece < pieces.size(), "no call once the pieces are written");
      left = pieces[piece].size();
    }
    Check(call.size() == left, "a call offers the rest of its piece");
    left -= std::min(call.size(), most);
  }
  return 0;
}
