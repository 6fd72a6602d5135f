// pi as a binary fixed-point number: the digits' source for the conversion to
// decimal (decimal.h), which certifies each digit it writes against the bound.

#pragma once

#include <gmpxx.h>

#include "progress.h"

// The most that PiFixedPoint's x may be off, in units of 2^-bits.
constexpr long kPiFixedPointError = 2;

// Sets x to pi * 2^bits to within kPiFixedPointError:
//   |x - pi * 2^bits| <= kPiFixedPointError.
// Shares the work among `threads` threads; x does not depend on their number.
// Reports its phases ("series", "square root and division") to progress.
void PiFixedPoint(mpz_class& x, long bits, int threads, Progress& progress);
