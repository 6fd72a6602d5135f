// Kernel choice on CPUs without a vector kernel of ours: the portable one.

#include <vector>

#include "search/kernel.h"
#include "search/kernels.h"

const SearchKernel& BestSearchKernel() { return kSearchKernelPortable; }

std::vector<SearchKernel> SupportedSearchKernels() { return {kSearchKernelPortable}; }
