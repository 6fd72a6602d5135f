// Numbers held as their prime factors, for taking the common factors out of
// the series' terms (series.cpp): a sieve that factors the terms' small
// factors, and products, greatest common divisors and the number itself over
// the factored form.

#pragma once

#include <gmpxx.h>

#include <cstdint>
#include <utility>
#include <vector>

// The smallest prime factor of every odd number up to a limit: 0 where the
// number is prime (or 1). A composite below 2^32 has one below 2^16, so two
// bytes hold it: 42 MB for the 4.2 * 10^7 that 100,000,000 digits reach.
struct Sieve {
  std::vector<std::uint16_t> smallest;  // of 2 i + 1, at i
};

// The sieve of the odd numbers up to `limit` (below 2^32).
Sieve MakeSieve(unsigned long limit);

// A number's odd part as (prime, exponent) pairs in increasing prime order.
using Factors = std::vector<std::pair<std::uint32_t, std::uint32_t>>;

// Appends the factors of odd n <= the sieve's limit, their exponents times
// `times`, in any order.
void AppendFactors(const Sieve& sieve, unsigned long n, std::uint32_t times, Factors& out);

// Sorts the pairs by prime and adds up the exponents of equal primes.
void Normalize(Factors& f);

// The product of the numbers that a and b stand for.
Factors Merged(const Factors& a, const Factors& b);

// Takes the greatest common divisor out of a and b and returns it.
Factors TakeCommon(Factors& a, Factors& b);

// The number that f, not empty, stands for.
mpz_class Product(const Factors& f);
