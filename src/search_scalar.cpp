// The portable candidate filter, for CPUs without a vector kernel of ours:
// the C library's memchr finds the first probe byte (vectorised on most
// platforms), then the other probes are checked in place.

#include <cstddef>
#include <cstring>
#include <string_view>

#include "search_kernel.h"

std::size_t NextCandidateScalar(std::string_view s, std::string_view date, std::size_t from) {
  const char* t = s.data();
  const std::size_t starts = s.size() - date.size() + 1;
  const SearchProbes q = ProbesFor(date);  // q.at[0] is 0
  for (std::size_t i = from; i < starts; ++i) {
    const void* hit = std::memchr(t + i, date[0], starts - i);
    if (hit == nullptr) break;
    i = static_cast<std::size_t>(static_cast<const char*>(hit) - t);
    if (ProbesAgree(t + i, date, q)) return i;
  }
  return s.size();
}
