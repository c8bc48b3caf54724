// The 25 text fields through which the calculation sees the window, and a store in memory.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

#include "calc/number_text.h"
#include "calc/small_copy.h"

namespace rimag {

inline constexpr int kFieldCount = 25;

// Stops the program with a message naming `field`.
[[noreturn]] void FailFieldNumber(int field);

// Stops the program with a message when `field` is not 1 to 25. A bad field number is a
// programming error, so this holds in release builds as well.
inline void RequireFieldNumber(int field) {
  if (field < 1 || field > kFieldCount) [[unlikely]]
    FailFieldNumber(field);
}

// The text a field holds when the window opens: "0" in the V and B-V fields, empty elsewhere.
std::string_view InitialText(int field);

// Texts are UTF-8. A field holds text only: what it means is what its text reads as. These two
// operations are all a front end implements.
class FieldStore {
 public:
  virtual ~FieldStore() = default;
  virtual std::string GetText(int field) const = 0;
  virtual void SetText(int field, std::string_view text) = 0;
};

// One field's text: held in place up to the length of the longest number the calculation
// writes, so that setting it copies a few bytes; longer texts (anything typed) go to the heap.
class FieldText {
 public:
  void Assign(std::string_view text) {
    on_heap_ = text.size() > kInlineSize;
    if (on_heap_) {
      heap_.assign(text);
      return;
    }
    // Moved, not copied: the new text may be a part of the old one.
    MoveBytes(inline_.data(), text.data(), text.size());
    size_ = text.size();
  }
  std::string_view view() const {
    return on_heap_ ? std::string_view(heap_) : std::string_view(inline_.data(), size_);
  }

 private:
  static constexpr std::size_t kInlineSize = 32;  // the shortest text of a double has at most 24
  std::array<char, kInlineSize> inline_{};
  std::size_t size_ = 0;
  bool on_heap_ = false;
  std::string heap_;
};

// The fields without a window, starting from their initial texts. Its members are defined
// here, so that a calculation over this store (see calculate.h) works on it without calls.
// Besides the texts it remembers the value each text reads as where a caller tells it, so that
// a calculation over millions of rows reads no text twice; and a field may be given a number
// whose text is written only when it is asked for (SetNumber, SetColumnNumber), so that a
// caller that wants only the numbers has no text written at all. Reading a text may write it,
// so a store is used by one thread at a time.
class MemoryFieldStore final : public FieldStore {
 public:
  MemoryFieldStore();

  std::string GetText(int field) const override { return std::string(Text(field)); }
  void SetText(int field, std::string_view text) override {
    RequireFieldNumber(field);
    texts_[field - 1].Assign(text);
    number_known_[field - 1] = false;
    unwritten_[field - 1] = UnwrittenText::kNone;
  }

  // The field's text without a copy; valid until the field is next set.
  std::string_view Text(int field) const {
    RequireFieldNumber(field);
    if (unwritten_[field - 1] != UnwrittenText::kNone) [[unlikely]]
      WriteText(field);
    return texts_[field - 1].view();
  }

  // SetText for a text that the caller has written from `value` and that reads back as exactly
  // `value`: KnownNumber hands `value` out until the text changes.
  void SetNumberText(int field, std::string_view text, double value) {
    SetText(field, text);
    RememberNumber(field, value);
  }

  // The field's text becomes the shortest that reads back as exactly `value` (NumberText), which
  // is written when it is first asked for; KnownNumber hands `value` out until the field changes.
  void SetNumber(int field, double value) {
    RequireFieldNumber(field);
    numbers_[field - 1] = value;
    number_known_[field - 1] = true;
    unwritten_[field - 1] = UnwrittenText::kShortest;
  }

  // The field's text becomes the combined column's text of `value` (ColumnText), written when
  // it is first asked for. KnownNumber hands out the value that text reads as where it is told
  // without the text (see ColumnTextValue); elsewhere the caller reads the text.
  void SetColumnNumber(int field, double value) {
    RequireFieldNumber(field);
    double read_back = value;
    number_known_[field - 1] = ColumnTextValue(value, read_back);
    // The text of -0 is "0", as that of 0: either is written from.
    numbers_[field - 1] = read_back;
    unwritten_[field - 1] = UnwrittenText::kColumn;
  }

  // Tells the store that the field's present text reads as exactly `value`, as a caller that
  // has just read it knows; KnownNumber hands it out until the text changes.
  void RememberNumber(int field, double value) {
    RequireFieldNumber(field);
    numbers_[field - 1] = value;
    number_known_[field - 1] = true;
  }

  // True, with the value, when the field's text is still the one set by SetNumberText,
  // SetNumber or SetColumnNumber or described by RememberNumber: the value that text reads as.
  // False when the caller must read the text.
  [[nodiscard]] bool KnownNumber(int field, double& value) const {
    RequireFieldNumber(field);
    if (!number_known_[field - 1]) return false;
    value = numbers_[field - 1];
    return true;
  }

  // Whether the field's text is empty, told without writing a text set by number (never empty).
  bool HasEmptyText(int field) const {
    RequireFieldNumber(field);
    return unwritten_[field - 1] == UnwrittenText::kNone && texts_[field - 1].view().empty();
  }

  // Puts every field back to its initial text, keeping the storage for reuse.
  void Reset();

 private:
  // Which text a field set by number is still to have written.
  enum class UnwrittenText : unsigned char { kNone, kShortest, kColumn };

  // Writes the text of a field set by number, from numbers_.
  void WriteText(int field) const {
    const double value = numbers_[field - 1];
    if (unwritten_[field - 1] == UnwrittenText::kShortest) {
      texts_[field - 1].Assign(NumberText(value).view());
    } else {
      texts_[field - 1].Assign(ColumnText(value).view());
    }
    unwritten_[field - 1] = UnwrittenText::kNone;
  }

  mutable std::array<FieldText, kFieldCount> texts_;
  mutable std::array<UnwrittenText, kFieldCount> unwritten_{};
  // The value each text reads as, where it was set by number or by SetNumberText or described
  // by RememberNumber and not changed since; for a field whose text is unwritten, the value it
  // is to be written from.
  std::array<double, kFieldCount> numbers_{};
  std::array<bool, kFieldCount> number_known_{};
};

}  // namespace rimag
