#include "calc/field_store.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace rimag {

void RequireFieldNumber(int field) {
  if (field < 1 || field > kFieldCount) {
    std::fprintf(stderr, "rimag: internal error: field number %d is not 1 to %d\n", field,
                 kFieldCount);
    std::abort();
  }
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

void FieldText::Assign(std::string_view text) {
  on_heap_ = text.size() > kInlineSize;
  if (on_heap_) {
    heap_.assign(text);
    return;
  }
  if (!text.empty()) std::memcpy(inline_.data(), text.data(), text.size());
  size_ = text.size();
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

std::string MemoryFieldStore::GetText(int field) const {
  return std::string(Text(field));
}

void MemoryFieldStore::CopyText(int field, std::string& text) const {
  text.assign(Text(field));
}

bool MemoryFieldStore::ViewText(int field, std::string_view& text) const {
  text = Text(field);
  return true;
}

void MemoryFieldStore::SetText(int field, std::string_view text) {
  RequireFieldNumber(field);
  texts_[field - 1].Assign(text);
  number_known_[field - 1] = false;
}

void MemoryFieldStore::SetNumberText(int field, std::string_view text, double value) {
  RequireFieldNumber(field);
  texts_[field - 1].Assign(text);
  numbers_[field - 1] = value;
  number_known_[field - 1] = true;
}

bool MemoryFieldStore::KnownNumber(int field, double& value) const {
  RequireFieldNumber(field);
  if (!number_known_[field - 1]) return false;
  value = numbers_[field - 1];
  return true;
}

std::string_view MemoryFieldStore::Text(int field) const {
  RequireFieldNumber(field);
  return texts_[field - 1].view();
}

}  // namespace rimag
