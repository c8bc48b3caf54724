// BM_Calculate: one Calculate over a memory store with typical inputs (star 1 with B given,
// star 2 with B missing). BM_CalculateFloor: the primitives that Calculate cannot avoid for the
// same inputs, alone: every text conversion and combined magnitude, without the store or the
// control flow. Their ratio is what the store and the control flow cost.
#include <benchmark/benchmark.h>

#include <array>
#include <string>

#include "calc/calculate.h"
#include "calc/combined_magnitude.h"
#include "calc/field_store.h"
#include "calc/number_text.h"

namespace {

void SetTypicalInputs(rimag::MemoryFieldStore& store) {
  store.SetText(1, "9.95");   // star 1 V
  store.SetText(2, "10.57");  // star 1 B, given
  store.SetText(3, "0");
  store.SetText(6, "11.2");  // star 2 V
  store.SetText(7, "");      // star 2 B, missing
  store.SetText(8, "0.45");  // star 2 B-V
}

void BM_Calculate(benchmark::State& state) {
  rimag::MemoryFieldStore store;
  for (auto _ : state) {
    SetTypicalInputs(store);
    rimag::Calculate(store);
    benchmark::DoNotOptimize(store.Text(25).data());
  }
}
BENCHMARK(BM_Calculate);

void BM_CalculateFloor(benchmark::State& state) {
  // The texts and values one Calculate with these inputs reads and writes, taken once from a
  // real run so that the floor converts exactly the same numbers.
  rimag::MemoryFieldStore store;
  SetTypicalInputs(store);
  const std::array<int, 6> input_fields{1, 2, 3, 6, 7, 8};
  std::array<std::string, 6> input_texts;
  for (std::size_t k = 0; k < input_fields.size(); ++k) {
    input_texts[k] = store.GetText(input_fields[k]);
  }
  rimag::Calculate(store);
  // The fourteen star results each pass writes, as doubles.
  const std::array<int, 14> star_results{3, 4, 5, 15, 17, 20, 23, 9, 10, 7, 16, 18, 21, 24};
  std::array<double, 14> star_values;
  for (std::size_t k = 0; k < star_results.size(); ++k) {
    star_values[k] = rimag::TextToNumber(store.GetText(star_results[k]));
  }
  // The fourteen fields the combined column reads, in pairs. The three typed ones (both V and
  // star 1's B) are read from their texts; the store hands over the values of those Calculate
  // wrote, which are exactly what their texts read as.
  const std::array<int, 14> combined_reads{1, 6, 2, 7, 4, 9, 5, 10, 17, 18, 20, 21, 23, 24};
  constexpr std::size_t kTypedReads = 3;  // the first three
  std::array<std::string, 14> combined_texts;
  std::array<double, 14> combined_values;
  for (std::size_t k = 0; k < combined_reads.size(); ++k) {
    combined_texts[k] = store.GetText(combined_reads[k]);
    combined_values[k] = rimag::TextToNumber(combined_texts[k]);
  }
  const auto combined_read = [&](std::size_t k) {
    return k < kTypedReads ? rimag::TextToNumber(combined_texts[k]) : combined_values[k];
  };

  for (auto _ : state) {
    for (const std::string& text : input_texts) {
      benchmark::DoNotOptimize(rimag::TextToNumber(text));
    }
    for (const double value : star_values) {
      const rimag::NumberText text(value);
      benchmark::DoNotOptimize(text.view().data());
    }
    for (std::size_t k = 0; k < combined_texts.size(); k += 2) {
      const double m1 = combined_read(k);
      const double m2 = combined_read(k + 1);
      const rimag::ColumnText text(rimag::CombinedMagnitude(m1, m2));
      benchmark::DoNotOptimize(text.view().data());
    }
  }
}
BENCHMARK(BM_CalculateFloor);

}  // namespace

BENCHMARK_MAIN();
