// ContainsSubstring: the leftmost occurrence in O(n + m) time and O(1) extra
// space for every input pair, at about the speed of reading the text on
// ordinary input.
//
// - Needles of 1 to 32 bytes, with a vector kernel: the kernel's find_short.
//   A filter passes 64 start positions at a time: for needles of 1 and 2
//   bytes, every needle byte, which is exact; for needles of 7 bytes and more (dates), one
//   aligned 4-byte text word per start, read once, against the needle's word
//   at the start's offset in it; else, and on text that gives the word filter
//   many candidates, four probe bytes. A block's few
//   candidates (four at most) are confirmed one by one, at most four 8-byte
//   compares each; more are confirmed at once, all m needle bytes compared in
//   vector registers. At most m + 4 vector compares per register of a block,
//   so linear with a constant bound by 32 even on text such as "000...0";
//   text of period 1 or 2 passes no probes at all.
// - Needles of 1 byte on a CPU without a vector kernel: the C library's
//   memchr.
// - Everything else (longer needles; any needle of 2 bytes or more on a CPU
//   without a vector kernel): the kernel's candidate filter on four probe bytes chosen
//   anywhere in the needle (ProbesFor), each candidate confirmed by comparing
//   the needle 8 bytes at a time. Runs and text of period 1 or 2 pass no
//   probes, and periodic text that agrees with the needle up to its last
//   bytes fails at them, so those cost the filter's pass alone. The bytes
//   compared are counted, and once they pass kCompareBudget times the text
//   passed over plus the needle's length, candidates have stopped paying
//   (runs, periodic text) and Two-Way takes the rest of the text: O(m) to
//   factorise the needle, at most 2n compares. So confirmation costs at most
//   2(n + m) compares in all, before Two-Way.

#include "search/search.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "search/kernel.h"
#include "search/two_way.h"

namespace {

// The bytes that confirming a long needle's candidates may cost, per text
// byte passed over plus the needle's length, before Two-Way takes the rest:
// it bounds confirmation at 2(n + m) compares, and Two-Way adds at most 2n.
// On the digits the probes leave about one candidate per 10,000 starts and
// most cost a byte or two, so the count stays far below the budget and
// Two-Way never starts (the benchmark's "digits/long" rows). Where the probes
// let many starts through, such as a needle that differs from a periodic text
// only between probes, each start is a candidate costing up to m bytes: the
// budget runs out within a few of them, and Two-Way's linear time takes the
// rest.
constexpr std::size_t kCompareBudget = 2;

// A candidate is first compared on this many needle bytes from its first
// probe on (or up to its end), where the filter has just read the text: on
// the digits nearly every false candidate fails there. Its start lies m bytes
// back, out of the cache for a needle of megabytes, so confirming from the
// start would fetch a cold line for nearly every candidate.
constexpr std::size_t kNearBytes = 16;

// How many leading bytes a and b share, of the first `size`.
std::size_t CommonPrefix(const char* a, const char* b, std::size_t size) {
  std::size_t i = 0;
  for (; i + 8 <= size; i += 8) {
    if (std::memcmp(a + i, b + i, 8) != 0) break;
  }
  while (i < size && a[i] == b[i]) ++i;
  return i;
}

// SearchWithKernel for needles that no find_short takes: 1 < m <= text.size().
// Apart from the short paths so that they set up nothing of it (its frame
// holds the probes).
[[gnu::noinline]] std::int64_t SearchLong(const SearchKernel& kernel, std::string_view text,
                                          std::string_view needle) {
  const std::size_t m = needle.size();
  const Probes probes = ProbesFor(needle);
  const std::size_t near = m < kNearBytes ? 0 : std::min(probes.at[0], m - kNearBytes);
  std::size_t compared = 0;
  for (std::size_t c = kernel.next_candidate(text, needle, probes, 0); c != text.size();
       c = kernel.next_candidate(text, needle, probes, c + 1)) {
    if (m >= kNearBytes && !SameBytes(text.data() + c + near, needle.data() + near, kNearBytes)) {
      compared += kNearBytes;
    } else {
      const std::size_t same = CommonPrefix(text.data() + c, needle.data(), m);
      if (same == m) return static_cast<std::int64_t>(c);
      compared += same + 1;
    }
    if (compared > kCompareBudget * (c + m)) {
      const std::int64_t rest = TwoWaySearch(text.substr(c + 1), needle);
      return rest < 0 ? -1 : static_cast<std::int64_t>(c + 1) + rest;
    }
  }
  return -1;
}

}  // namespace

std::int64_t SearchWithKernel(const SearchKernel& kernel, std::string_view text,
                              std::string_view needle) {
  const std::size_t m = needle.size();
  if (m == 0) return 0;
  if (m > text.size()) return -1;
  if (m <= kShortNeedleMax && kernel.find_short != nullptr) return kernel.find_short(text, needle);
  if (m == 1) return MemchrOffset(text, needle[0]);
  return SearchLong(kernel, text, needle);
}

std::int64_t ContainsSubstring(std::string_view s, std::string_view date) {
  // BestSearchKernel()'s answer, kept from the first call: later calls read it
  // without a call, so that a search that ends in the text's first bytes costs
  // little more than reading them.
  static const SearchKernel& kernel = BestSearchKernel();
  return SearchWithKernel(kernel, s, date);
}
