// Kernel choice on 64-bit ARM: NEON, which every AArch64 CPU has, so no
// run-time check.

#include <vector>

#include "search_kernel.h"
#include "search_kernel_list.h"

SearchKernel BestSearchKernel() { return kSearchKernelNeon; }

std::vector<SearchKernel> SupportedSearchKernels() {
  return {kSearchKernelScalar, kSearchKernelNeon};
}
