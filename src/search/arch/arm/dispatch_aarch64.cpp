// Kernel choice on 64-bit ARM: NEON, which every AArch64 CPU has, so no
// run-time check.

#include <vector>

#include "search/kernel.h"
#include "search/kernels.h"

const SearchKernel& BestSearchKernel() { return kSearchKernelNeon; }

std::vector<SearchKernel> SupportedSearchKernels() {
  return {kSearchKernelPortable, kSearchKernelNeon};
}
