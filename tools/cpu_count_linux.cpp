#include <sched.h>

#include <algorithm>
#include <thread>

#include "cpu_count.h"

int AvailableCpus() {
  // A cpu_set_t holds 1,024 CPUs; on a larger machine the call fails with
  // EINVAL and the hardware threads stand in.
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0) return std::max(1, CPU_COUNT(&set));
  return std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
}
