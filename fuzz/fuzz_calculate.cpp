// The bytes split at newlines into the six input texts, one Calculate over a memory store.
// Either it completes and all 25 fields read back as numbers, or it fails and every field not
// yet written keeps its earlier text. CalculateInMemory, which hands out the values the store
// remembers instead of reading texts again, must give the same texts and the same failure, on
// that Calculate and on a second one over its results.
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "calc/calculate.h"
#include "calc/field_store.h"
#include "calc/number_text.h"
#include "calc/run_time_failure.h"

namespace {

class WriteTrackingStore final : public rimag::FieldStore {
 public:
  std::string GetText(int field) const override { return fields.GetText(field); }
  void SetText(int field, std::string_view text) override {
    written[field - 1] = true;
    fields.SetText(field, text);
  }
  rimag::MemoryFieldStore fields;
  std::array<bool, rimag::kFieldCount> written{};
};

}  // namespace

namespace {

struct Outcome {
  std::array<std::string, rimag::kFieldCount> texts;
  int failure_field = 0;  // 0 when it completed
  rimag::FailureKind kind{};
};

template <class Run>
Outcome Click(rimag::FieldStore& store, Run run) {
  Outcome outcome;
  try {
    run();
  } catch (const rimag::RunTimeFailure& failure) {
    outcome.failure_field = failure.field();
    outcome.kind = failure.kind();
  }
  for (int field = 1; field <= rimag::kFieldCount; ++field) {
    outcome.texts[field - 1] = store.GetText(field);
  }
  return outcome;
}

bool Same(const Outcome& a, const Outcome& b) {
  return a.texts == b.texts && a.failure_field == b.failure_field &&
         (a.failure_field == 0 || a.kind == b.kind);
}

// Both roads from the same six texts, two clicks each.
void CompareRoads(const std::array<std::string, rimag::kFieldCount>& inputs) {
  rimag::MemoryFieldStore general;
  rimag::MemoryFieldStore in_memory;
  for (int field = 1; field <= rimag::kFieldCount; ++field) {
    general.SetText(field, inputs[field - 1]);
    in_memory.SetText(field, inputs[field - 1]);
  }
  rimag::FieldStore& general_store = general;
  for (int click = 0; click < 2; ++click) {
    const Outcome a = Click(general, [&] { rimag::Calculate(general_store); });
    const Outcome b = Click(in_memory, [&] { rimag::CalculateInMemory(in_memory); });
    if (!Same(a, b)) std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view rest(reinterpret_cast<const char*>(data), size);
  WriteTrackingStore store;
  for (const int field : {1, 2, 3, 6, 7, 8}) {
    const std::size_t end = rest.find('\n');
    store.fields.SetText(field, rest.substr(0, end));
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
  }
  std::array<std::string, rimag::kFieldCount> before;
  for (int field = 1; field <= rimag::kFieldCount; ++field) {
    before[field - 1] = store.fields.GetText(field);
  }

  CompareRoads(before);

  bool failed = false;
  try {
    rimag::Calculate(store);
  } catch (const rimag::RunTimeFailure& failure) {
    failed = true;
    if (failure.field() < 1 || failure.field() > rimag::kFieldCount) std::abort();
    if (store.written[failure.field() - 1]) std::abort();  // it fails before it writes
  }
  for (int field = 1; field <= rimag::kFieldCount; ++field) {
    const std::string text = store.fields.GetText(field);
    if (store.written[field - 1]) {
      // Everything written reads back as a number.
      if (rimag::ReadNumberText(text).status != rimag::NumberTextStatus::kNumber) std::abort();
    } else {
      if (text != before[field - 1]) std::abort();
      if (!failed && rimag::ReadNumberText(text).status != rimag::NumberTextStatus::kNumber) {
        std::abort();
      }
    }
  }
  return 0;
}
