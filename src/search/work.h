#pragma once

#include <cstddef>

// The search's work, counted in the tests' build of it and in no other.
// pi-search-counted (src/search/CMakeLists.txt) compiles the same sources with
// PI_SEARCH_COUNT_WORK, and there each CountWork adds to search_work; in the
// program's build kCountWork is false, every CountWork is empty and
// search_work is never made. The tests hold the counts to the bounds that
// search.cpp's overview states, so that a change that keeps every answer but
// multiplies the work fails.
struct SearchWork {
  std::size_t loaded = 0;      // text bytes a filter or a whole-block compare loaded
  std::size_t compared = 0;    // bytes compared in vector registers, a register's width each
  std::size_t singles = 0;     // candidates a find_short confirmed one at a time
  std::size_t candidates = 0;  // candidates of next_candidate that search.cpp confirmed
  std::size_t confirmed = 0;   // bytes search.cpp compared to confirm them
  std::size_t two_way = 0;     // text bytes Two-Way compared with the needle
};

#ifdef PI_SEARCH_COUNT_WORK
inline constexpr bool kCountWork = true;
#else
inline constexpr bool kCountWork = false;
#endif

inline SearchWork search_work;

inline void CountWork(std::size_t SearchWork::*counter, std::size_t amount) {
  if constexpr (kCountWork) search_work.*counter += amount;
}
