// Kernel choice on x86 (64-bit and 32-bit): AVX2 (with POPCNT, which every
// AVX2 CPU has) when the CPU and the operating system support it
// (__builtin_cpu_supports checks both), else SSE2, which every x86-64 CPU has
// and a 32-bit one may lack (Debian's i386 is built for the i686), else the
// portable kernel.

#include "search/dispatch.h"

#include <vector>

#include "search/kernel.h"

namespace {

bool HasSse2() {
#if defined(__x86_64__) || defined(__SSE2__)
  return true;
#else
  return __builtin_cpu_supports("sse2");
#endif
}

bool HasAvx2() { return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("popcnt"); }

}  // namespace

const SearchKernel& BestSearchKernel() {
  return HasAvx2() ? kSearchKernelAvx2 : HasSse2() ? kSearchKernelSse2 : kSearchKernelPortable;
}

std::vector<SearchKernel> SupportedSearchKernels() {
  std::vector<SearchKernel> kernels{kSearchKernelPortable};
  if (HasSse2()) kernels.push_back(kSearchKernelSse2);
  if (HasAvx2()) kernels.push_back(kSearchKernelAvx2);
  return kernels;
}
