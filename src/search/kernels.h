#pragma once

#include <vector>

#include "search/kernel.h"

// Every kernel this CPU runs, the portable one included: for the tests and the
// benchmark, which try each one. The program itself takes BestSearchKernel().
// The portable kernel comes first and the architecture's baseline vector
// kernel (SSE2, NEON), where there is one, second.
std::vector<SearchKernel> SupportedSearchKernels();
