// Kernel choice on CPUs without a vector kernel of ours: the portable one.

#include <vector>

#include "search_kernel.h"

namespace {

constexpr SearchKernel kScalar{"scalar", nullptr, NextCandidateScalar};

}  // namespace

SearchKernel BestSearchKernel() { return kScalar; }

std::vector<SearchKernel> SupportedSearchKernels() { return {kScalar}; }
