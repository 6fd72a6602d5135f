// Kernel choice on 64-bit ARM: NEON, which every AArch64 CPU has, so no
// run-time check.

#include <vector>

#include "search/dispatch.h"
#include "search/kernel.h"

const SearchKernel& BestSearchKernel() { return kSearchKernelNeon; }

std::vector<SearchKernel> SupportedSearchKernels() {
  return {kSearchKernelPortable, kSearchKernelNeon};
}
