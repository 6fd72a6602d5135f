// pi from Chudnovsky's series, in binary fixed point:
//   pi = 426880 sqrt(10005) Q / T = 426880 * 10005 * Q / (sqrt(10005) T)
// with Q and T the products and sums of the series' terms, summed exactly by
// binary splitting (series.h); 1/sqrt(10005) and 1/T by Newton's iteration
// (newton.h). Every large product goes through Multiply, so the digits never
// depend on the number of threads: only which thread does which exact product
// changes.

#include "pi_fixed.h"

#include <gmp.h>

#include <thread>

#include "fixed_point.h"
#include "multiply.h"
#include "newton.h"
#include "parallel.h"
#include "series.h"

namespace {

// The bits carried beyond the ones asked for, which absorb the rounding of
// every step: the relative errors of all steps below add up to less than
// 2^(9 - precision) (see PiFixedPoint), which these 64 bits make 2^-55 of a
// unit of the result.
constexpr long kRoundingGuardBits = 64;

}  // namespace

void PiFixedPoint(mpz_class& x, long bits, int threads, Progress& progress) {
  const long precision = bits + kRoundingGuardBits;
  // The terms shrink by more than 2^47.11 each, and the linear factor of term
  // k is at most 41.1 k times that of term 0; so the tail after n terms is
  // below 2^(-47.11 n) 42 n of the sum. With n >= precision / 47.11 + 1 and
  // 42 n < 2^32 (up to 10^8 terms), that is below 2^(-precision - 15).
  const long terms = static_cast<long>(static_cast<double>(precision) / kBitsPerTerm) + 2;

  // 1/sqrt(10005) does not depend on the series, so with threads to spare it
  // is computed while the series runs, on a thread of its own.
  mpz_class root;
  std::thread side;
  if (threads >= 2) side = TryStart([&] { InverseSquareRoot(root, precision, 1); });

  BeginPhase(progress, "series", SeriesWork(terms, threads));
  Series sum;
  // 32 bits beyond the cut below make the root merge's error 2^-25 of it.
  SumSeries(sum, terms, precision + 32, threads, progress);
  EndPhase(progress);

  BeginPhase(progress, "square root and division", 0);
  if (side.joinable()) {
    side.join();
  } else {
    InverseSquareRoot(root, precision, threads);
  }
  // With q_c, t_c, a_c the `precision` top bits of Q, T and q_c * root, which
  // stand for them divided by 2^q, 2^t and 2^a:
  //   pi 2^bits ~ 426880 * 10005 * a_c * y * 2^(a + q - t - 3 precision + bits)
  // where y ~ 2^(2 precision) / t_c. Relative errors: the series' tail below
  // 2^(-precision - 15); the root merge 2^(-precision - 24); each cut to
  // `precision` bits below 2^(1 - precision), three of them; the root
  // 2^(8 - precision) and y 2^(4 - precision). Together (with their
  // products) below 2^(9 - precision) = 2^(-55 - bits), which on
  // pi 2^bits < 4 2^bits is less than 2^-53; the final floor adds less than
  // 1. So |x - pi 2^bits| < 1 + 2^-53 <= kPiFixedPointError.
  mpz_class q_c;
  mpz_class t_c;
  const long q_power = Top(q_c, sum.q, sum.shift, precision);
  const long t_power = Top(t_c, sum.t, 0, precision);
  sum = Series();
  mpz_class y;
  Reciprocal(y, t_c, precision, threads);
  Free(t_c);
  Multiply(q_c, q_c, root, threads);
  Free(root);
  const long a_power = Top(q_c, q_c, 0, precision);
  Multiply(x, q_c, y, threads);
  Free(q_c);
  Free(y);
  x *= 426880U;
  x *= 10005U;
  x = Shifted(x, a_power + q_power - t_power - 3 * precision + bits);
  EndPhase(progress);
}
