// The number of CPUs this process may run on.

#pragma once

// The CPUs the process's affinity mask allows (so taskset and cgroup cpusets
// count), at least 1; where the system has no such mask, the hardware threads.
int AvailableCpus();
