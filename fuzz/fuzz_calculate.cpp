// The bytes split at newlines into the six input texts, one Calculate over a memory store.
// Either it completes and all 25 fields read back as numbers, or it fails and every field not
// yet written keeps its earlier text.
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
