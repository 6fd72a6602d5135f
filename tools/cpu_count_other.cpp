/*
 * Takes the standard library's hardware thread count as the CPU count.
 */
#include <algorithm>
#include <thread>

#include "cpu_count.h"

// hardware_concurrency() may return 0 for unknown, which becomes 1 here.
int AvailableCpus() { return std::max(1, static_cast<int>(std::thread::hardware_concurrency())); }
