// Writes arbitrary bytes through WriteConsoleUnits, placed at a piece's edge,
// to a console that takes a fuzzer-chosen number of units a call, and checks
// what the console is offered against the naive decoder of the unit tests: the
// pieces it cuts (whole characters and maximal subparts, as many as fit in 8,192
// bytes), each offered whole at first and then from where the console stopped,
// and every unit taken in order.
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

  // Each call checked as it comes, in time linear in what it takes, so that a
  // console that takes 1 unit a call costs no more than one that takes all.
  const std::vector<std::u16string> pieces = NaivePieces(bytes, kPieceBytes);
  std::size_t piece = 0;
  std::size_t at = 0;  // in pieces[piece]
  WriteConsoleUnits(
      [&](std::u16string_view units) -> std::size_t {
        Check(piece < pieces.size(), "no call once the pieces are written");
        const std::u16string_view expected = std::u16string_view(pieces[piece]).substr(at);
        Check(units.size() == expected.size(), "a call offers the rest of its piece, whole");
        Check(units.back() == expected.back(), "a call offers the rest of its piece");
        const std::size_t took = most == 0 ? units.size() : std::min(units.size(), most);
        Check(units.substr(0, took) == expected.substr(0, took),
              "the units taken are the naive decoder's");
        at += took;
        if (at == pieces[piece].size()) {
          ++piece;
          at = 0;
        }
        return took;
      },
      bytes);
  Check(piece == pieces.size(), "every piece is written");
  return 0;
}
