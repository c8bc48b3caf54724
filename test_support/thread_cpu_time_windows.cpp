#include <windows.h>

#include <cstdint>

#include "test_support/thread_cpu_time.h"

namespace rimag::test_support {

namespace {

// A FILETIME counts steps of 100 ns.
std::chrono::nanoseconds Nanoseconds(const FILETIME& time) {
  const std::uint64_t steps =
      (static_cast<std::uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
  return std::chrono::nanoseconds(steps * 100);
}

}  // namespace

std::chrono::nanoseconds ThreadCpuTime() {
  FILETIME created{}, ended{}, system{}, user{};
  GetThreadTimes(GetCurrentThread(), &created, &ended, &system, &user);
  return Nanoseconds(system) + Nanoseconds(user);
}

// GetThreadTimes counts whole scheduler ticks; Windows' longest is 1/64 s. (Its cycle counter,
// QueryThreadCycleTime, would be finer, but Wine does not provide it.)
std::chrono::nanoseconds ThreadCpuTimeResolution() {
  return std::chrono::nanoseconds(15'625'000);
}

}  // namespace rimag::test_support
