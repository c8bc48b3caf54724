#include "calc/field_store.h"

#include <array>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <utility>

#include "calc/field_map.h"

namespace rimag {

void FailFieldNumber(int field) {
  std::fprintf(stderr, "rimag: internal error: field number %d is not 1 to %d\n", field,
               kFieldCount);
  std::abort();
}

namespace {

// "0" in each star's V and B-V fields, empty elsewhere.
constexpr std::array<std::string_view, kFieldCount> kInitialTexts = [] {
  std::array<std::string_view, kFieldCount> texts;
  texts.fill("");
  for (const StarColumn& star : {kStar1, kStar2}) {
    texts[star.v - 1] = "0";
    texts[star.b_minus_v - 1] = "0";
  }
  return texts;
}();

// Sets every field to its initial text, one statement each, so that every copy has its length
// fixed at compile time: catalogues reset the fields before each row.
template <std::size_t... kIndex>
void AssignInitialTexts(std::array<FieldText, kFieldCount>& texts,
                        std::index_sequence<kIndex...> /*indices*/) {
  (texts[kIndex].Assign(kInitialTexts[kIndex]), ...);
}

}  // namespace

std::string_view InitialText(int field) {
  RequireFieldNumber(field);
  return kInitialTexts[field - 1];
}

MemoryFieldStore::MemoryFieldStore() {
  Reset();
}

void MemoryFieldStore::Reset() {
  AssignInitialTexts(texts_, std::make_index_sequence<kFieldCount>());
  number_known_.fill(false);
  unwritten_.fill(UnwrittenText::kNone);
}

}  // namespace rimag
