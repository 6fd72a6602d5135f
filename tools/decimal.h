// Conversion of a binary fraction to decimal digits by a scaled remainder tree.
// A piece of the output, digits [offset, offset + width), is held as a fraction
// g in [0, 1) whose first `width` decimal digits are the piece's. A cut after
// `cut` digits costs one product and no division: the high piece keeps g, cut to
// the bits its digits need, and the low piece takes the fraction part of
// g * 10^cut. Every level's cuts run side by side. At the bottom each piece, at
// most some thousands of digits, checks its digits against the error its
// fraction carries and writes only those it has proven.

#pragma once

#include <gmpxx.h>

#include <cstdint>
#include <vector>

#include "progress.h"

// A run of the output: text[offset, offset + width).
struct DigitRange {
  std::int64_t offset = 0;
  std::int64_t width = 0;
};

// How `width` digits are cut: `levels` levels of cuts into pieces of at most
// `leaf` digits, the cut of level j after leaf * 2^j digits. powers[j] =
// 5^(leaf * 2^j) (a product by 10^k is one by 5^k and a shift by k), from
// DecimalPowers.
struct DecimalPlan {
  std::int64_t width = 0;
  std::int64_t leaf = 0;
  int levels = 0;
  std::vector<mpz_class> powers;
};

// The cuts for `width` >= 1 digits, without the powers.
DecimalPlan PlanDecimal(std::int64_t width);

// The powers of plan, on this thread: a few squarings, the largest of a number
// of width / 4 digits.
std::vector<mpz_class> DecimalPowers(const DecimalPlan& plan);

// The fraction bits ToDecimal needs so that every piece at the bottom keeps
// `piece_guard_bits` bits beyond its digits: a piece then fails to prove its
// digits only where the true value lies within about 2^-piece_guard_bits of a
// step of its last digit, i.e. where pi has some piece_guard_bits / 3.3 0s or
// 9s right after it.
std::int64_t FractionBits(const DecimalPlan& plan, std::int64_t piece_guard_bits);

// The units of work ToDecimal reports for plan.
long long DecimalWork(const DecimalPlan& plan);

// What a conversion reads besides its fraction, the same for every piece of it.
struct DecimalTask {
  const DecimalPlan* plan = nullptr;  // with its powers filled
  std::int64_t piece_guard_bits = 0;  // see FractionBits
  // The conversion writes only the pieces that meet these ranges.
  const std::vector<DigitRange>* wanted = nullptr;
  char* text = nullptr;  // plan->width bytes: digit i goes to text[i]
  int threads = 1;
  Progress* progress = nullptr;  // takes DecimalWork(*plan) units
};

// For a fraction g in [0, 1) known as fraction / 2^bits to within error *
// 2^-bits (as a distance modulo 1), with 0 <= fraction < 2^bits and bits >=
// FractionBits(plan, piece_guard_bits), with task's fields as named here:
// writes the first plan.width decimal digits of g, those of the pieces that
// meet `wanted`, to text, on up to `threads` threads. Returns, in order, the
// pieces among those whose digits the error leaves uncertain; their text is
// left as it was. Every digit written is proven. With fewer bits, writes
// nothing and returns wanted.
std::vector<DigitRange> ToDecimal(mpz_class fraction, std::int64_t bits, std::int64_t error,
                                  const DecimalTask& task);
