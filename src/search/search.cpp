// ContainsSubstring: the leftmost occurrence in O(n + m) time and O(1) extra
// space for every input pair, at about the speed of reading the text on
// ordinary input. This is the search's one overview; kernel.h gives a
// kernel's contract, arch/generic/vector.h the vector kernels' code.
//
// - Needles of 1 to kShortNeedleMax (32) bytes, with a vector kernel: the
//   kernel's find_short. A filter passes 64 start positions at a time, a
//   block: for needles of 1 and 2 bytes every needle byte, which is exact;
//   for needles of 7 bytes and more (dates) one aligned 4-byte text word per
//   start, read once, against the needle's word at the start's offset in it;
//   else, and from the first block on which the word filter gives many
//   candidates, four probe bytes (ProbesFor). A block's few candidates (four
//   at most) are confirmed one by one, at most four 8-byte compares each; more
//   are confirmed at once, the needle's bytes compared across the block in
//   vector registers four at a time, up to the first four that leave no start
//   or all m.
//   The bound: a block costs 1 vector compare per register for m = 1, 2 for
//   m = 2, and for longer needles the filter's 4 plus either those four single
//   confirmations or m more: at most m + 4 vector compares per register (36 at
//   m = 32), so m + 4 bytes compared per start, on any text. Two blocks more
//   may be compared whole: the word filter's first block, which overlaps the
//   second, and the last, which ends at the last start and overlaps the one
//   before it. On text of period 1 or 2 ("000...0", "0101...01") the probes
//   pass no start that is not an occurrence, so there only the filter's 4
//   remain, but for those two blocks and the one on which the word filter
//   first gives many candidates.
// - Needles of 1 byte on a CPU without a vector kernel: the C library's
//   memchr.
// - Everything else (longer needles; any needle of 2 bytes or more on a CPU
//   without a vector kernel): the kernel's next_candidate, a filter on the
//   four probe bytes that reads each start's probes once, each candidate
//   confirmed here by comparing the needle 8 bytes at a time. Runs and text
//   of period 1 or 2 pass no probes, and periodic text that agrees with the
//   needle up to its last bytes fails at them, so those cost the filter's
//   pass alone. The bytes compared are counted, 16 at least for each
//   candidate (kNearBytes), and once they pass kCompareBudget (2) times the
//   text passed over plus the needle's length, candidates have stopped paying
//   (runs, periodic text) and Two-Way takes the rest of the text: O(m) to
//   factorise the needle, at most 2n compares. So confirmation compares at
//   most 2(n + m) bytes, and the candidate that crosses that line at most
//   m + 16 more, before Two-Way; there are at most (2(n + m) + m) / 16 + 1
//   candidates, and each call of next_candidate reads its four probes for
//   each start it passes over and at most two blocks of 64 starts more.

#include "search/search.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "search/dispatch.h"
#include "search/kernel.h"
#include "search/two_way.h"
#include "search/work.h"

namespace {

// The bytes that confirming a long needle's candidates may cost, per text
// byte passed over plus the needle's length, before Two-Way takes the rest
// (the overview above gives the bound it makes). On the digits the probes leave about one candidate
// per 10,000 starts and most cost a byte or two, so the count stays far below the budget and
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
  if constexpr (kCountWork) search_work.confirmed += i < size ? i + 1 : i;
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
    if constexpr (kCountWork) search_work.candidates += 1;
    // Every candidate costs the budget kNearBytes: its near bytes, whether or
    // not they agree, or for a needle shorter than that the call that found
    // it, which starts the filter's block anew. So candidates that each fail
    // at their first byte run it out too, at one in 8 starts.
    compared += kNearBytes;
    bool near_agrees = true;
    if (m >= kNearBytes) {
      if constexpr (kCountWork) search_work.confirmed += kNearBytes;
      near_agrees = SameBytes(text.data() + c + near, needle.data() + near, kNearBytes);
    }
    if (near_agrees) {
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
  // The one place the best kernel is kept: BestSearchKernel() asks the CPU at
  // every call, and later searches read its answer here without a call, so
  // that one that ends in the text's first bytes costs little more than
  // reading them.
  static const SearchKernel& kernel = BestSearchKernel();
  return SearchWithKernel(kernel, s, date);
}
