#pragma once

#include <vector>

#include "search_kernel.h"

// Every kernel this CPU runs, the portable one included: for the tests and the
// benchmark, which try each one. The program itself takes BestSearchKernel().
std::vector<SearchKernel> SupportedSearchKernels();
