// The portable candidate filter, for CPUs without a vector kernel of ours:
// the C library's memchr finds the first probe byte (vectorised on most
// platforms), then the other probes are checked in place.

#include <cstddef>
#include <cstring>
#include <string_view>

#include "search_kernel.h"

namespace {

std::size_t NextCandidate(std::string_view text, std::string_view needle, const Probes& probes,
                          std::size_t from) {
  const char* t = text.data();
  const std::size_t starts = text.size() - needle.size() + 1;
  for (std::size_t i = from; i < starts; ++i) {  // probes.at[0] is 0
    const void* hit = std::memchr(t + i, needle[0], starts - i);
    if (hit == nullptr) break;
    i = static_cast<std::size_t>(static_cast<const char*>(hit) - t);
    if (ProbesAgree(t + i, needle, probes)) return i;
  }
  return text.size();
}

}  // namespace

constexpr SearchKernel kSearchKernelScalar{"scalar", nullptr, NextCandidate};
