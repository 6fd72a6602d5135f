// Multiply against GMP's mpz_mul, across the sizes where it changes method:
// below and above the size where FLINT takes over, balanced and unbalanced
// around the imbalance it accepts, signs, aliasing, and thread counts that
// divide the work evenly and unevenly.

#include "multiply.h"

#include <gmpxx.h>
#include <gtest/gtest.h>

namespace {

constexpr long kLimbBits = GMP_LIMB_BITS;

// FLINT takes products whose shorter operand has 32,768 limbs or more and
// whose longer one is at most 4 times as long.
constexpr long kFftLimbs = 32768;

struct Sizes {
  long a_bits;
  long b_bits;
};

constexpr Sizes kSizes[] = {
    {1, 1},
    {64, 64},
    {1000, 100000},
    {(kFftLimbs - 1) * kLimbBits, (kFftLimbs - 1) * kLimbBits},
    {kFftLimbs * kLimbBits, kFftLimbs* kLimbBits},
    {kFftLimbs * kLimbBits + 1, kFftLimbs* kLimbBits + 7},
    {4 * kFftLimbs * kLimbBits, kFftLimbs* kLimbBits},
    {4 * kFftLimbs * kLimbBits + kLimbBits, kFftLimbs* kLimbBits},
    {kFftLimbs * kLimbBits, 3 * kFftLimbs* kLimbBits + 12345},
    {5'000'000, 5'000'000},
    {12'000'000, 7'000'000},
};

constexpr int kThreads[] = {1, 2, 3, 8};

// Random bits with the top one set, so that the operand has exactly `bits`.
mpz_class Operand(gmp_randclass& random, long bits) {
  const auto size = static_cast<mp_bitcnt_t>(bits);
  return random.get_z_bits(size) | (mpz_class(1) << (size - 1));
}

mpz_class Expected(const mpz_class& a, const mpz_class& b) {
  mpz_class product;
  mpz_mul(product.get_mpz_t(), a.get_mpz_t(), b.get_mpz_t());
  return product;
}

}  // namespace

TEST(Multiply, MatchesGmpAcrossSizesAndThreads) {
  gmp_randclass random(gmp_randinit_default);
  random.seed(12);
  for (const Sizes& sizes : kSizes) {
    const mpz_class a = Operand(random, sizes.a_bits);
    const mpz_class b = Operand(random, sizes.b_bits);
    const mpz_class expected = Expected(a, b);
    for (const int threads : kThreads) {
      SCOPED_TRACE(testing::Message() << sizes.a_bits << " x " << sizes.b_bits << " bits on "
                                      << threads << " threads");
      mpz_class product;
      Multiply(product, a, b, threads);
      EXPECT_EQ(product, expected);
      Multiply(product, b, a, threads);
      EXPECT_EQ(product, expected);
    }
  }
}

// All-ones operands make every partial sum carry as far as it can.
TEST(Multiply, AllOnesCarryThrough) {
  const mp_bitcnt_t bits = 3 * kFftLimbs * kLimbBits;
  const mpz_class ones = (mpz_class(1) << bits) - 1;
  const mpz_class expected = Expected(ones, ones);
  for (const int threads : kThreads) {
    mpz_class product;
    Multiply(product, ones, ones, threads);
    EXPECT_EQ(product, expected) << threads << " threads";
  }
}

TEST(Multiply, SignsAndZero) {
  gmp_randclass random(gmp_randinit_default);
  random.seed(7);
  const long bits = 2 * kFftLimbs * kLimbBits;
  const mpz_class a = Operand(random, bits);
  const mpz_class b = Operand(random, bits);
  const mpz_class cases[][2] = {{-a, b}, {a, -b}, {-a, -b}, {a, 0}, {0, -b}};
  for (const auto& factors : cases) {
    mpz_class product;
    Multiply(product, factors[0], factors[1], 4);
    EXPECT_EQ(product, Expected(factors[0], factors[1]));
  }
}

// The product may be written over either factor, or be a square.
TEST(Multiply, ProductOverItsFactors) {
  gmp_randclass random(gmp_randinit_default);
  random.seed(3);
  const long bits = 2 * kFftLimbs * kLimbBits + 5;
  const mpz_class a = Operand(random, bits);
  const mpz_class b = Operand(random, bits - 1000);
  for (const int threads : kThreads) {
    SCOPED_TRACE(testing::Message() << threads << " threads");
    mpz_class x = a;
    Multiply(x, x, b, threads);
    EXPECT_EQ(x, Expected(a, b));
    x = b;
    Multiply(x, a, x, threads);
    EXPECT_EQ(x, Expected(a, b));
    x = a;
    Multiply(x, x, x, threads);
    EXPECT_EQ(x, Expected(a, a));
  }
}
