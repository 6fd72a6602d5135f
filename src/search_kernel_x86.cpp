// Kernel choice on x86-64: AVX2 (with POPCNT, which every AVX2 CPU has) when
// the CPU and the operating system support it (__builtin_cpu_supports checks
// both), else the SSE2 baseline.

#include <vector>

#include "search_kernel.h"

namespace {

constexpr SearchKernel kAvx2{"avx2", FindShortAvx2, NextCandidateAvx2};
constexpr SearchKernel kSse2{"sse2", FindShortSse2, NextCandidateSse2};
constexpr SearchKernel kScalar{"scalar", nullptr, NextCandidateScalar};

bool HasAvx2() { return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("popcnt"); }

}  // namespace

SearchKernel BestSearchKernel() { return HasAvx2() ? kAvx2 : kSse2; }

std::vector<SearchKernel> SupportedSearchKernels() {
  std::vector<SearchKernel> kernels{kScalar, kSse2};
  if (HasAvx2()) kernels.push_back(kAvx2);
  return kernels;
}
