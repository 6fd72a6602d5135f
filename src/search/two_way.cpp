#include "search/two_way.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "search/work.h"

namespace {

struct Factorization {
  std::size_t start;   // where the maximal suffix begins
  std::size_t period;  // the period of that suffix
};

// The lexicographically greatest suffix of x[0, m) and its period, ordering
// bytes by `<`, or by `>` when `reversed`. O(m) time: each step advances
// start + j + k.
Factorization MaximalSuffix(const unsigned char* x, std::size_t m, bool reversed) {
  std::size_t start = 0;   // the greatest suffix so far
  std::size_t j = 1;       // the suffix compared with it
  std::size_t k = 0;       // how far they agree
  std::size_t period = 1;  // the period of x[start, j + k)
  while (j + k < m) {
    const unsigned char a = x[j + k];
    const unsigned char b = x[start + k];
    if (a == b) {
      if (k + 1 == period) {
        j += period;
        k = 0;
      } else {
        ++k;
      }
    } else if ((a < b) != reversed) {
      j += k + 1;
      k = 0;
      period = j - start;
    } else {
      start = j;
      j = start + 1;
      k = 0;
      period = 1;
    }
  }
  return {start, period};
}

}  // namespace

std::int64_t TwoWaySearch(std::string_view text, std::string_view needle) {
  const auto* x = reinterpret_cast<const unsigned char*>(needle.data());
  const auto* y = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t m = needle.size();
  const std::size_t n = text.size();
  if (m == 0) return 0;
  if (m > n) return -1;

  // The later of the two maximal suffixes starts a critical factorisation
  // x = x[0, crit) x[crit, m): a mismatch in the right part allows a shift
  // past it, a full match of both parts is an occurrence.
  const Factorization less = MaximalSuffix(x, m, false);
  const Factorization greater = MaximalSuffix(x, m, true);
  const Factorization f = less.start > greater.start ? less : greater;
  const std::size_t crit = f.start;

  if (std::memcmp(x, x + f.period, crit) == 0) {
    // The needle has period f.period: after an occurrence its first m - period
    // bytes are known to match at the next window ("memory").
    const std::size_t period = f.period;
    std::size_t memory = 0;
    for (std::size_t j = 0; j <= n - m;) {
      std::size_t i = std::max(crit, memory);
      while (i < m && x[i] == y[j + i]) ++i;
      if constexpr (kCountWork) search_work.two_way += i - std::max(crit, memory) + (i < m);
      if (i < m) {
        j += i - crit + 1;
        memory = 0;
        continue;
      }
      i = crit;
      while (i > memory && x[i - 1] == y[j + i - 1]) --i;
      if constexpr (kCountWork) search_work.two_way += crit - i + (i > memory);
      if (i <= memory) return static_cast<std::int64_t>(j);
      j += period;
      memory = m - period;
    }
  } else {
    // No period that short: the left part never overlaps its own next window.
    const std::size_t shift = std::max(crit, m - crit) + 1;
    for (std::size_t j = 0; j <= n - m;) {
      std::size_t i = crit;
      while (i < m && x[i] == y[j + i]) ++i;
      if constexpr (kCountWork) search_work.two_way += i - crit + (i < m);
      if (i < m) {
        j += i - crit + 1;
        continue;
      }
      i = crit;
      while (i > 0 && x[i - 1] == y[j + i - 1]) --i;
      if constexpr (kCountWork) search_work.two_way += crit - i + (i > 0);
      if (i == 0) return static_cast<std::int64_t>(j);
      j += shift;
    }
  }
  return -1;
}
