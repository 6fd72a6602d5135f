// Small operations on binary fixed-point numbers held in mpz_class, shared by
// the series (series.cpp), Newton's iterations (newton.cpp) and pi
// (pi_fixed.cpp).

#pragma once

#include <gmp.h>
#include <gmpxx.h>

// The bits of x's magnitude; 1 for 0.
inline long Bits(const mpz_class& x) { return static_cast<long>(mpz_sizeinbase(x.get_mpz_t(), 2)); }

// Releases x's memory (assigning 0 would keep it).
inline void Free(mpz_class& x) { mpz_class().swap(x); }

// x * 2^shift, floored; shift may be negative.
inline mpz_class Shifted(const mpz_class& x, long shift) {
  mpz_class result;
  if (shift >= 0) {
    mpz_mul_2exp(result.get_mpz_t(), x.get_mpz_t(), static_cast<mp_bitcnt_t>(shift));
  } else {
    mpz_fdiv_q_2exp(result.get_mpz_t(), x.get_mpz_t(), static_cast<mp_bitcnt_t>(-shift));
  }
  return result;
}

// The top `bits` bits of a positive x * 2^shift: returns c with top =
// floor(x * 2^(shift - c)) of exactly `bits` bits, so x * 2^shift lies in
// [top, top + 1) * 2^c, within a factor 1 + 2^(1 - bits) of top * 2^c.
inline long Top(mpz_class& top, const mpz_class& x, long shift, long bits) {
  const long c = Bits(x) + shift - bits;
  top = Shifted(x, shift - c);
  return c;
}
