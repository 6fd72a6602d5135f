// Checks ContainsSubstring against a naive search on arbitrary text and query.
//
// Input layout: [n] [the query: n bytes] [the text: the rest]. Both are copied
// into allocations of their exact size, so AddressSanitizer reports a read one
// byte before or past either of them.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "search.h"

namespace {

std::int64_t NaiveSearch(std::string_view s, std::string_view date) {
  for (std::size_t i = 0; i + date.size() <= s.size(); ++i) {
    if (s.substr(i, date.size()) == date) return static_cast<std::int64_t>(i);
  }
  return -1;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::size_t n = std::min<std::size_t>(data[0], size - 1);
  const std::vector<char> date(data + 1, data + 1 + n);
  const std::vector<char> s(data + 1 + n, data + size);
  const std::string_view date_view(date.data(), date.size());
  const std::string_view s_view(s.data(), s.size());
  if (ContainsSubstring(s_view, date_view) != NaiveSearch(s_view, date_view)) std::abort();
  return 0;
}
