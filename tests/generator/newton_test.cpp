// Newton's iterations on their own, against their stated bounds checked in
// exact integers: at precisions that take no step (up to kNewtonSeedBits), one
// step and several, on either side of where a step count changes, and large
// enough for the products to go to FLINT; for the reciprocal, divisors shorter
// than, as long as and longer than the bits a step reads of them. Each result
// must also be the same on one thread and on several.

#include "newton.h"

#include <gmpxx.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

mpz_class PowerOfTwo(long exponent) {
  mpz_class power = 1;
  power <<= static_cast<mp_bitcnt_t>(exponent);
  return power;
}

// The precisions of the table. 8182 = 2 * 4096 - 10 is the largest that the
// inverse square root reaches in one step from the seed, 8186 the largest for
// the reciprocal; one bit more takes two. 3,000,000 bits make products that
// FLINT shares among threads.
const std::vector<long>& Precisions() {
  static const std::vector<long> precisions = {
      64,   65,   1000,    kNewtonSeedBits, kNewtonSeedBits + 1, 8182, 8183,
      8186, 8187, 100'003, 3'000'000};
  return precisions;
}

// Whether sqrt(10005) z = 2^p (1 + e) with |e| <= 2^(8 - p), that is
// |sqrt(10005) z - 2^p| <= 2^8: (2^p - 2^8)^2 <= 10005 z^2 <= (2^p + 2^8)^2.
testing::AssertionResult InverseRootWithinBound(const mpz_class& z, long p) {
  const mpz_class value = 10005 * z * z;
  const mpz_class low = PowerOfTwo(p) - 256;
  const mpz_class high = PowerOfTwo(p) + 256;
  if (value >= low * low && value <= high * high) return testing::AssertionSuccess();
  return testing::AssertionFailure() << "sqrt(10005) z is off 2^" << p << " by more than 2^8";
}

// Whether y d / 2^n = 2^p (1 + e) with |e| <= 2^(4 - p) for the n bits of d,
// that is |y d - 2^(p + n)| <= 2^(n + 4).
testing::AssertionResult ReciprocalWithinBound(const mpz_class& y, const mpz_class& d, long p) {
  const auto n = static_cast<long>(mpz_sizeinbase(d.get_mpz_t(), 2));
  const mpz_class off = abs(y * d - PowerOfTwo(p + n));
  if (off <= PowerOfTwo(n + 4)) return testing::AssertionSuccess();
  return testing::AssertionFailure() << "y d is off 2^(p + n) by more than 2^(n + 4), n = " << n;
}

// A number of exactly `bits` bits: its top bit set and the rest random.
mpz_class RandomBits(long bits, unsigned long seed) {
  gmp_randclass random(gmp_randinit_mt);
  random.seed(seed);
  return PowerOfTwo(bits - 1) + random.get_z_bits(static_cast<mp_bitcnt_t>(bits - 1));
}

}  // namespace

TEST(InverseSquareRoot, WithinBoundAtEveryPrecision) {
  for (const long p : Precisions()) {
    SCOPED_TRACE("p = " + std::to_string(p));
    mpz_class z;
    InverseSquareRoot(z, p, 1);
    EXPECT_TRUE(InverseRootWithinBound(z, p));
    mpz_class shared;
    InverseSquareRoot(shared, p, 4);
    EXPECT_EQ(shared, z) << "on 4 threads";
  }
}

// The bound is tight enough to tell a result of one bit less precision, or
// one unit of 2^8 further off, from the true one.
TEST(InverseSquareRoot, BoundCheckRejectsJustOutside) {
  const long p = 10'000;
  mpz_class z;
  InverseSquareRoot(z, p, 1);
  ASSERT_TRUE(InverseRootWithinBound(z, p));
  // sqrt(10005) > 100, so 3 units of z move sqrt(10005) z by more than 2 * 2^8.
  EXPECT_FALSE(InverseRootWithinBound(z + 6, p));
  EXPECT_FALSE(InverseRootWithinBound(z - 6, p));
  mpz_class half;
  InverseSquareRoot(half, p - 1, 1);
  EXPECT_FALSE(InverseRootWithinBound(half, p));
}

TEST(Reciprocal, WithinBoundAtEveryPrecisionAndDivisor) {
  for (const long p : Precisions()) {
    // A step to p' reads the top p' + 4 bits of d: shorter divisors are read
    // whole, longer ones cut. d = 2^(n - 1) is t = 1/2 exactly, 2^n - 1 the t
    // closest to 1.
    std::vector<mpz_class> divisors = {1,
                                       3,
                                       RandomBits(p / 2 + 1, 1),
                                       RandomBits(p, 2),
                                       RandomBits(p + 4, 3),
                                       RandomBits(p + 5, 4),
                                       RandomBits(2 * p + 17, 5)};
    divisors.push_back(PowerOfTwo(p - 1));
    divisors.push_back(PowerOfTwo(p + 9) - 1);
    for (size_t i = 0; i < divisors.size(); ++i) {
      const mpz_class& d = divisors[i];
      SCOPED_TRACE("p = " + std::to_string(p) + ", divisor " + std::to_string(i) + " of " +
                   std::to_string(mpz_sizeinbase(d.get_mpz_t(), 2)) + " bits");
      mpz_class y;
      Reciprocal(y, d, p, 1);
      EXPECT_TRUE(ReciprocalWithinBound(y, d, p));
      mpz_class shared;
      Reciprocal(shared, d, p, 3);
      EXPECT_EQ(shared, y) << "on 3 threads";
    }
  }
}

TEST(Reciprocal, BoundCheckRejectsJustOutside) {
  const long p = 10'000;
  const mpz_class d = RandomBits(p, 6);
  mpz_class y;
  Reciprocal(y, d, p, 1);
  ASSERT_TRUE(ReciprocalWithinBound(y, d, p));
  // t >= 1/2, so 2^7 units of y move y t by at least 2^6, more than twice the
  // bound of 2^4.
  EXPECT_FALSE(ReciprocalWithinBound(y + 128, d, p));
  EXPECT_FALSE(ReciprocalWithinBound(y - 128, d, p));
  mpz_class half;
  Reciprocal(half, d, p - 1, 1);
  EXPECT_FALSE(ReciprocalWithinBound(half, d, p));
}
