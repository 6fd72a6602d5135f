// Kernel choice on CPUs without a vector kernel of ours: the portable one.

#include "search/dispatch.h"

#include <vector>

#include "search/kernel.h"

const SearchKernel& BestSearchKernel() { return kSearchKernelPortable; }

std::vector<SearchKernel> SupportedSearchKernels() { return {kSearchKernelPortable}; }
