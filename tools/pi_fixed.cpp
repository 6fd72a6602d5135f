// pi * 2^bits from the series of chudnovsky.h, with the square root and the
// final quotient taken in binary: the same steps as PiScaled, scaled by a power
// of two instead of a power of ten, so no decimal-to-binary step is needed.

#include "pi_fixed.h"

#include <gmp.h>

#include <algorithm>
#include <thread>

#include "chudnovsky.h"
#include "multiply.h"
#include "parallel.h"

namespace {

// log10(2): 10^scale >= 2^bits * 100 for scale = bits * kDigitsPerBit + 2.
constexpr double kDigitsPerBit = 0.30102999566398120;

// Bits kept of Q and T before the quotient, beyond those of pi * 2^bits.
constexpr long kQuotientGuardBits = 64;

// Owns the numbers of a Series, which chudnovsky.h hands around as mpz_t.
struct OwnedSeries {
  Series sum{};
  OwnedSeries() { mpz_inits(sum.p, sum.q, sum.t, nullptr); }
  ~OwnedSeries() { mpz_clears(sum.p, sum.q, sum.t, nullptr); }
  OwnedSeries(const OwnedSeries&) = delete;
  OwnedSeries& operator=(const OwnedSeries&) = delete;
};

long Bits(const mpz_class& x) { return static_cast<long>(mpz_sizeinbase(x.get_mpz_t(), 2)); }

// root = floor(sqrt(10005) * 2^bits), so sqrt(10005) * 2^bits - 1 < root.
// 2 * bits fits in mp_bitcnt_t (unsigned long) because bits fits in long.
void SquareRoot(mpz_class& root, long bits) {
  root = 10005;
  root <<= 2 * static_cast<mp_bitcnt_t>(bits);
  mpz_sqrt(root.get_mpz_t(), root.get_mpz_t());
}

}  // namespace

void PiFixedPoint(mpz_class& x, long bits, int threads, Progress& progress) {
  // The series summed for `scale` decimal digits, 10^scale >= 100 * 2^bits:
  // its tail (below 10^-14 of the last term kept, relative) and SumSeries' own
  // cut (a factor within 1 +- 2^(-90 - 3.32 scale) on each of Q and T) move
  // pi * 2^bits by far less than 2^-80.
  const auto scale = static_cast<long>(static_cast<double>(bits) * kDigitsPerBit) + 2;
  const long terms = SeriesTerms(scale);

  // The square root does not depend on the series: with threads to spare it
  // is computed while the series runs.
  mpz_class root;
  std::thread side;
  if (threads >= 2) side = TryStart([&] { SquareRoot(root, bits); });

  BeginPhase(progress, "series", SeriesWork(terms, threads));
  OwnedSeries series;
  SumSeries(series.sum, terms, scale, threads, progress);
  EndPhase(progress);

  BeginPhase(progress, "square root and division", 0);
  if (side.joinable()) {
    side.join();
  } else {
    SquareRoot(root, bits);
  }
  mpz_class q;
  mpz_class t;
  mpz_swap(q.get_mpz_t(), series.sum.q);
  mpz_swap(t.get_mpz_t(), series.sum.t);
  const long shift = series.sum.shift;
  // Q = q * 2^shift and T, both positive, are cut to `precision` bits by
  // flooring each divided by the same 2^cut. Each then has at least
  // `precision` bits and loses less than 1, a factor within 1 - 2^(1 -
  // precision), so Q / T moves by a factor within 1 +- 2^(3 - precision);
  // against pi * 2^bits < 2^(bits + 2) that is less than 2^(5 - 64) units.
  const long precision = bits + kQuotientGuardBits;
  const long cut = std::max(0L, std::min(Bits(q) + shift, Bits(t)) - precision);
  if (cut >= shift) {
    q >>= static_cast<mp_bitcnt_t>(cut - shift);
  } else {
    q <<= static_cast<mp_bitcnt_t>(shift - cut);
  }
  t >>= static_cast<mp_bitcnt_t>(cut);
  // x = floor(426880 * root * Q / T). Against the true pi * 2^bits the root,
  // low by less than 1 of about 100 * 2^bits, lowers x by less than 0.04; the
  // floor by less than 1; the cuts above move it by less than 2^-59. So x is
  // low by less than 1.05 and high by less than 2^-58: within
  // kPiFixedPointError.
  static_assert(kPiFixedPointError >= 2);
  Multiply(x, root, q, threads);
  x *= 426880U;
  mpz_tdiv_q(x.get_mpz_t(), x.get_mpz_t(), t.get_mpz_t());
  EndPhase(progress);
}
