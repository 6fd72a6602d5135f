#include "newton.h"

#include <gmp.h>

#include <algorithm>
#include <cstddef>
#include <vector>

#include "fixed_point.h"
#include "multiply.h"

namespace {

// The precisions an iteration passes through on its way up to `bits`, from
// one of at most kNewtonSeedBits: each step may at most double a precision less
// `loss` bits.
std::vector<long> Precisions(long bits, long loss) {
  std::vector<long> chain{bits};
  while (chain.back() > kNewtonSeedBits) chain.push_back((chain.back() + loss + 1) / 2);
  std::reverse(chain.begin(), chain.end());
  return chain;
}

}  // namespace

// The seed floor(sqrt(floor(2^2p / 10005))) = floor(2^p / sqrt(10005)) is
// below by less than 1 out of more than 2^(p - 6.65). A step from z = Z / 2^p
// to p' <= 2p - 10 bits computes, exactly, E = 2^2p - 10005 Z^2, that is
// E / 2^2p = 1 - 10005 z^2 = -2e - e^2, and z' = z + z (E / 2^2p) / 2 -
// theta, where the floor of the last product leaves 0 <= theta < 2^-p'. Then
//   sqrt(10005) z' = (1 + e)(1 - e - e^2 / 2) - sqrt(10005) theta
//                  = 1 - 3e^2 / 2 - e^3 / 2 - sqrt(10005) theta,
// so |e'| <= 1.5 e^2 (1 + |e| / 3) + 100.03 * 2^-p' <= (96.1 + 100.03) 2^-p',
// as e^2 <= 2^(16 - 2p) <= 2^(6 - p'): within 2^(8 - p') again.
void InverseSquareRoot(mpz_class& z, long p, int threads) {
  const std::vector<long> chain = Precisions(p, 10);
  const long seed = chain.front();
  z = 1;
  z <<= static_cast<mp_bitcnt_t>(2 * seed);
  z /= 10005;
  z = sqrt(z);
  for (size_t i = 1; i < chain.size(); ++i) {
    const long from = chain[i - 1];
    const long to = chain[i];
    // Z has about from - 7 bits and |E| < 2^(from + 10), so both products
    // are of numbers of `from` bits.
    mpz_class e;
    Multiply(e, z, z, threads);
    e *= 10005U;
    e = Shifted(mpz_class(1), 2 * from) - e;
    Multiply(e, z, e, threads);
    z = Shifted(z, to - from) + Shifted(e, to - 3 * from - 1);
  }
}

// Each step uses only the top m = p' + 4 bits of d, d_m, with t_m = d_m / 2^m
// in [t (1 - eta), t], eta <= 2^(1 - m). The seed floor(2^(m + p) / d_m) is
// then low by less than 2^-p and high by less than a factor 1 + 2^(-2 - p).
// A step from y = Y / 2^p (with y t = 1 + e) to p' <= 2p - 6 bits computes
// E = 2^(m + p) - d_m Y exactly, that is e_m = 1 - t_m y, keeps its floor in
// units of 2^-m, e_s (e_m - 2^-m < e_s <= e_m), and sets y' = y + y e_s -
// theta with 0 <= theta < 2^-p' from the floor of the product. Since
// y (2 - t_m y) = (1 - e^2 + eta (1 + e)^2) / t,
//   t y' - 1 = -e^2 + eta (1 + e)^2 - t (y (e_m - e_s) + theta),
// and |e'| <= e^2 + 2^(-3 - p') 1.01 + 2^(-3 - p') + 2^-p' <= 5.26 * 2^-p',
// as e^2 <= 2^(8 - 2p) <= 2^(2 - p'): within 2^(4 - p') again.
void Reciprocal(mpz_class& y, const mpz_class& d, long p, int threads) {
  const long n = Bits(d);
  const std::vector<long> chain = Precisions(p, 6);
  mpz_class top;
  const long seed = chain.front();
  Top(top, d, 0, seed + 4);
  y = Shifted(mpz_class(1), 2 * seed + 4) / top;
  for (size_t i = 1; i < chain.size(); ++i) {
    const long from = chain[i - 1];
    const long to = chain[i];
    const long m = to + 4;
    // d_m is exact when d has no more than m bits.
    top = Shifted(d, m - n);
    mpz_class e;
    Multiply(e, top, y, threads);
    e = Shifted(mpz_class(1), m + from) - e;
    // |e_m| < 2^(4.1 - from), so e_s has about `from` bits.
    e = Shifted(e, -from);
    Multiply(e, y, e, threads);
    y = Shifted(y, to - from) + Shifted(e, -(from + 4));
  }
}
