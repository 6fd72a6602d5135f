// Kernel choice on 32-bit ARM Linux: NEON when the kernel reports it in the
// auxiliary vector's hardware capabilities, else the portable kernel. Debian's
// armhf is built for ARMv7-A with VFPv3-D16 and no NEON, which some ARMv7
// CPUs (Tegra 2, some Marvell ones) lack; every Raspberry Pi from the 2 on has it.

#include <sys/auxv.h>

#include <vector>

#include "search/dispatch.h"
#include "search/kernel.h"

namespace {

bool HasNeon() { return (getauxval(AT_HWCAP) & HWCAP_ARM_NEON) != 0; }

}  // namespace

const SearchKernel& BestSearchKernel() {
  return HasNeon() ? kSearchKernelNeon : kSearchKernelPortable;
}

std::vector<SearchKernel> SupportedSearchKernels() {
  std::vector<SearchKernel> kernels{kSearchKernelPortable};
  if (HasNeon()) kernels.push_back(kSearchKernelNeon);
  return kernels;
}
