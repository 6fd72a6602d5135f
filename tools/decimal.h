// Conversion of a large integer to a fixed number of decimal digits, divide and
// conquer: the number is cut in two by a power of ten, both halves are cut
// again, level by level, and every level's cuts run side by side; the pieces
// at the bottom, some 30,000 digits each, go through mpz_get_str into their
// own zero-padded places of the text.

#pragma once

#include <gmp.h>

#include "progress.h"

constexpr int kMaxDecimalLevels = 48;

// The powers that cut a `width`-digit number into 2^levels pieces of at most
// `leaf` digits: powers[j] = 5^(leaf * 2^j) for j < levels (a cut by 10^k is
// a shift by k and a division by 5^k).
struct DecimalPlan {
  long width;
  long leaf;
  int levels;
  mpz_t powers[kMaxDecimalLevels];
};

// Fills plan for numbers of `width` >= 1 digits. Costs a few squarings, the
// largest of a number of width / 4 digits. Release with ClearDecimal.
void PlanDecimal(DecimalPlan& plan, long width);

void ClearDecimal(DecimalPlan& plan);

// The units of work ToDecimal reports for plan.
long long DecimalWork(const DecimalPlan& plan);

// Writes x as exactly plan.width decimal digits, with leading zeros, to
// text[0, plan.width), on up to `threads` threads. Returns false, with text
// unspecified, when x is negative or has more digits. Consumes x (leaves 0).
bool ToDecimal(mpz_t x, const DecimalPlan& plan, char* text, int threads, Progress& progress);
