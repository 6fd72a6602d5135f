// The AVX2 kernel: the vector kernels on 32-byte registers, two to a block of
// 64 start positions. Only this file's own code is compiled for AVX2 and
// POPCNT (the target region below), so that nothing else in the program
// needs them; dispatch.cpp calls it only when the CPU has both.

#include <immintrin.h>

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "search/dispatch.h"
#include "search/kernel.h"

// Every header above stays baseline code: a function defined inside the
// region, inline ones of shared headers included, would be compiled for AVX2,
// and the linker could pick that copy for a caller on any x86-64 CPU.
#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2,popcnt"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx2,popcnt")
#endif

#include "search/arch/generic/vector.h"

namespace {

struct Avx2 {
  using Reg = __m256i;

  static Reg Splat(char c) { return _mm256_set1_epi8(c); }
  static Reg Equal(Reg a, Reg b) { return _mm256_cmpeq_epi8(a, b); }
  static Reg Equal32(Reg a, Reg b) { return _mm256_cmpeq_epi32(a, b); }
  static bool Any(const Reg (&v)[2]) {
    const Reg any = _mm256_or_si256(v[0], v[1]);
    return _mm256_testz_si256(any, any) == 0;
  }
  static std::uint64_t Mask(const Reg (&v)[2]) {
    const auto low = static_cast<std::uint32_t>(_mm256_movemask_epi8(v[0]));
    const auto high = static_cast<std::uint32_t>(_mm256_movemask_epi8(v[1]));
    return std::uint64_t{high} << 32 | low;
  }
};

}  // namespace

constexpr SearchKernel kSearchKernelAvx2 = VectorKernel<Avx2>("avx2");

#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif
