#include "decimal.h"

#include <gmpxx.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "progress.h"

namespace {

// The bits each piece keeps beyond its digits: the generator's default of 20
// guard digits, in bits.
constexpr std::int64_t kPieceGuardBits = 67;
constexpr std::int64_t kError = 16;
// floor(0.decimals * 2^bits) is within 1 unit of 0.decimals, so approximations
// up to kDelta away from it are within kError of the true fraction.
constexpr std::int64_t kDelta = kError - 1;

// floor(0.decimals * 2^bits).
mpz_class FractionOf(const std::string& decimals, std::int64_t bits) {
  mpz_class power;
  mpz_ui_pow_ui(power.get_mpz_t(), 10, decimals.size());
  mpz_class f(decimals, 10);
  f <<= static_cast<mp_bitcnt_t>(bits);
  mpz_fdiv_q(f.get_mpz_t(), f.get_mpz_t(), power.get_mpz_t());
  return f;
}

std::string RandomDecimals(size_t count, unsigned seed) {
  std::mt19937 random(seed);
  std::uniform_int_distribution<int> digit(0, 9);
  std::string decimals(count, '0');
  for (char& c : decimals) c = static_cast<char>('0' + digit(random));
  return decimals;
}

struct Conversion {
  std::string text;
  std::vector<DigitRange> uncertain;
};

// Converts the fraction 0.decimals as the generator does, from an
// approximation `delta` units of 2^-bits from floor(0.decimals * 2^bits)
// (modulo 1), with text starting as 'x's.
Conversion Convert(const std::string& decimals, std::int64_t width, std::int64_t delta, int threads,
                   std::vector<DigitRange> wanted = {}) {
  DecimalPlan plan = PlanDecimal(width);
  plan.powers = DecimalPowers(plan);
  const std::int64_t bits = FractionBits(plan, kPieceGuardBits) + 5;
  mpz_class approximation = FractionOf(decimals, bits) + delta;
  mpz_fdiv_r_2exp(approximation.get_mpz_t(), approximation.get_mpz_t(),
                  static_cast<mp_bitcnt_t>(bits));
  if (wanted.empty()) wanted = {{0, width}};
  Conversion conversion;
  conversion.text.assign(static_cast<size_t>(width), 'x');
  Progress progress;
  DecimalTask task;
  task.plan = &plan;
  task.piece_guard_bits = kPieceGuardBits;
  task.wanted = &wanted;
  task.text = conversion.text.data();
  task.threads = threads;
  task.progress = &progress;
  conversion.uncertain = ToDecimal(approximation, bits, kError, task);
  return conversion;
}

// The piece of the plan for `width` digits that holds digit `index`.
DigitRange PieceAt(std::int64_t width, std::int64_t index) {
  const std::int64_t leaf = PlanDecimal(width).leaf;
  const std::int64_t offset = index / leaf * leaf;
  return {offset, std::min(leaf, width - offset)};
}

void ExpectPieces(const std::vector<DigitRange>& actual, const std::vector<DigitRange>& expected) {
  ASSERT_EQ(actual.size(), expected.size());
  for (size_t i = 0; i < actual.size(); ++i) {
    EXPECT_EQ(actual[i].offset, expected[i].offset) << "piece " << i;
    EXPECT_EQ(actual[i].width, expected[i].width) << "piece " << i;
  }
}

// text holds the exact digits wherever it was written, and 'x' in the pieces
// left uncertain or unwanted.
void ExpectDigitsOrUntouched(const Conversion& conversion, const std::string& decimals,
                             const std::vector<DigitRange>& untouched) {
  std::string expected = decimals.substr(0, conversion.text.size());
  for (const DigitRange& range : untouched) {
    expected.replace(static_cast<size_t>(range.offset), static_cast<size_t>(range.width),
                     static_cast<size_t>(range.width), 'x');
  }
  EXPECT_EQ(conversion.text, expected);
}

}  // namespace

// Widths across the leaf (8,192 digits at most) and its multiples, where the
// cuts change, on one and several threads, from approximations below, at and
// above the fraction. The decimals go on beyond the width, as pi's do.
TEST(ToDecimal, MatchesExactDigitsAcrossCuts) {
  for (const std::int64_t width : {1, 2, 19, 20, 8191, 8192, 8193, 16384, 16385, 40000, 65537}) {
    const std::string decimals = RandomDecimals(static_cast<size_t>(width) + 40, 7);
    for (const int threads : {1, 4}) {
      for (const std::int64_t delta : {-kDelta, std::int64_t{0}, kDelta}) {
        SCOPED_TRACE("width " + std::to_string(width) + ", " + std::to_string(threads) +
                     " threads, delta " + std::to_string(delta));
        const Conversion conversion = Convert(decimals, width, delta, threads);
        EXPECT_TRUE(conversion.uncertain.empty());
        ExpectDigitsOrUntouched(conversion, decimals, {});
      }
    }
  }
}

// A run of 30 0s or 9s right after a piece's last digit is within any error
// of a step of that digit: the piece must come back uncertain and unwritten,
// every other piece exact, at pieces in the middle, on the irregular last
// piece and at the very end.
TEST(ToDecimal, RefusesThePieceBeforeARunOfNinesOrZeros) {
  const std::int64_t width = 4 * 8192 + 100;
  const std::int64_t leaf = PlanDecimal(width).leaf;
  for (const char run : {'0', '9'}) {
    for (const std::int64_t end : {leaf, 3 * leaf, 4 * leaf, width}) {
      std::string decimals = RandomDecimals(static_cast<size_t>(width) + 60, 11);
      decimals.replace(static_cast<size_t>(end), 30, 30, run);
      for (const std::int64_t delta : {-kDelta, std::int64_t{0}, kDelta}) {
        SCOPED_TRACE(std::string("run of ") + run + " at " + std::to_string(end) + ", delta " +
                     std::to_string(delta));
        const Conversion conversion = Convert(decimals, width, delta, 3);
        const DigitRange piece = PieceAt(width, end - 1);
        ExpectPieces(conversion.uncertain, {piece});
        ExpectDigitsOrUntouched(conversion, decimals, {piece});
      }
    }
  }
}

// A fraction within the error of 0 or of 1 may stand for one just below 1 or
// just above 0: its digits are all 9s or all 0s, and neither may be written.
TEST(ToDecimal, RefusesAFractionThatMayWrapAround) {
  for (const char run : {'0', '9'}) {
    const std::string decimals = std::string(60, run) + RandomDecimals(20, 13);
    for (const std::int64_t delta : {-kDelta, kDelta}) {
      SCOPED_TRACE(std::string("all ") + run + ", delta " + std::to_string(delta));
      const Conversion conversion = Convert(decimals, 20, delta, 1);
      ExpectPieces(conversion.uncertain, {{0, 20}});
      EXPECT_EQ(conversion.text, std::string(20, 'x'));
    }
  }
}

// Only the pieces that meet a wanted range are converted, and only those can
// come back uncertain.
TEST(ToDecimal, ConvertsOnlyTheWantedPieces) {
  const std::int64_t width = 5 * 8192 + 7;
  const std::int64_t leaf = PlanDecimal(width).leaf;
  std::string decimals = RandomDecimals(static_cast<size_t>(width) + 40, 17);
  decimals.replace(static_cast<size_t>(3 * leaf), 30, 30, '9');
  decimals.replace(static_cast<size_t>(5 * leaf), 30, 30, '0');  // not wanted
  const std::vector<DigitRange> wanted = {{leaf + 5, 1}, {3 * leaf - 1, 2}};
  for (const int threads : {1, 4}) {
    SCOPED_TRACE(std::to_string(threads) + " threads");
    const Conversion conversion = Convert(decimals, width, kDelta, threads, wanted);
    ExpectPieces(conversion.uncertain, {{2 * leaf, leaf}});
    ExpectDigitsOrUntouched(conversion, decimals,
                            {{0, leaf}, {2 * leaf, leaf}, {4 * leaf, width - 4 * leaf}});
  }
}
