// Chudnovsky's series for pi, summed exactly by binary splitting:
//   pi = 426880 * sqrt(10005) * Q / T
// with Q and T the products and sums of the series' terms. All arithmetic is on
// GMP integers; "scaled" values are multiplied by 10^scale and floored.

#pragma once

#include <gmp.h>

#include "progress.h"

// P, Q and T of a range of terms, with Q kept as q * 2^shift: the twos of Q are
// about a sixth of its bits, and a shift costs far less than the
// multiplications they would otherwise take part in.
struct Series {
  mpz_t p, q, t;
  long shift;
};

// The number of terms that settles `scale` digits, with a term to spare.
long SeriesTerms(long scale);

// The units of work SumSeries reports for `terms` terms on `threads` threads.
long long SeriesWork(long terms, int threads);

// Sums the first `terms` terms into sum (Q = sum.q * 2^sum.shift; sum.p is left unset: only
// a left neighbour needs it), to the precision PiScaled needs for `scale`:
// both may come out divided by one power of two, each within a factor
// 1 +- 2^(-90 - 3.32 scale). Shares the work among `threads` threads; the
// result does not depend on their number. sum's members must be initialised.
void SumSeries(Series& sum, long terms, long scale, int threads, Progress& progress);

// root = floor(sqrt(10005) * 10^scale). root must be initialised.
void SquareRootScaled(mpz_t root, long scale);

// pi = floor(426880 * root * Q / T), after cutting Q and T to the precision
// `scale` needs. Against the true pi * 10^scale the result is low by less than
// 1.1 and high by less than 10^-17 (see the body), so any digit with one more
// digit below it that is neither all 0s nor all 9s is exact. Overwrites sum.q and
// sum.t. pi must be initialised.
void PiScaled(mpz_t pi, Series& sum, const mpz_t root, long scale);
