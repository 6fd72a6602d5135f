#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

// The oracle the searches are checked against: every start in turn, compared
// byte for byte. O(n m), for test-sized texts only.
inline std::int64_t NaiveSearch(std::string_view text, std::string_view needle) {
  for (std::size_t i = 0; i + needle.size() <= text.size(); ++i) {
    if (text.compare(i, needle.size(), needle) == 0) return static_cast<std::int64_t>(i);
  }
  return -1;
}
