#include "chudnovsky.h"

#include <algorithm>
#include <bit>

#include "parallel.h"

namespace {

// Each term of the series adds log10(640320^3 / 1728) ~ 14.18 digits.
constexpr double kDigitsPerTerm = 14.181647462725477;

constexpr double kBitsPerDigit = 3.3219280948873623;  // log2(10)

// Ranges narrower than this report no progress of their own: there are millions
// of them, and counting each would make every thread contend for one counter.
constexpr long kCountedTerms = 256;

// A merge of n terms multiplies numbers of about 100 n bits, which costs
// roughly n log n.
long long MergeWork(long n) {
  if (n < kCountedTerms) return 0;
  return n * static_cast<long long>(std::bit_width(static_cast<unsigned long>(n)));
}

// Where [a, b) is cut for `threads` threads: in proportion to the threads
// each side gets, so that uneven counts (15 = 7 + 8) still share evenly.
long SplitPoint(long a, long b, int threads) {
  if (threads < 2) return a + (b - a) / 2;
  const long m = a + (b - a) * (threads / 2) / threads;
  return std::clamp(m, a + 1, b - 1);
}

// The bits PiScaled keeps of Q and T: 64 more than 10^scale has.
long PrecisionBits(long scale) {
  return static_cast<long>(static_cast<double>(scale) * kBitsPerDigit) + 64;
}

// The units of progress the sum of [a, b) on `threads` threads reports: it
// follows the same cuts as SplitParallel.
long long Work(long a, long b, int threads) {
  if (b - a < std::max(2L, kCountedTerms)) return 0;
  const long m = SplitPoint(a, b, threads);
  return Work(a, m, threads / 2) + Work(m, b, threads - threads / 2) + MergeWork(b - a);
}

// The single term a: p(a) = -(6a-5)(2a-1)(6a-1), q(a) = a^3 * 640320^3 / 24,
// t(a) = p(a) * (13591409 + 545140134 a); p(0) = q(0) = 1. q(a) is kept as its
// odd part and a power of two: 640320^3 / 24 = 2^15 * 333833583375.
void Term(long a, Series& out) {
  if (a == 0) {
    mpz_set_ui(out.p, 1);
    mpz_set_ui(out.q, 1);
    out.shift = 0;
  } else {
    mpz_set_si(out.p, 6 * a - 5);
    mpz_mul_si(out.p, out.p, 2 * a - 1);
    mpz_mul_si(out.p, out.p, 6 * a - 1);
    mpz_neg(out.p, out.p);
    const int twos = std::countr_zero(static_cast<unsigned long>(a));
    const unsigned long odd = static_cast<unsigned long>(a) >> twos;
    mpz_set_ui(out.q, odd);
    mpz_mul_ui(out.q, out.q, odd);
    mpz_mul_ui(out.q, out.q, odd);
    mpz_mul_ui(out.q, out.q, 333833583375UL);
    out.shift = 15 + 3 * twos;
  }
  mpz_set_ui(out.t, 545140134UL);
  mpz_mul_ui(out.t, out.t, static_cast<unsigned long>(a));
  mpz_add_ui(out.t, out.t, 13591409UL);
  mpz_mul(out.t, out.t, out.p);
}

// Sums [a, b) into out on this thread, depth first so that only one path of
// the tree is held at a time. P is only needed by a left neighbour, so the
// rightmost branch skips it, which saves the largest product of all.
void SplitSequential(long a, long b, Series& out, bool need_p, Progress& progress) {
  if (b - a == 1) {
    Term(a, out);
    return;
  }
  const long m = a + (b - a) / 2;
  Series right{};
  mpz_inits(right.p, right.q, right.t, nullptr);
  SplitSequential(a, m, out, true, progress);
  SplitSequential(m, b, right, need_p, progress);
  // T = T_left * Q_right + P_left * T_right
  mpz_mul(out.t, out.t, right.q);
  mpz_mul_2exp(out.t, out.t, static_cast<mp_bitcnt_t>(right.shift));
  mpz_mul(right.t, right.t, out.p);
  mpz_add(out.t, out.t, right.t);
  if (need_p) mpz_mul(out.p, out.p, right.p);
  mpz_mul(out.q, out.q, right.q);
  out.shift += right.shift;
  mpz_clears(right.p, right.q, right.t, nullptr);
  if (const long long work = MergeWork(b - a); work != 0) AddProgress(progress, work);
}

// The products of a merge, side by side: T_l Q_r, Q_l Q_r, P_l T_r and, when
// `count` is 4, P_l P_r, into products[0..count), largest first so that a
// thread left over takes a small one.
void MultiplyMergeProducts(const Series& left, const Series& right, mpz_t* products, long count,
                           int threads) {
  const mpz_srcptr factors[4][2] = {
      {left.t, right.q}, {left.q, right.q}, {left.p, right.t}, {left.p, right.p}};
  ParallelFor(threads, count, [&](long i) { mpz_mul(products[i], factors[i][0], factors[i][1]); });
}

// The merge of SplitSequential with its three or four products side by side.
// They only read the inputs, so each writes a fresh number.
void MergeParallel(Series& left, Series& right, bool need_p, int threads) {
  mpz_t products[4];
  for (mpz_t& product : products) mpz_init(product);
  MultiplyMergeProducts(left, right, products, need_p ? 4 : 3, threads);
  mpz_mul_2exp(left.t, products[0], static_cast<mp_bitcnt_t>(right.shift));
  mpz_add(left.t, left.t, products[2]);
  mpz_swap(left.q, products[1]);
  left.shift += right.shift;
  if (need_p) mpz_swap(left.p, products[3]);
  for (mpz_t& product : products) mpz_clear(product);
}

long Bits(const mpz_t x) { return static_cast<long>(mpz_sizeinbase(x, 2)); }

// Drops the low `bits` bits of x, truncating toward zero: x then stands for
// x * 2^bits, off by less than 2^bits.
void Drop(mpz_t x, long bits) { mpz_tdiv_q_2exp(x, x, static_cast<mp_bitcnt_t>(bits)); }

// The root merge, T = T_l Q_r + P_l T_r and Q = Q_l Q_r, to the `keep` bits the
// quotient Q / T needs instead of exactly: Q and T come out divided by one
// power of two, each within a factor 1 +- 2^(6 - keep). That saves a third of
// the largest products: T_l, Q_l and Q_r are cut to `keep` bits, and P_l T_r,
// smaller than T_l Q_r by about 10^-14 per term of the left half, needs only
// the bits of it that reach the top `keep` of T. Where P_l T_r is not that
// small, merges exactly.
void MergeRoot(Series& left, Series& right, long keep, int threads) {
  // T_l and Q_r are positive, so |T_l Q_r| >= 2^(top - 2) > 2 |P_l T_r|.
  const long top = Bits(left.t) + Bits(right.q) + right.shift;
  if (Bits(left.p) + Bits(right.t) > top - 3) {
    MergeParallel(left, right, false, threads);
    return;
  }
  // A positive X with `keep` bits left loses less than a factor 2^(1 - keep),
  // so T_l Q_r and Q_l Q_r lose less than 2^(2 - keep) of themselves. The cuts
  // of P_l and T_r make P_l T_r off by less than |P_l| 2^tr + |T_r| 2^pl
  // <= 2^(top - keep). So T is off by less than 2^(top - keep + 3), against
  // |T| > 2^(top - 3).
  const long tl = std::max(0L, Bits(left.t) - keep);
  const long ql = std::max(0L, Bits(left.q) - keep);
  const long qr = std::max(0L, Bits(right.q) - keep);
  const long pl = std::max(0L, top - keep - 1 - Bits(right.t));
  const long tr = std::max(0L, top - keep - 1 - Bits(left.p));
  Drop(left.t, tl);
  Drop(left.q, ql);
  Drop(right.q, qr);
  Drop(left.p, pl);
  Drop(right.t, tr);
  mpz_t products[3];
  for (mpz_t& product : products) mpz_init(product);
  MultiplyMergeProducts(left, right, products, 3, threads);
  // The products stand for themselves times 2 to the powers below; shifting
  // each left to the smallest of the three is exact.
  const long tq_power = tl + qr + right.shift;
  const long qq_power = ql + qr + left.shift + right.shift;
  const long pt_power = pl + tr;
  const long common = std::min({tq_power, qq_power, pt_power});
  mpz_mul_2exp(left.t, products[0], static_cast<mp_bitcnt_t>(tq_power - common));
  mpz_mul_2exp(products[2], products[2], static_cast<mp_bitcnt_t>(pt_power - common));
  mpz_add(left.t, left.t, products[2]);
  mpz_mul_2exp(left.q, products[1], static_cast<mp_bitcnt_t>(qq_power - common));
  left.shift = 0;
  for (mpz_t& product : products) mpz_clear(product);
}

void SplitParallel(long a, long b, Series& out, bool need_p, int threads, Progress& progress) {
  if (threads < 2 || b - a < 2) {
    SplitSequential(a, b, out, need_p, progress);
    return;
  }
  const long m = SplitPoint(a, b, threads);
  Series right{};
  mpz_inits(right.p, right.q, right.t, nullptr);
  RunBoth(
      threads / 2, threads - threads / 2,
      [&](int left_threads) { SplitParallel(a, m, out, true, left_threads, progress); },
      [&](int right_threads) { SplitParallel(m, b, right, need_p, right_threads, progress); });
  MergeParallel(out, right, need_p, threads);
  mpz_clears(right.p, right.q, right.t, nullptr);
  if (const long long work = MergeWork(b - a); work != 0) AddProgress(progress, work);
}

}  // namespace

long SeriesTerms(long scale) {
  return static_cast<long>(static_cast<double>(scale) / kDigitsPerTerm) + 2;
}

long long SeriesWork(long terms, int threads) { return Work(0, terms, threads); }

void SumSeries(Series& sum, long terms, long scale, int threads, Progress& progress) {
  if (terms < 2) {
    SplitSequential(0, terms, sum, false, progress);
    return;
  }
  const long m = SplitPoint(0, terms, threads);
  Series right{};
  mpz_inits(right.p, right.q, right.t, nullptr);
  RunBoth(
      threads / 2, threads - threads / 2,
      [&](int left_threads) { SplitParallel(0, m, sum, true, left_threads, progress); },
      [&](int right_threads) { SplitParallel(m, terms, right, false, right_threads, progress); });
  // 32 bits beyond what PiScaled keeps make the root merge's error vanish
  // against PiScaled's own cut.
  MergeRoot(sum, right, PrecisionBits(scale) + 32, threads);
  mpz_clears(right.p, right.q, right.t, nullptr);
  if (const long long work = MergeWork(terms); work != 0) AddProgress(progress, work);
}

void SquareRootScaled(mpz_t root, long scale) {
  mpz_ui_pow_ui(root, 10, static_cast<unsigned long>(2 * scale));
  mpz_mul_ui(root, root, 10005);
  mpz_sqrt(root, root);
}

void PiScaled(mpz_t pi, Series& sum, const mpz_t root, long scale) {
  // Q and T carry about 2.5 times the bits the quotient needs (SumSeries may
  // have cut them already, to 32 bits more than here, which moves Q / T by a
  // factor within 1 +- 2^(-25 - precision), far below what follows). Cutting both to
  // `precision` bits (floor of each divided by the same 2^cut) moves Q / T by a
  // factor within 1 +- 2^(2 - precision), which is below 10^-17 of a unit of
  // 10^-scale since pi * 10^scale < 2^(precision - 62); and it makes the final
  // division 2.5 times smaller. The root, low by less than 1 against
  // sqrt(10005) * 10^scale ~ 100 * 10^scale, lowers the result by less than
  // 0.04; the floor of the division by less than 1; the series' tail, 10^-14 of
  // the last term kept, is far below both.
  const long precision = PrecisionBits(scale);
  const long bits = std::min(Bits(sum.q) + sum.shift, Bits(sum.t));
  const long cut = std::max(0L, bits - precision);
  if (cut >= sum.shift) {
    Drop(sum.q, cut - sum.shift);
  } else {
    mpz_mul_2exp(sum.q, sum.q, static_cast<mp_bitcnt_t>(sum.shift - cut));
  }
  Drop(sum.t, cut);
  sum.shift = 0;
  mpz_mul(pi, root, sum.q);
  mpz_mul_ui(pi, pi, 426880);
  mpz_tdiv_q(pi, pi, sum.t);
}
