// One column of a Python table as the catalogue run reads it: a numpy array of numbers read in
// place (any byte order and stride, an optional mask) or a list of texts and Nones.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

namespace rimag::python {

// A cell as the calculation is given it: its text, and when the text reads as a finite number,
// that number, so that it is not read again.
struct Cell {
  bool no_value = true;  // null, masked, NaN, or a text that holds no value ("", "nan")
  bool is_null = true;   // null, masked or NaN: no text at all
  // The text, read in place from the source's str object, or the one written for a number in
  // `written`; valid until the next Read into this cell.
  std::string_view text;
  bool has_number = false;
  double number = 0;
  std::string written;
};

class CellSource {
 public:
  // From ("numbers", array, mask or None) or ("texts", list, converter), as the package's
  // Python part hands a column on; read with the GIL held.
  static CellSource FromPython(const pybind11::handle& column);

  std::size_t size() const { return size_; }
  // Reads row `row` into `cell`; needs no GIL. Without `with_text` a cell of numbers whose
  // value is all that is wanted gets no text (a float32's and a non-finite value's are still
  // written: the one is read to give the number, the other is what is shown).
  void Read(std::size_t row, Cell& cell, bool with_text) const;

 private:
  enum class Kind { kFloat, kSigned, kUnsigned, kTexts };
  void ReadNumber(const unsigned char* at, Cell& cell, bool with_text) const;

  Kind kind_ = Kind::kTexts;
  std::size_t size_ = 0;
  // Numbers: the array (kept alive here), where each item starts, its size and byte order.
  pybind11::array array_;
  const unsigned char* data_ = nullptr;
  std::ptrdiff_t stride_ = 0;
  std::size_t item_size_ = 0;
  bool swapped_ = false;  // not in this machine's byte order
  pybind11::array mask_;  // numpy bool, or none
  const unsigned char* mask_data_ = nullptr;
  std::ptrdiff_t mask_stride_ = 0;
  pybind11::list cells_;                     // the texts' objects, kept alive
  std::vector<pybind11::object> converted_;  // the texts made by the converter
  std::vector<std::optional<std::string_view>> texts_;
};

}  // namespace rimag::python
