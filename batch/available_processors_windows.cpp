#include "batch/available_processors.h"

#include <windows.h>

#include <bitset>

namespace rimag::cli {

int AvailableProcessors() {
  DWORD_PTR process_mask = 0;
  DWORD_PTR system_mask = 0;
  if (GetProcessAffinityMask(GetCurrentProcess(), &process_mask, &system_mask) != 0) {
    const auto count = static_cast<int>(std::bitset<sizeof(DWORD_PTR) * 8>(process_mask).count());
    if (count > 0) return count;
  }
  return 1;
}

// rimag-cli.exe reads in order: under Wine, a run that had started worker threads hung at its
// end in about one run of three (the rows all written, the process never ending), and there is
// no Windows machine here to show that Windows itself does not. The threads are used where
// they are tested.
int WorkersFor(int /*asked*/) {
  return 1;
}

}  // namespace rimag::cli
