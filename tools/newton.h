// Newton's iterations for the two irrational steps of pi (pi_fixed.cpp):
// 1/sqrt(10005) and the reciprocal of the series' T, in binary fixed point.
// Each starts from an exact seed of at most kNewtonSeedBits bits and
// about doubles its precision a step, every product going through Multiply,
// so the result does not depend on the number of threads. The proofs of the
// bounds are in newton.cpp.

#pragma once

#include <gmpxx.h>

// Newton's iteration starts from an exact root or quotient of at most this
// many bits, which GMP computes in well under a millisecond; precisions up to
// it take no step at all.
constexpr long kNewtonSeedBits = 4096;

// Sets z to 2^p / sqrt(10005) within a factor 1 +- 2^(8 - p), that is
// sqrt(10005) z = 2^p (1 + e) with |e| <= 2^(8 - p), for p >= 64.
void InverseSquareRoot(mpz_class& z, long p, int threads);

// Sets y to 2^p / t within a factor 1 +- 2^(4 - p), for p >= 64, where
// t = d / 2^n lies in [1/2, 1) for the n bits of d > 0: y ~ 2^(p + n) / d,
// that is y t = 2^p (1 + e) with |e| <= 2^(4 - p).
void Reciprocal(mpz_class& y, const mpz_class& d, long p, int threads);
