#include "multiply.h"

void Multiply(mpz_class& product, const mpz_class& a, const mpz_class& b, int /*threads*/) {
  mpz_mul(product.get_mpz_t(), a.get_mpz_t(), b.get_mpz_t());
}
