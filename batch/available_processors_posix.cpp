/*
 * Counts processors from the affinity mask first, then from the hardware's count.
 */
#include "batch/available_processors.h"

#include <sched.h>

#include <thread>

namespace rimag::cli {

int AvailableProcessors() {
#ifdef CPU_COUNT
  cpu_set_t set;
  CPU_ZERO(&set);
  // This also fails when the kernel's mask is larger than the set.
  if (sched_getaffinity(0, sizeof set, &set) == 0) {
    const int count = CPU_COUNT(&set);
    if (count > 0) return count;
  }
#endif
  const unsigned hardware = std::thread::hardware_concurrency();
  return hardware > 0 ? static_cast<int>(hardware) : 1;
}

int WorkersFor(int asked) {
  return asked;
}

}  // namespace rimag::cli
