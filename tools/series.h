// Chudnovsky's series summed exactly by binary splitting. For a range of
// terms [a, b): P = p(a) ... p(b - 1), Q = q(a) ... q(b - 1) and
//   T / Q = sum over k in [a, b) of
//           p(a) ... p(k) / (q(a) ... q(k)) * (13591409 + 545140134 k),
// with p and q those of Term in series.cpp. With p(0) = q(0) = 1, T / Q of
// [0, n) is the sum of the series' first n terms, which approaches
// 426880 sqrt(10005) / pi. A range is cut in two, each half summed (on its
// share of the threads) and the halves merged: T = T_l Q_r + P_l T_r,
// Q = Q_l Q_r, P = P_l P_r. Q and T come out the same on any number of
// threads.

#pragma once

#include <gmpxx.h>

#include "progress.h"

// Each term of the series adds log2(640320^3 / 1728) ~ 47.11 bits.
constexpr double kBitsPerTerm = 47.11041313821584;

// P, Q and T of a range of terms, with Q kept as q * 2^shift: the twos of Q are
// about a sixth of its bits, and a shift costs far less than the
// multiplications they would otherwise take part in.
struct Series {
  mpz_class p, q, t;
  long shift = 0;
};

// The units of progress SumSeries reports for `terms` on `threads` threads.
long long SeriesWork(long terms, int threads);

// Sums the first `terms` >= 2 terms into sum (Q = sum.q * 2^sum.shift; sum.p
// is left unset), both possibly divided by one power of two, each within a
// factor 1 +- 2^(6 - keep), on `threads` threads.
void SumSeries(Series& sum, long terms, long keep, int threads, Progress& progress);
