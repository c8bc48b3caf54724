// The 25 text fields through which the calculation sees the window, and a store in memory.
#pragma once

#include <array>
#include <string>
#include <string_view>

namespace rimag {

inline constexpr int kFieldCount = 25;

// Stops the program with a message when `field` is not 1 to 25. A bad field number is a
// programming error, so this holds in release builds as well.
void RequireFieldNumber(int field);

// The text a field holds when the window opens: "0" in the V and B-V fields, empty elsewhere.
std::string_view InitialText(int field);

// Texts are UTF-8. Fields hold text only; no number is kept beside a field.
class FieldStore {
 public:
  virtual ~FieldStore() = default;
  virtual std::string GetText(int field) const = 0;
  virtual void SetText(int field, std::string_view text) = 0;

  // GetText into `text`, reusing its storage; stores that can copy without allocating say so.
  virtual void CopyText(int field, std::string& text) const { text = GetText(field); }
};

// The fields without a window, starting from their initial texts.
class MemoryFieldStore final : public FieldStore {
 public:
  MemoryFieldStore();

  std::string GetText(int field) const override;
  void SetText(int field, std::string_view text) override;
  void CopyText(int field, std::string& text) const override;

  // Puts every field back to its initial text, keeping the storage for reuse.
  void Reset();

  // The field's text without a copy; valid until the field is next set.
  const std::string& Text(int field) const;

 private:
  std::array<std::string, kFieldCount> texts_;
};

}  // namespace rimag
