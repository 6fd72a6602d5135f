// Large products go to FLINT's FFT multiplication (flint_mpn_mul_fft_main),
// which shares one product among the workers of FLINT's thread pool; smaller
// ones, and every product on one thread, stay with GMP. Measured here on a
// product of two 166,000,000-bit numbers: GMP 2.3 s; FLINT 1.2 s on 2
// threads, 0.78 s on 4, 0.57 s on 8; a top-level Karatsuba split over GMP
// products 1.5 s on 3 threads and 0.96 s on 9, at several times the memory.
// Both are exact, so the product never depends on the number of threads.
//
// FLINT 2's pool is global and its limit per calling thread is thread-local:
// the pool is made once, for the generator's thread count, and each call asks
// it for at most threads - 1 workers (fewer when other calls hold them).

#include "multiply.h"

#include <flint/fft.h>
#include <flint/flint.h>
#include <gmp.h>

#include <algorithm>
#include <mutex>

#include "cpu_count.h"

namespace {

// Below about 2,000,000 bits an operand makes too few FFT coefficients for
// FLINT to share them out, and GMP is as fast (measured: 1,048,576-bit
// squares take 7.3 ms in GMP and 7.5-8.3 ms in FLINT on 1-8 threads;
// 4,194,304-bit ones 42 ms and 24 ms on 2 threads).
constexpr mp_size_t kMinLimbs = 32768;

// FLINT's transform spans both operands, so a much shorter one wastes most
// of it; GMP cuts such products into balanced pieces.
constexpr mp_size_t kMaxImbalance = 4;

// Makes the pool for `threads` threads in all, or for AvailableCpus() when
// threads is 0, unless it is made already.
void StartPool(int threads) {
  static std::once_flag started;
  std::call_once(started, [threads] {
    flint_set_num_threads(std::max(1, threads > 0 ? threads : AvailableCpus()));
  });
}

}  // namespace

void StartMultiplyPool(int threads) { StartPool(std::max(1, threads)); }

void Multiply(mpz_class& product, const mpz_class& a, const mpz_class& b, int threads) {
  const mpz_srcptr big =
      mpz_size(a.get_mpz_t()) >= mpz_size(b.get_mpz_t()) ? a.get_mpz_t() : b.get_mpz_t();
  const mpz_srcptr small = big == a.get_mpz_t() ? b.get_mpz_t() : a.get_mpz_t();
  const auto big_limbs = static_cast<mp_size_t>(mpz_size(big));
  const auto small_limbs = static_cast<mp_size_t>(mpz_size(small));
  if (threads < 2 || small_limbs < kMinLimbs || big_limbs > kMaxImbalance * small_limbs) {
    mpz_mul(product.get_mpz_t(), a.get_mpz_t(), b.get_mpz_t());
    return;
  }
  StartPool(0);
  flint_reset_num_workers(threads - 1);
  // FLINT writes all n1 + n2 limbs and reads its operands throughout, so the
  // product goes to a fresh number, moved into place at the end.
  mpz_class result;
  const mp_size_t limbs = big_limbs + small_limbs;
  mp_limb_t* out = mpz_limbs_write(result.get_mpz_t(), limbs);
  flint_mpn_mul_fft_main(out, mpz_limbs_read(big), big_limbs, mpz_limbs_read(small), small_limbs);
  // mpz_limbs_finish drops a top limb of 0 and takes the sign from its size.
  const bool negative = mpz_sgn(a.get_mpz_t()) * mpz_sgn(b.get_mpz_t()) < 0;
  mpz_limbs_finish(result.get_mpz_t(), negative ? -limbs : limbs);
  product.swap(result);
}
