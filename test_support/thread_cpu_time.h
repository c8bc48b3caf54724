// The processor time the calling thread has used. A test that compares how much work two runs
// take measures it so: the time the thread spends waiting for a processor on a busy machine is
// not in it, as it is in the time on the wall.
#pragma once

#include <chrono>

namespace rimag::test_support {

// The processor time used so far by the calling thread, user and system together.
std::chrono::nanoseconds ThreadCpuTime();

// The step in which ThreadCpuTime advances: a nanosecond or so on Linux, a scheduler tick
// (up to 15.625 ms) on Windows and under Wine.
std::chrono::nanoseconds ThreadCpuTimeResolution();

}  // namespace rimag::test_support
