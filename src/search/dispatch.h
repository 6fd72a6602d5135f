#pragma once

#include <vector>

#include "search/kernel.h"

// The kernels there are and the choice among them, made per instruction set in
// arch/<isa>/dispatch*.cpp (arch/portable/dispatch.cpp where there is no
// vector kernel of ours).

// The kernels. The SSE2 and AVX2 ones exist only in x86 builds (64-bit and
// 32-bit), the NEON one only in ARM builds.
extern const SearchKernel kSearchKernelPortable;
extern const SearchKernel kSearchKernelSse2;
extern const SearchKernel kSearchKernelAvx2;
extern const SearchKernel kSearchKernelNeon;

// The fastest kernel this CPU runs. Asks the CPU at every call (a few loads,
// no system call); ContainsSubstring keeps the answer from its first call.
const SearchKernel& BestSearchKernel();

// Every kernel this CPU runs, the portable one included: for the tests and the
// benchmark, which try each one. The portable kernel comes first and the
// architecture's baseline vector kernel (SSE2, NEON), where there is one,
// second.
std::vector<SearchKernel> SupportedSearchKernels();
