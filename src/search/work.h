#pragma once

#include <cstddef>

// The search's work, counted in the tests' build of it and in no other.
// pi-search-counted (src/search/CMakeLists.txt) compiles the same sources with
// PI_SEARCH_COUNT_WORK, where kCountWork is true: there the vector kernels are
// instantiated over Counted<V> (arch/generic/vector.h), which counts their
// compares, and the statements `if constexpr (kCountWork) ...` add to
// search_work. In the program's build those statements are discarded and the
// kernels take V itself, so its code is the same as without them. The tests
// hold the counts to the bounds at the head of search.cpp, so that a change
// that keeps every answer but multiplies the work fails.
struct SearchWork {
  std::size_t compared = 0;        // bytes compared in vector registers, byte by byte
  std::size_t compared_words = 0;  // bytes compared in vector registers, 4-byte word by word
  std::size_t loaded = 0;          // text bytes the portable kernel loaded
  std::size_t singles = 0;         // candidates a find_short confirmed one at a time
  std::size_t candidates = 0;      // candidates of next_candidate that search.cpp confirmed
  std::size_t confirmed = 0;       // bytes search.cpp compared to confirm them
  std::size_t two_way = 0;         // text bytes Two-Way compared with the needle
};

#ifdef PI_SEARCH_COUNT_WORK
inline constexpr bool kCountWork = true;
#else
inline constexpr bool kCountWork = false;
#endif

inline SearchWork search_work;
