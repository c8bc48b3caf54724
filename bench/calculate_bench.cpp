// BM_Calculate: one Calculate over a memory store with typical inputs (star 1 with B given,
// star 2 with B missing). BM_CalculateFloor: the primitives that Calculate cannot avoid for the
// same inputs, alone: every text conversion and combined magnitude, without the store or the
// control flow. Their ratio is what the store and the control flow cost.
#include <benchmark/benchmark.h>

#include <array>
#include <string>

#include "calc/calculate.h"
#include "calc/combined_magnitude.h"
#include "calc/field_map.h"
#include "calc/field_store.h"
#include "calc/number_text.h"

namespace {

void SetTypicalInputs(rimag::MemoryFieldStore& store) {
  using rimag::kStar1;
  using rimag::kStar2;
  store.SetText(kStar1.v, "9.95");
  store.SetText(kStar1.b, "10.57");  // given
  store.SetText(kStar1.b_minus_v, "0");
  store.SetText(kStar2.v, "11.2");
  store.SetText(kStar2.b, "");  // missing
  store.SetText(kStar2.b_minus_v, "0.45");
}

void BM_Calculate(benchmark::State& state) {
  rimag::MemoryFieldStore store;
  for (auto _ : state) {
    SetTypicalInputs(store);
    rimag::CalculateInMemory(store);
    benchmark::DoNotOptimize(store.Text(rimag::kCombined.u).data());
  }
}
BENCHMARK(BM_Calculate);

void BM_CalculateFloor(benchmark::State& state) {
  // The texts and values one Calculate with these inputs reads and writes, taken once from a
  // real run so that the floor converts exactly the same numbers.
  using rimag::kStar1;
  using rimag::kStar2;
  rimag::MemoryFieldStore store;
  SetTypicalInputs(store);
  const std::array<int, 6> input_fields{kStar1.v, kStar1.b, kStar1.b_minus_v,
                                        kStar2.v, kStar2.b, kStar2.b_minus_v};
  std::array<std::string, 6> input_texts;
  for (std::size_t k = 0; k < input_fields.size(); ++k) {
    input_texts[k] = store.GetText(input_fields[k]);
  }
  rimag::CalculateInMemory(store);
  // The fourteen star results the two passes write (star 1 from its B, star 2 completing its
  // B), as doubles.
  const std::array<int, 14> star_results{
      kStar1.b_minus_v, kStar1.r, kStar1.i, kStar1.ic236, kStar1.ic_vi, kStar1.rc, kStar1.u,
      kStar2.r,         kStar2.i, kStar2.b, kStar2.ic236, kStar2.ic_vi, kStar2.rc, kStar2.u};
  std::array<double, 14> star_values;
  for (std::size_t k = 0; k < star_results.size(); ++k) {
    star_values[k] = rimag::TextToNumber(store.GetText(star_results[k]));
  }
  // The fourteen fields the combined column reads, in pairs. The three typed ones (both V and
  // star 1's B) are read from their texts; the store hands over the values of those Calculate
  // wrote, which are exactly what their texts read as.
  std::array<int, 14> combined_reads{};
  for (std::size_t row = 0; row < rimag::kCombinedRows.size(); ++row) {
    combined_reads[2 * row] = rimag::kCombinedRows[row].star1;
    combined_reads[2 * row + 1] = rimag::kCombinedRows[row].star2;
  }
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
