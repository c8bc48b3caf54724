#include "calc/field_store.h"

#include <cstdio>
#include <cstdlib>

namespace rimag {

void FailFieldNumber(int field) {
  std::fprintf(stderr, "rimag: internal error: field number %d is not 1 to %d\n", field,
               kFieldCount);
  std::abort();
}

std::string_view InitialText(int field) {
  RequireFieldNumber(field);
  switch (field) {
    case 1:  // star 1 V
    case 3:  // star 1 B-V
    case 6:  // star 2 V
    case 8:  // star 2 B-V
      return "0";
    default:
      return "";
  }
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
