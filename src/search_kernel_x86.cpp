// Kernel choice on x86-64: AVX2 (with POPCNT, which every AVX2 CPU has) when
// the CPU and the operating system support it (__builtin_cpu_supports checks
// both), else the SSE2 baseline.

#include <vector>

#include "search_kernel.h"
#include "search_kernel_list.h"

namespace {

bool HasAvx2() { return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("popcnt"); }

}  // namespace

SearchKernel BestSearchKernel() { return HasAvx2() ? kSearchKernelAvx2 : kSearchKernelSse2; }

std::vector<SearchKernel> SupportedSearchKernels() {
  std::vector<SearchKernel> kernels{kSearchKernelScalar, kSearchKernelSse2};
  if (HasAvx2()) kernels.push_back(kSearchKernelAvx2);
  return kernels;
}
