// Checks ContainsSubstring, the search with each kernel this CPU runs, and
// Two-Way alone (which the whole search reaches only on hard inputs) against a
// naive search on arbitrary text and query.
//
// Input layout: [n] [the query: n bytes] [the text: the rest], where n < 128.
// With n >= 128 it is [n] [p] [the text: the rest] instead, and the query is the
// n - 128 bytes of the text at offset p (fewer at its end), so that matches,
// which random bytes seldom give, are as common as misses. Both are copied into
// allocations of their exact size, so AddressSanitizer reports a read one byte
// before or past either of them.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "naive_search.h"
#include "search/dispatch.h"
#include "search/kernel.h"
#include "search/search.h"
#include "search/two_way.h"

namespace {

const std::vector<SearchKernel> kKernels = SupportedSearchKernels();

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  std::string_view s_bytes;
  std::string_view date_bytes;
  if (data[0] < 128) {
    const std::size_t n = std::min<std::size_t>(data[0], size - 1);
    date_bytes = input.substr(1, n);
    s_bytes = input.substr(1 + n);
  } else {
    s_bytes = input.substr(2);
    const std::size_t offset = data[1] % (s_bytes.size() + 1);
    date_bytes = s_bytes.substr(offset, data[0] - 128u);
  }
  const std::vector<char> s(s_bytes.begin(), s_bytes.end());
  const std::vector<char> date(date_bytes.begin(), date_bytes.end());
  const std::string_view s_view(s.data(), s.size());
  const std::string_view date_view(date.data(), date.size());
  const std::int64_t expected = NaiveSearch(s_view, date_view);
  if (ContainsSubstring(s_view, date_view) != expected) std::abort();
  for (const SearchKernel& kernel : kKernels) {
    if (SearchWithKernel(kernel, s_view, date_view) != expected) std::abort();
  }
  if (TwoWaySearch(s_view, date_view) != expected) std::abort();
  return 0;
}
