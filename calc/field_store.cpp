#include "calc/field_store.h"

#include <cstdio>
#include <cstdlib>

#include "calc/field_map.h"

namespace rimag {

void FailFieldNumber(int field) {
  std::fprintf(stderr, "rimag: internal error: field number %d is not 1 to %d\n", field,
               kFieldCount);
  std::abort();
}

std::string_view InitialText(int field) {
  RequireFieldNumber(field);
  const bool shows_zero = field == kStar1.v || field == kStar1.b_minus_v || field == kStar2.v ||
                          field == kStar2.b_minus_v;
  return shows_zero ? "0" : "";
}

MemoryFieldStore::MemoryFieldStore() {
  Reset();
}

void MemoryFieldStore::Reset() {
  for (int field = 1; field <= kFieldCount; ++field) {
    texts_[field - 1].Assign(InitialText(field));
  }
  number_known_.fill(false);
}

}  // namespace rimag
