// PiFixedPoint against the verified digit file: x must lie within
// kPiFixedPointError of pi * 2^bits, at sizes on either side of where Newton's
// iterations take their first step and where the products go to FLINT, and be
// the same on every number of threads.

#include "pi_fixed.h"

#include <gmpxx.h>
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <string>

#include "progress.h"

namespace {

// The first `digits` digits of pi after the point, from the build's verified file.
std::string ReferenceDigits(long digits) {
  std::ifstream file(PI_REFERENCE_DIGITS, std::ios::binary);
  std::string text(static_cast<size_t>(digits), '\0');
  file.read(text.data(), digits);
  if (file.gcount() != digits) text.clear();
  return text;
}

// Whether |x - pi * 2^bits| <= kPiFixedPointError, from pi's digits. With D
// digits, pi lies in [P, P + 1) / 10^D for P = the integer "3" and the digits;
// D is chosen so that 2^bits / 10^D is below 2^-20, far less than the bound.
testing::AssertionResult WithinBound(const mpz_class& x, long bits) {
  const long digits = static_cast<long>(std::ceil(static_cast<double>(bits) * 0.30103)) + 8;
  const std::string text = ReferenceDigits(digits);
  if (text.empty()) return testing::AssertionFailure() << "cannot read " << PI_REFERENCE_DIGITS;
  const mpz_class pi_digits("3" + text);
  mpz_class ten_power;
  mpz_ui_pow_ui(ten_power.get_mpz_t(), 10, static_cast<unsigned long>(digits));
  // x 10^D against [P, P + 1) 2^bits, widened by the bound times 10^D.
  const mpz_class scaled = x * ten_power;
  const mpz_class slack = kPiFixedPointError * ten_power;
  const mpz_class low = (pi_digits << static_cast<mp_bitcnt_t>(bits)) - slack;
  const mpz_class high = ((pi_digits + 1) << static_cast<mp_bitcnt_t>(bits)) + slack;
  if (scaled >= low && scaled <= high) return testing::AssertionSuccess();
  return testing::AssertionFailure()
         << "x is off pi * 2^" << bits << " by more than " << kPiFixedPointError;
}

mpz_class Pi(long bits, int threads) {
  Progress progress;
  progress.start = Clock::now();
  mpz_class x;
  PiFixedPoint(x, bits, threads, progress);
  return x;
}

}  // namespace

TEST(PiFixedPoint, WithinBoundAcrossSizes) {
  // 4032 bits and fewer start at the seed; 4033 takes one Newton step from a
  // seed near half its size; the rest take several.
  for (const long bits : {1L, 2L, 60L, 1000L, 4032L, 4033L, 8130L, 100'000L, 1'000'003L}) {
    for (const int threads : {1, 3}) {
      EXPECT_TRUE(WithinBound(Pi(bits, threads), bits)) << threads << " threads";
    }
  }
}

// Large enough for the final products to go to FLINT on several threads.
TEST(PiFixedPoint, SameOnEveryThreadCount) {
  // 1.2 million digits; without the large tests (under AddressSanitizer) 2.5
  // million bits, which still passes the size (32,768 limbs) from which the
  // products are shared out between threads.
  const long bits = PI_GENERATOR_LARGE_TESTS ? 4'000'000 : 2'500'000;
  const mpz_class x = Pi(bits, 1);
  EXPECT_TRUE(WithinBound(x, bits));
  for (const int threads : {2, 5, 8}) EXPECT_EQ(Pi(bits, threads), x) << threads << " threads";
}

// A bound that holds must also be tight enough to catch an error just past it.
TEST(PiFixedPoint, BoundCheckRejectsJustOutside) {
  const long bits = 10'000;
  const mpz_class x = Pi(bits, 2);
  ASSERT_TRUE(WithinBound(x, bits));
  EXPECT_FALSE(WithinBound(x + 2 * kPiFixedPointError + 1, bits));
  EXPECT_FALSE(WithinBound(x - 2 * kPiFixedPointError - 1, bits));
}
