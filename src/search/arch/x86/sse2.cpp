// The SSE2 kernel. A block of 64 start positions is four 16-byte vectors.
// Every x86-64 CPU runs it, and there the target region below changes
// nothing; Debian's 32-bit x86 is built for the i686 without SSE, so there
// the region confines SSE2 to this file's own code, as avx2.cpp does
// AVX2, and dispatch.cpp calls it only when the CPU has SSE2.

#include <emmintrin.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "search/dispatch.h"
#include "search/kernel.h"

// Every header above stays baseline code (see avx2.cpp).
#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("sse2"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("sse2")
#endif

#include "search/arch/generic/vector.h"

namespace {

struct Sse2 {
  using Reg = __m128i;

  static Reg Splat(char c) { return _mm_set1_epi8(c); }
  static Reg Equal(Reg a, Reg b) { return _mm_cmpeq_epi8(a, b); }
  static Reg Equal32(Reg a, Reg b) { return _mm_cmpeq_epi32(a, b); }
  // One movemask for the four registers' OR: the test that most blocks stop at.
  static bool Any(const Reg (&v)[4]) {
    return _mm_movemask_epi8(_mm_or_si128(_mm_or_si128(v[0], v[1]), _mm_or_si128(v[2], v[3]))) != 0;
  }
  static std::uint64_t Mask(const Reg (&v)[4]) {
    std::uint64_t bits = 0;
    for (int r = 0; r < 4; ++r) {
      bits |= std::uint64_t{static_cast<std::uint16_t>(_mm_movemask_epi8(v[r]))} << (16 * r);
    }
    return bits;
  }
};

}  // namespace

constexpr SearchKernel kSearchKernelSse2 = VectorKernel<Sse2>("sse2");

#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif
