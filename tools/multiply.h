// The product of two large integers, shared among threads where they pay.

#pragma once

#include <gmpxx.h>

// product = a * b on up to `threads` threads; the result does not depend on
// `threads`. product may be the same object as a or b.
void Multiply(mpz_class& product, const mpz_class& a, const mpz_class& b, int threads);
