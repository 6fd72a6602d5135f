// pi from Chudnovsky's series, in binary fixed point:
//   pi = 426880 sqrt(10005) Q / T = 426880 * 10005 * Q / (sqrt(10005) T)
// with Q and T the products and sums of the series' terms, summed exactly by
// binary splitting; 1/sqrt(10005) and 1/T by Newton's iteration. Every large
// product goes through Multiply, so the digits never depend on the number of
// threads: only which thread does which exact product changes.

#include "pi_fixed.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <thread>
#include <utility>
#include <vector>

#include "multiply.h"
#include "parallel.h"

namespace {

// Each term of the series adds log2(640320^3 / 1728) ~ 47.11 bits.
constexpr double kBitsPerTerm = 47.11041313821584;

// The bits carried beyond the ones asked for. The relative errors of all steps
// below add up to less than 2^(9 - precision) (see PiFixedPoint), which these
// 64 bits make 2^-55 of a unit of the result.
constexpr long kGuardBits = 64;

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

// Newton's iteration starts from an exact root or quotient of this many bits,
// which GMP computes in well under a millisecond.
constexpr long kSeedBits = 4096;

long Bits(const mpz_class& x) { return static_cast<long>(mpz_sizeinbase(x.get_mpz_t(), 2)); }

// Releases x's memory (assigning 0 would keep it).
void Free(mpz_class& x) { mpz_class().swap(x); }

// x * 2^shift, floored; shift may be negative.
mpz_class Shifted(const mpz_class& x, long shift) {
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
long Top(mpz_class& top, const mpz_class& x, long shift, long bits) {
  const long c = Bits(x) + shift - bits;
  top = Shifted(x, shift - c);
  return c;
}

// --- The series ---------------------------------------------------------------

// P, Q and T of a range of terms, with Q kept as q * 2^shift: the twos of Q are
// about a sixth of its bits, and a shift costs far less than the
// multiplications they would otherwise take part in.
struct Series {
  mpz_class p, q, t;
  long shift = 0;
};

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

// Where [a, b) is cut for `threads` threads: in proportion to the threads
// each side gets, so that uneven counts (15 = 7 + 8) still share evenly, at
// the block boundary nearest to that. Inside a block, in the middle.
long SplitPoint(long a, long b, int threads) {
  if (WithinBlock(a, b)) return a + (b - a) / 2;
  const long m = threads < 2 ? a + (b - a) / 2 : a + (b - a) * (threads / 2) / threads;
  const long first = (a / kBlockTerms + 1) * kBlockTerms;
  const long last = (b - 1) / kBlockTerms * kBlockTerms;
  return std::clamp((m + kBlockTerms / 2) / kBlockTerms * kBlockTerms, first, last);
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

// --- The series' common factors ---------------------------------------------

// The smallest prime factor of every odd number up to a limit, for factoring
// the terms' factors: 0 where the number is prime (or 1). A composite below
// 2^32 has one below 2^16, so two bytes hold it: 42 MB for the 4.2 * 10^7
// that 100,000,000 digits reach.
struct Sieve {
  std::vector<std::uint16_t> smallest;  // of 2 i + 1, at i
};

Sieve MakeSieve(unsigned long limit) {
  Sieve sieve;
  sieve.smallest.assign(limit / 2 + 1, 0);
  for (unsigned long i = 3; i * i <= limit; i += 2) {
    if (sieve.smallest[i / 2] != 0) continue;
    for (unsigned long j = i * i; j <= limit; j += 2 * i) {
      if (sieve.smallest[j / 2] == 0) sieve.smallest[j / 2] = static_cast<std::uint16_t>(i);
    }
  }
  return sieve;
}

// A number's odd part as (prime, exponent) pairs in increasing prime order.
using Factors = std::vector<std::pair<std::uint32_t, std::uint32_t>>;

// Appends the factors of odd n, their exponents times `times`, in any order.
void AppendFactors(const Sieve& sieve, unsigned long n, std::uint32_t times, Factors& out) {
  while (n > 1) {
    const unsigned long smallest = sieve.smallest[n / 2];
    const unsigned long prime = smallest != 0 ? smallest : n;
    std::uint32_t exponent = 0;
    for (; n % prime == 0; n /= prime) exponent += times;
    out.emplace_back(static_cast<std::uint32_t>(prime), exponent);
  }
}

// Sorts the pairs by prime and adds up the exponents of equal primes.
void Normalize(Factors& f) {
  std::sort(f.begin(), f.end());
  size_t kept = 0;
  for (const auto& factor : f) {
    if (kept != 0 && f[kept - 1].first == factor.first) {
      f[kept - 1].second += factor.second;
    } else {
      f[kept++] = factor;
    }
  }
  f.resize(kept);
}

// The product of the numbers that a and b stand for.
Factors Merged(const Factors& a, const Factors& b) {
  Factors out;
  out.reserve(a.size() + b.size());
  size_t i = 0;
  size_t j = 0;
  while (i < a.size() && j < b.size()) {
    if (a[i].first < b[j].first) {
      out.push_back(a[i++]);
    } else if (b[j].first < a[i].first) {
      out.push_back(b[j++]);
    } else {
      out.emplace_back(a[i].first, a[i].second + b[j].second);
      ++i;
      ++j;
    }
  }
  out.insert(out.end(), a.begin() + static_cast<long>(i), a.end());
  out.insert(out.end(), b.begin() + static_cast<long>(j), b.end());
  return out;
}

// Takes the greatest common divisor out of a and b and returns it.
Factors TakeCommon(Factors& a, Factors& b) {
  Factors common;
  size_t kept_a = 0;
  size_t kept_b = 0;
  size_t j = 0;
  for (size_t i = 0; i < a.size(); ++i) {
    for (; j < b.size() && b[j].first < a[i].first; ++j) b[kept_b++] = b[j];
    auto factor = a[i];
    if (j < b.size() && b[j].first == factor.first) {
      const std::uint32_t shared = std::min(factor.second, b[j].second);
      common.emplace_back(factor.first, shared);
      factor.second -= shared;
      if (b[j].second != shared) b[kept_b++] = {b[j].first, b[j].second - shared};
      ++j;
    }
    if (factor.second != 0) a[kept_a++] = factor;
  }
  for (; j < b.size(); ++j) b[kept_b++] = b[j];
  a.resize(kept_a);
  b.resize(kept_b);
  return common;
}

// The number that f[lo, hi) stands for, by halves so that the large products
// are of equal sizes.
mpz_class Product(const Factors& f, size_t lo, size_t hi) {
  if (hi - lo == 1) {
    mpz_class power;
    mpz_ui_pow_ui(power.get_mpz_t(), f[lo].first, f[lo].second);
    return power;
  }
  const size_t mid = lo + (hi - lo) / 2;
  return Product(f, lo, mid) * Product(f, mid, hi);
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
  const long m = a + (b - a) / 2;
  Series right;
  Factors right_p;
  Factors right_q;
  SplitBlock(a, m, out, fp, fq, true, sieve, progress);
  SplitBlock(m, b, right, right_p, right_q, need_p, sieve, progress);
  if (const Factors common = TakeCommon(fp, right_q); !common.empty()) {
    const mpz_class g = Product(common, 0, common.size());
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
  const long m = SplitPoint(a, b, 1);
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
                   Progress& progress) {
  if (threads < 2 || WithinBlock(a, b)) {
    SplitSequential(a, b, out, need_p, sieve, progress);
    return;
  }
  const long m = SplitPoint(a, b, threads);
  Series right;
  RunBoth(
      threads / 2, threads - threads / 2,
      [&](int left_threads) { SplitParallel(a, m, out, true, left_threads, sieve, progress); },
      [&](int right_threads) {
        SplitParallel(m, b, right, need_p, right_threads, sieve, progress);
      });
  MergeParallel(out, right, need_p, threads);
  if (const long long work = MergeWork(b - a); work != 0) AddProgress(progress, work);
}

// Sums the first `terms` >= 2 terms into sum (Q = sum.q * 2^sum.shift; sum.p
// is left unset), both possibly divided by one power of two, each within a
// factor 1 +- 2^(6 - keep).
void SumSeries(Series& sum, long terms, long keep, int threads, Progress& progress) {
  // Every factor of the terms' p and q is below 6 terms.
  const Sieve sieve = MakeSieve(6 * static_cast<unsigned long>(terms));
  const long m = SplitPoint(0, terms, threads);
  Series right;
  RunBoth(
      threads / 2, threads - threads / 2,
      [&](int left_threads) { SplitParallel(0, m, sum, true, left_threads, sieve, progress); },
      [&](int right_threads) {
        SplitParallel(m, terms, right, false, right_threads, sieve, progress);
      });
  MergeRoot(sum, right, keep, threads);
  if (const long long work = MergeWork(terms); work != 0) AddProgress(progress, work);
}

// --- Newton's iterations --------------------------------------------------------

// The precisions an iteration passes through on its way up to `bits`, from
// one of at most kSeedBits: each step may at most double a precision less
// `loss` bits.
std::vector<long> Precisions(long bits, long loss) {
  std::vector<long> chain{bits};
  while (chain.back() > kSeedBits) chain.push_back((chain.back() + loss + 1) / 2);
  std::reverse(chain.begin(), chain.end());
  return chain;
}

// Sets z to 2^p / sqrt(10005) within a factor 1 +- 2^(8 - p), that is
// sqrt(10005) z = 2^p (1 + e) with |e| <= 2^(8 - p), for p >= 64.
//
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

// Sets y to 2^p / t within a factor 1 +- 2^(4 - p), for p >= 64, where
// t = d / 2^n lies in [1/2, 1) for the n bits of d > 0: y ~ 2^(p + n) / d.
//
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

}  // namespace

void PiFixedPoint(mpz_class& x, long bits, int threads, Progress& progress) {
  const long precision = bits + kGuardBits;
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

  BeginPhase(progress, "series", Work(0, terms, threads));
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
  // products) below 2^(9 - precision) = 2^(-55 - bits), which on pi 2^bits < 4
  // 2^bits is less than 2^-53; the final floor adds less than 1. So
  // |x - pi 2^bits| < 1 + 2^-53 <= kPiFixedPointError.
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
