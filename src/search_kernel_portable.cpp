// Kernel choice on CPUs without a vector kernel of ours: the portable one.

#include <vector>

#include "search_kernel.h"
#include "search_kernel_list.h"

SearchKernel BestSearchKernel() { return kSearchKernelScalar; }

std::vector<SearchKernel> SupportedSearchKernels() { return {kSearchKernelScalar}; }
