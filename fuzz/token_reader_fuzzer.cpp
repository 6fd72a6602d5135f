// Feeds arbitrary bytes to ReadToken, in pieces of fuzzer-chosen sizes, and
// checks the token against a reference reading written from the white-space
// rules alone: decode UTF-8 to code points (each ill-formed sequence one maximal
// subpart, as Unicode's U+FFFD substitution practice has it), skip white-space
// code points, collect the bytes of the others. Then feeds the same bytes to
// FindToken with a fuzzer-chosen held size, mostly tiny so that its long path
// runs, and checks its answer against a naive search of the reference token in
// a text cut from the input itself, where the token, or much of it, recurs.
// The reader checks that each buffer it is offered lies within the reader's
// one buffer and fills all of it, so that AddressSanitizer sees room offered
// past its end.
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
#include "reference_token.h"
#include "token_reader.h"
#include "token_search.h"

namespace {

// Stops the run with a finding that names the broken promise.
void Check(bool holds, const char* promise) {
  if (holds) return;
  std::fprintf(stderr, "token reader: %s\n", promise);
  std::abort();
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
  // The first read is offered the whole buffer; every later one a part of it.
  const char* first = nullptr;
  const ByteReader read = [&](std::span<char> buffer) {
    if (delivered >= expected.end && !expected.ended) ++reads_after_end;
    if (first == nullptr) {
      first = buffer.data();
      Check(buffer.size() == kReadBufferSize, "the first read is offered less than the buffer");
    }
    Check(!buffer.empty() && buffer.data() >= first &&
              buffer.data() + buffer.size() <= first + kReadBufferSize,
          "a read offered room outside the buffer");
    std::size_t n = std::min(buffer.size(), input.size() - delivered);
    if (!pieces.empty()) {
      n = std::min<std::size_t>(n, static_cast<unsigned char>(pieces[reads % pieces.size()]) + 1u);
    }
    std::copy_n(input.data() + delivered, n, buffer.data());
    // Bytes past those read are the reader's to scribble on, as a read system
    // call may; under AddressSanitizer, room offered past the buffer's end
    // fails here. A continuation byte, so that a reader that looked at them
    // would take them for part of a character.
    std::fill(buffer.begin() + static_cast<std::ptrdiff_t>(n), buffer.end(), '\x80');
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
  first = nullptr;
  const std::int64_t index = NaiveSearch(text, expected.token);
  const TokenMatch match = FindToken(read, text, held);
  Check(match.index == index, "FindToken's offset differs from a naive search");
  Check(match.size == (index == -1 ? 0 : expected.token.size()), "FindToken's size is wrong");
  Check(reads_after_end == 0, "FindToken read after the white space that ends the token");
  return 0;
}
