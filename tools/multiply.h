// The product of two large integers, shared among threads where they pay.

#pragma once

#include <gmpxx.h>

// Sizes the pool of helper threads that large products share for a program
// of `threads` threads, the most any one product can use. Call it before the
// first product on several threads; without it the pool is sized for
// AvailableCpus() (cpu_count.h), the generator's default thread count.
void StartMultiplyPool(int threads);

// product = a * b on up to `threads` threads; the result does not depend on
// `threads`. product may be the same object as a or b.
void Multiply(mpz_class& product, const mpz_class& a, const mpz_class& b, int threads);
