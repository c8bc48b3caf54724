/*
 * Reads the calling thread's processor clock and that clock's step through the POSIX clock calls,
 * each as one count of nanoseconds.
 */
#include <time.h>

#include "test_support/thread_cpu_time.h"

namespace rimag::test_support {

namespace {

std::chrono::nanoseconds Nanoseconds(const timespec& time) {
  // 2 s and 5 ns give 2,000,000,005 ns.
  return std::chrono::seconds(time.tv_sec) + std::chrono::nanoseconds(time.tv_nsec);
}

}  // namespace

std::chrono::nanoseconds ThreadCpuTime() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return Nanoseconds(now);
}

std::chrono::nanoseconds ThreadCpuTimeResolution() {
  timespec resolution{};
  clock_getres(CLOCK_THREAD_CPUTIME_ID, &resolution);
  return Nanoseconds(resolution);
}

}  // namespace rimag::test_support
