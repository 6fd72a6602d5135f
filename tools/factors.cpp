/*
 * Factors odd numbers by table lookup, then multiplies them and removes common divisors on the
 * prime lists alone, so big integers appear only when Product expands a list. AppendFactors may
 * leave primes unsorted or repeated across calls, so such a list must pass through Normalize
 * before Merged or TakeCommon, whose single forward passes rely on strictly increasing primes.
 */
#include "factors.h"

#include <gmp.h>

#include <algorithm>
#include <cstddef>

Sieve MakeSieve(unsigned long limit) {
  Sieve sieve;
  sieve.smallest.assign(limit / 2 + 1, 0);
  for (unsigned long i = 3; i * i <= limit; i += 2) {
    if (sieve.smallest[i / 2] != 0) continue;
    // Odd multiples below i * i have a smaller prime factor and are marked already; the step 2 * i
    // skips the even ones.
    for (unsigned long j = i * i; j <= limit; j += 2 * i) {
      // The first mark wins, as primes come in increasing order: 45 keeps 3 when 5 reaches it.
      if (sieve.smallest[j / 2] == 0) sieve.smallest[j / 2] = static_cast<std::uint16_t>(i);
    }
  }
  return sieve;
}

void AppendFactors(const Sieve& sieve, unsigned long n, std::uint32_t times, Factors& out) {
  while (n > 1) {
    const unsigned long smallest = sieve.smallest[n / 2];
    const unsigned long prime = smallest != 0 ? smallest : n;
    std::uint32_t exponent = 0;
    // With times = 2, n = 45 gives (3, 4) and (5, 2).
    for (; n % prime == 0; n /= prime) exponent += times;
    out.emplace_back(static_cast<std::uint32_t>(prime), exponent);
  }
}

void Normalize(Factors& f) {
  std::sort(f.begin(), f.end());
  size_t kept = 0;
  for (const auto& factor : f) {
    if (kept != 0 && f[kept - 1].first == factor.first) {
      f[kept - 1].second += factor.second;
    } else {
      f[kept++] = factor;
    }
  }
  f.resize(kept);
}

Factors Merged(const Factors& a, const Factors& b) {
  Factors out;
  out.reserve(a.size() + b.size());
  size_t i = 0;
  size_t j = 0;
  while (i < a.size() && j < b.size()) {
    if (a[i].first < b[j].first) {
      out.push_back(a[i++]);
    } else if (b[j].first < a[i].first) {
      out.push_back(b[j++]);
    } else {
      out.emplace_back(a[i].first, a[i].second + b[j].second);
      ++i;
      ++j;
    }
  }
  out.insert(out.end(), a.begin() + static_cast<long>(i), a.end());
  out.insert(out.end(), b.begin() + static_cast<long>(j), b.end());
  return out;
}

// Both lists are compacted in place, the write positions never passing the read ones. 3^4 * 7 and
// 3^2 * 5 return 3^2 and leave 3^2 * 7 and 5.
Factors TakeCommon(Factors& a, Factors& b) {
  Factors common;
  size_t kept_a = 0;
  size_t kept_b = 0;
  size_t j = 0;
  for (size_t i = 0; i < a.size(); ++i) {
    for (; j < b.size() && b[j].first < a[i].first; ++j) b[kept_b++] = b[j];
    auto factor = a[i];
    if (j < b.size() && b[j].first == factor.first) {
      const std::uint32_t shared = std::min(factor.second, b[j].second);
      common.emplace_back(factor.first, shared);
      factor.second -= shared;
      // A pair whose exponent falls to 0 is dropped.
      if (b[j].second != shared) b[kept_b++] = {b[j].first, b[j].second - shared};
      ++j;
    }
    if (factor.second != 0) a[kept_a++] = factor;
  }
  for (; j < b.size(); ++j) b[kept_b++] = b[j];
  a.resize(kept_a);
  b.resize(kept_b);
  return common;
}

namespace {

// The number that f[lo, hi) stands for, by halves so that the large products
// are of equal sizes.
mpz_class ProductOf(const Factors& f, size_t lo, size_t hi) {
  // An empty range would never reach this base case.
  if (hi - lo == 1) {
    mpz_class power;
    mpz_ui_pow_ui(power.get_mpz_t(), f[lo].first, f[lo].second);
    return power;
  }
  const size_t mid = lo + (hi - lo) / 2;
  return ProductOf(f, lo, mid) * ProductOf(f, mid, hi);
}

}  // namespace

mpz_class Product(const Factors& f) { return ProductOf(f, 0, f.size()); }
