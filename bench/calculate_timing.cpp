// The time of one Calculate over a memory store, the same typical inputs as BM_Calculate, in a
// plain loop that builds both for this machine and for WebAssembly, so that the two can be
// compared: `calculate_timing [ROUNDS [V1 V2]]` prints nanoseconds per Calculate. With V1 and V2
// both stars have only V (B missing, B-V 0): a pair on a rounding tie, say, which takes the
// correctly rounded road.
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "calc/calculate.h"
#include "calc/field_map.h"
#include "calc/field_store.h"

int main(int argc, char** argv) {
  const long rounds = argc > 1 ? std::atol(argv[1]) : 1000000;
  const bool pair_given = argc > 3;
  rimag::MemoryFieldStore store;
  std::size_t written = 0;
  const auto start = std::chrono::steady_clock::now();
  for (long round = 0; round < rounds; ++round) {
    if (pair_given) {
      store.Reset();
      store.SetText(rimag::kStar1.v, argv[2]);
      store.SetText(rimag::kStar2.v, argv[3]);
    } else {
      store.SetText(rimag::kStar1.v, "9.95");
      store.SetText(rimag::kStar1.b, "10.57");  // given
      store.SetText(rimag::kStar1.b_minus_v, "0");
      store.SetText(rimag::kStar2.v, "11.2");
      store.SetText(rimag::kStar2.b, "");  // missing
      store.SetText(rimag::kStar2.b_minus_v, "0.45");
    }
    rimag::CalculateInMemory(store);
    written += store.Text(rimag::kCombined.u).size();  // keeps the work from being dropped
  }
  const std::chrono::duration<double, std::nano> elapsed = std::chrono::steady_clock::now() - start;
  std::printf("%.1f ns per Calculate (%zu)\n", elapsed.count() / static_cast<double>(rounds),
              written);
  return 0;
}
