#include "series.h"

#include <gmp.h>

#include <algorithm>
#include <bit>
#include <cstdint>

#include "factors.h"
#include "fixed_point.h"
#include "multiply.h"
#include "parallel.h"

namespace {

// Ranges narrower than this report no progress of their own: there are millions
// of them, and counting each would make every thread contend for one counter.
constexpr long kCountedTerms = 256;

// The series' terms come in aligned blocks of this many; inside a block the
// common factors of P and Q are taken out (see SplitBlock), above it every
// merge is exact. Every range the splits below make that lies inside one block
// is a whole block (or the last, partial one) or a half of such a range, the
// same on every number of threads, so the common factors taken out, and with
// them Q and T, do not depend on it either. With 2^16 terms a cut moves by
// at most 32,768 terms, 0.5 % of the 7,050,000 that 100,000,000 digits take.
constexpr long kBlockTerms = 1L << 16;

// 640320^3 / 24 = 2^15 * 333833583375; the odd part needs more than 32 bits,
// more than a long holds on some targets.
const mpz_class& OddQFactor() {
  static const mpz_class factor("333833583375");
  return factor;
}

// A merge of n terms multiplies numbers of about 100 n bits, which costs
// roughly n log n.
long long MergeWork(long n) {
  if (n < kCountedTerms) return 0;
  return n * static_cast<long long>(std::bit_width(static_cast<unsigned long>(n)));
}

bool WithinBlock(long a, long b) { return a / kBlockTerms == (b - 1) / kBlockTerms; }

// How a range [a, b) is summed on `threads` threads: cut at m, [a, m) summed
// on left_threads and [m, b) on right_threads, side by side. Fewer than two
// threads sum the range on this thread, one half after the other.
struct Split {
  long m = 0;
  int left_threads = 0;
  int right_threads = 0;
};

// The one place that says where a range is cut; the sums below and the count
// of their progress (Work) all follow it. The cut is in proportion to the
// threads each side gets, so that uneven counts (15 = 7 + 8) still share
// evenly, at the block boundary nearest to that; inside a block, in the
// middle.
Split SplitRange(long a, long b, int threads) {
  Split split;
  split.left_threads = threads / 2;
  split.right_threads = threads - threads / 2;
  if (WithinBlock(a, b)) {
    split.m = a + (b - a) / 2;
    return split;
  }
  const long m = threads < 2 ? a + (b - a) / 2 : a + (b - a) * (threads / 2) / threads;
  const long first = (a / kBlockTerms + 1) * kBlockTerms;
  const long last = (b - 1) / kBlockTerms * kBlockTerms;
  split.m = std::clamp((m + kBlockTerms / 2) / kBlockTerms * kBlockTerms, first, last);
  return split;
}

// The units of progress the sum of [a, b) on `threads` threads reports: a
// merge's MergeWork for every cut SplitRange makes.
long long Work(long a, long b, int threads) {
  if (b - a < kCountedTerms) return 0;  // no merge inside reports any
  const Split split = SplitRange(a, b, threads);
  return Work(a, split.m, split.left_threads) + Work(split.m, b, split.right_threads) +
         MergeWork(b - a);
}

// The single term a: p(a) = -(6a-5)(2a-1)(6a-1), q(a) = a^3 * 640320^3 / 24,
// t(a) = p(a) * (13591409 + 545140134 a); p(0) = q(0) = 1. q(a) is kept as its
// odd part and a power of two. A billion digits take 7 * 10^7 terms, so every
// factor here fits a 32-bit long.
void Term(long a, Series& out) {
  if (a == 0) {
    out.p = 1;
    out.q = 1;
    out.shift = 0;
  } else {
    out.p = 6 * a - 5;
    out.p *= 2 * a - 1;
    out.p *= 6 * a - 1;
    out.p = -out.p;
    const int twos = std::countr_zero(static_cast<unsigned long>(a));
    const unsigned long odd = static_cast<unsigned long>(a) >> twos;
    out.q = odd;
    out.q *= odd;
    out.q *= odd;
    out.q *= OddQFactor();
    out.shift = 15 + 3 * twos;
  }
  out.t = 545140134;
  out.t *= a;
  out.t += 13591409;
  out.t *= out.p;
}

// The factors of term a's |p| and of the odd part of its q (see Term).
void TermFactors(long a, const Sieve& sieve, Factors& p, Factors& q) {
  p.clear();
  q.clear();
  if (a == 0) return;
  const auto k = static_cast<unsigned long>(a);
  AppendFactors(sieve, 6 * k - 5, 1, p);
  AppendFactors(sieve, 2 * k - 1, 1, p);
  AppendFactors(sieve, 6 * k - 1, 1, p);
  Normalize(p);
  // The odd part of 640320^3 / 24 is 3^2 5^3 23^3 29^3.
  q = {{3, 2}, {5, 3}, {23, 3}, {29, 3}};
  AppendFactors(sieve, k >> std::countr_zero(k), 3, q);
  Normalize(q);
}

// The merge of [a, m) and [m, b) into out (left), with the products on this
// thread: T = T_l Q_r + P_l T_r, Q = Q_l Q_r and, if need_p, P = P_l P_r.
void MergeSequential(Series& out, Series& right, bool need_p) {
  Multiply(out.t, out.t, right.q, 1);
  out.t <<= static_cast<mp_bitcnt_t>(right.shift);
  Multiply(right.t, right.t, out.p, 1);
  out.t += right.t;
  if (need_p) Multiply(out.p, out.p, right.p, 1);
  Multiply(out.q, out.q, right.q, 1);
  out.shift += right.shift;
}

// Sums [a, b), inside one block, into out as SplitSequential does, with fp
// and fq the factors of |P| and of Q's odd part (fp empty unless need_p).
// Before each merge the greatest common divisor g of P_l and Q_r is taken
// out of both: the merge then gives P_l / g * P_r = P / g, Q_l * Q_r / g =
// Q / g and T_l Q_r / g + P_l / g * T_r = T / g, all three divided by the
// same g. Every later merge and the quotient Q / T depend only on the ratios
// P / Q and T / Q, so the sum stays exact, in numbers that are smaller: for
// 10,000,000 digits a whole block's P, Q and T come out at 1.4, 3.3 and 4.5
// million bits instead of 4.0, 5.9 and 7.1, and the merges above carry that
// up (the root's two Q at 15.0 and 19.6 million bits instead of 28.2 and
// 34.8). P is odd, so Q's twos (its shift) share nothing with it.
void SplitBlock(long a, long b, Series& out, Factors& fp, Factors& fq, bool need_p,
                const Sieve& sieve, Progress& progress) {
  if (b - a == 1) {
    Term(a, out);
    TermFactors(a, sieve, fp, fq);
    return;
  }
  const long m = SplitRange(a, b, 1).m;
  Series right;
  Factors right_p;
  Factors right_q;
  SplitBlock(a, m, out, fp, fq, true, sieve, progress);
  SplitBlock(m, b, right, right_p, right_q, need_p, sieve, progress);
  if (const Factors common = TakeCommon(fp, right_q); !common.empty()) {
    const mpz_class g = Product(common);
    mpz_divexact(out.p.get_mpz_t(), out.p.get_mpz_t(), g.get_mpz_t());
    mpz_divexact(right.q.get_mpz_t(), right.q.get_mpz_t(), g.get_mpz_t());
  }
  MergeSequential(out, right, need_p);
  fq = Merged(fq, right_q);
  fp = need_p ? Merged(fp, right_p) : Factors();
  if (const long long work = MergeWork(b - a); work != 0) AddProgress(progress, work);
}

// Sums [a, b) into out on this thread, depth first so that only one path of
// the tree is held at a time. P is only needed by a left neighbour, so the
// rightmost branch skips it, which saves the largest product of all.
void SplitSequential(long a, long b, Series& out, bool need_p, const Sieve& sieve,
                     Progress& progress) {
  if (WithinBlock(a, b)) {
    Factors fp;
    Factors fq;
    SplitBlock(a, b, out, fp, fq, need_p, sieve, progress);
    return;
  }
  const long m = SplitRange(a, b, 1).m;
  Series right;
  SplitSequential(a, m, out, true, sieve, progress);
  SplitSequential(m, b, right, need_p, sieve, progress);
  MergeSequential(out, right, need_p);
  if (const long long work = MergeWork(b - a); work != 0) AddProgress(progress, work);
}

// From this many threads on, a merge's products run one after another, each
// on all of them: FLINT's product scales well that far (2.3 s on one thread,
// 0.57 s on eight, for 166,000,000 bits), and one FFT at a time holds the
// peak memory down (FLINT's takes 5.6 times its product's size, GMP's 3.4):
// at 100,000,000 digits the top merges side by side peaked at 2.4-2.5 GB, one
// after another at 1.5-1.8 GB, in about the same time.
constexpr int kOneAfterAnotherThreads = 6;

// The products of a merge: T_l Q_r, Q_l Q_r, P_l T_r and, when `count` is 4,
// P_l P_r, into products[0..count), largest first. Below
// kOneAfterAnotherThreads they run side by side, each on its share of the
// threads, where that shares out evenly (four on two threads: their sizes
// pair up within 5 %); else one after another on all threads.
void MultiplyMergeProducts(const Series& left, const Series& right, mpz_class* products, long count,
                           int threads) {
  const mpz_class* factors[4][2] = {
      {&left.t, &right.q}, {&left.q, &right.q}, {&left.p, &right.t}, {&left.p, &right.p}};
  const auto product = [&](long i, int share) {
    Multiply(products[i], *factors[i][0], *factors[i][1], share);
  };
  if (threads < kOneAfterAnotherThreads && threads >= count) {
    const int share = threads / static_cast<int>(count);
    const int extra = threads % static_cast<int>(count);
    ParallelFor(threads, count, [&](long i) { product(i, share + (i < extra ? 1 : 0)); });
  } else if (threads < kOneAfterAnotherThreads && count % threads == 0) {
    ParallelFor(threads, count, [&](long i) { product(i, 1); });
  } else {
    for (long i = 0; i < count; ++i) product(i, threads);
  }
}

// The merge of SplitSequential with its products side by side. They only read
// the inputs, so each writes a fresh number.
void MergeParallel(Series& left, Series& right, bool need_p, int threads) {
  mpz_class products[4];
  MultiplyMergeProducts(left, right, products, need_p ? 4 : 3, threads);
  // The factors are no longer needed: freed now, they make room for the sum.
  const long right_shift = right.shift;
  const long shift = left.shift + right_shift;
  right = Series();
  left = Series();
  left.shift = shift;
  products[0] <<= static_cast<mp_bitcnt_t>(right_shift);
  products[0] += products[2];
  Free(products[2]);
  left.t.swap(products[0]);
  left.q.swap(products[1]);
  if (need_p) left.p.swap(products[3]);
}

// Drops the low `bits` bits of x, truncating toward zero: x then stands for
// x * 2^bits, off by less than 2^bits.
void Drop(mpz_class& x, long bits) {
  mpz_tdiv_q_2exp(x.get_mpz_t(), x.get_mpz_t(), static_cast<mp_bitcnt_t>(bits));
}

// The root merge, T = T_l Q_r + P_l T_r and Q = Q_l Q_r, to the `keep` bits the
// quotient Q / T needs instead of exactly: Q and T come out divided by one
// power of two, each within a factor 1 +- 2^(6 - keep). That saves a third of
// the largest products: T_l, Q_l and Q_r are cut to `keep` bits, and P_l T_r,
// smaller than T_l Q_r by about 2^-47 per term of the left half, needs only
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
  mpz_class products[3];
  MultiplyMergeProducts(left, right, products, 3, threads);
  // The products stand for themselves times 2 to the powers below; shifting
  // each left to the smallest of the three is exact.
  const long tq_power = tl + qr + right.shift;
  const long qq_power = ql + qr + left.shift + right.shift;
  const long pt_power = pl + tr;
  const long common = std::min({tq_power, qq_power, pt_power});
  right = Series();
  left = Series();
  left.t = Shifted(products[0], tq_power - common);
  left.t += Shifted(products[2], pt_power - common);
  left.q = Shifted(products[1], qq_power - common);
  left.shift = 0;
}

void SplitParallel(long a, long b, Series& out, bool need_p, int threads, const Sieve& sieve,
                   Progress& progress);

// Sums the two halves that SplitRange cuts [a, b) into on `threads` threads,
// side by side, into left and right; their merge is the caller's.
void SumHalves(long a, long b, Series& left, Series& right, bool need_p, int threads,
               const Sieve& sieve, Progress& progress) {
  const Split split = SplitRange(a, b, threads);
  RunBoth(
      split.left_threads, split.right_threads,
      [&](int left_threads) {
        SplitParallel(a, split.m, left, true, left_threads, sieve, progress);
      },
      [&](int right_threads) {
        SplitParallel(split.m, b, right, need_p, right_threads, sieve, progress);
      });
}

void SplitParallel(long a, long b, Series& out, bool need_p, int threads, const Sieve& sieve,
                   Progress& progress) {
  if (threads < 2 || WithinBlock(a, b)) {
    SplitSequential(a, b, out, need_p, sieve, progress);
    return;
  }
  Series right;
  SumHalves(a, b, out, right, need_p, threads, sieve, progress);
  MergeParallel(out, right, need_p, threads);
  if (const long long work = MergeWork(b - a); work != 0) AddProgress(progress, work);
}

}  // namespace

long long SeriesWork(long terms, int threads) { return Work(0, terms, threads); }

void SumSeries(Series& sum, long terms, long keep, int threads, Progress& progress) {
  // Every factor of the terms' p and q is below 6 terms.
  const Sieve sieve = MakeSieve(6 * static_cast<unsigned long>(terms));
  Series right;
  SumHalves(0, terms, sum, right, false, threads, sieve, progress);
  MergeRoot(sum, right, keep, threads);
  if (const long long work = MergeWork(terms); work != 0) AddProgress(progress, work);
}
