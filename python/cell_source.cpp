/*
 * Reads a Python column, either a list of cells or a one-dimensional array of numbers, into the
 * same kind of Cell. FromPython checks the column and settles its layout once, keeping hold of the
 * Python objects whose memory is read later. Read then starts the row as a null and fills it in
 * only if the cell holds something. Array items are read in place, at the array's own stride and
 * byte order.
 */
#include "cell_source.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <stdexcept>

#include "batch/row_rules.h"
#include "calc/number_text.h"
#include "tables/binary_number_text.h"

namespace rimag::python {

namespace py = pybind11;

namespace {

// The item at `at`, `size` bytes, in this machine's order.
template <typename T>
T LoadItem(const unsigned char* at, bool swapped) {
  unsigned char bytes[sizeof(T)];
  // Copied as bytes because an array's item need not be aligned for T; the swap then reverses
  // them, so 01 02 becomes 02 01.
  std::memcpy(bytes, at, sizeof(T));
  if (swapped) {
    for (std::size_t k = 0; k < sizeof(T) / 2; ++k) std::swap(bytes[k], bytes[sizeof(T) - 1 - k]);
  }
  T value;
  std::memcpy(&value, bytes, sizeof(T));
  return value;
}

// NumPy's other marks, '=' for native and '|' for no order, give false.
bool IsSwapped(char byte_order) {
  constexpr bool kLittle = std::endian::native == std::endian::little;
  return (byte_order == '>' && kLittle) || (byte_order == '<' && !kLittle);
}

template <typename Integer>
void IntegerCell(Integer value, bool with_text, Cell& cell) {
  // Every digit kept in the text; the number is the double nearest to it, as reading the
  // digits gives.
  cell.no_value = false;
  cell.is_null = false;
  if (with_text) {
    cell.written = std::to_string(value);
    cell.text = cell.written;
  }
  cell.has_number = true;
  // Beyond 2^53 the two can differ: 9007199254740993 keeps its last digit in the text, while the
  // number becomes 9007199254740992.
  cell.number = static_cast<double>(value);
}

}  // namespace

CellSource CellSource::FromPython(const py::handle& column) {
  // The form comes first and the data second. The third part is a converter for texts, where it
  // may be left out, and a mask for arrays, where it must be present, None if there is none.
  const py::tuple parts = py::reinterpret_borrow<py::tuple>(column);
  const std::string form = parts[0].cast<std::string>();
  CellSource source;
  if (form == "texts") {
    // Texts and Nones are taken as they are; any other cell is handed to the converter
    // (parts[2]), which gives its text or None. The texts are read in place, in the UTF-8
    // that each str object keeps, held alive by the source.
    source.cells_ = parts[1].cast<py::list>();
    const py::object convert =
        parts.size() > 2 ? py::reinterpret_borrow<py::object>(parts[2]) : py::none();
    source.texts_.reserve(source.cells_.size());
    for (const py::handle cell : source.cells_) {
      py::handle text = cell;
      if (!text.is_none() && !PyUnicode_Check(text.ptr()) && !convert.is_none()) {
        // The view stored below points into this new str, so the source has to keep a reference to
        // it.
        source.converted_.push_back(convert(text));
        text = source.converted_.back();
      }
      if (text.is_none()) {
        // An empty entry keeps the index of each text equal to its row.
        source.texts_.emplace_back();
        continue;
      }
      Py_ssize_t size = 0;
      const char* utf8 =
          PyUnicode_Check(text.ptr()) ? PyUnicode_AsUTF8AndSize(text.ptr(), &size) : nullptr;
      // Without a converter, a cell that is neither a str nor None ends here too.
      if (!utf8) throw py::type_error("a cell's converter must give a str or None");
      source.texts_.emplace_back(std::string_view(utf8, static_cast<std::size_t>(size)));
    }
    source.size_ = source.texts_.size();
    return source;
  }
  source.array_ = parts[1].cast<py::array>();
  if (source.array_.ndim() != 1) throw std::invalid_argument("a column must be one-dimensional");
  const py::dtype type = source.array_.dtype();
  source.item_size_ = static_cast<std::size_t>(type.itemsize());
  switch (type.kind()) {
    case 'f':
      if (source.item_size_ != 4 && source.item_size_ != 8) {
        throw std::invalid_argument("only float32 and float64 columns are read");
      }
      source.kind_ = Kind::kFloat;
      break;
    case 'i':
      source.kind_ = Kind::kSigned;
      break;
    case 'u':
      source.kind_ = Kind::kUnsigned;
      break;
    default:
      throw std::invalid_argument("a column of numbers must hold floats or integers");
  }
  source.swapped_ = source.item_size_ > 1 && IsSwapped(type.attr("byteorder").cast<char>());
  source.size_ = static_cast<std::size_t>(source.array_.shape(0));
  source.data_ = static_cast<const unsigned char*>(source.array_.data());
  // Strides count bytes and may be negative, as in a reversed view. In a view of every second
  // float64 the stride is 16, so row 3 starts 48 bytes after the data pointer.
  source.stride_ = source.array_.strides(0);
  if (!parts[2].is_none()) {
    source.mask_ = parts[2].cast<py::array>();
    if (source.mask_.ndim() != 1 || source.mask_.dtype().kind() != 'b' ||
        static_cast<std::size_t>(source.mask_.shape(0)) != source.size_) {
      throw std::invalid_argument("a mask must be a bool array as long as its column");
    }
    source.mask_data_ = static_cast<const unsigned char*>(source.mask_.data());
    source.mask_stride_ = source.mask_.strides(0);
  }
  return source;
}

// Expects a cell that Read has just reset: returning early on a NaN leaves it a null.
void CellSource::ReadNumber(const unsigned char* at, Cell& cell, bool with_text) const {
  switch (kind_) {
    case Kind::kFloat: {
      double value;
      if (item_size_ == 4) {
        // A float32 is its own shortest text, as the readers give it: 9.1f is "9.1", whose
        // double is the one nearest to 9.1, not the float widened.
        const float single = LoadItem<float>(at, swapped_);
        if (std::isnan(single)) return;
        cell.written = cli::Float32Text(single);
        cell.text = cell.written;
        // The number is read from the text, so a float32 needs its text even when with_text is
        // false.
        value = ReadNumberText(cell.text).value;
      } else {
        value = LoadItem<double>(at, swapped_);
        if (std::isnan(value)) return;
        // An infinity has no usable number, so its text is written even when none was asked for;
        // otherwise the cell would count as present with nothing to show.
        if (with_text || !std::isfinite(value)) {
          cell.written = NumberText(value).view();
          cell.text = cell.written;
        }
      }
      cell.no_value = false;
      cell.is_null = false;
      cell.has_number = std::isfinite(value);
      cell.number = value;
      return;
    }
    case Kind::kSigned:
      switch (item_size_) {
        case 1:
          return IntegerCell(LoadItem<std::int8_t>(at, swapped_), with_text, cell);
        case 2:
          return IntegerCell(LoadItem<std::int16_t>(at, swapped_), with_text, cell);
        case 4:
          return IntegerCell(LoadItem<std::int32_t>(at, swapped_), with_text, cell);
        default:
          return IntegerCell(LoadItem<std::int64_t>(at, swapped_), with_text, cell);
      }
    case Kind::kUnsigned:
      switch (item_size_) {
        case 1:
          return IntegerCell(LoadItem<std::uint8_t>(at, swapped_), with_text, cell);
        case 2:
          return IntegerCell(LoadItem<std::uint16_t>(at, swapped_), with_text, cell);
        case 4:
          return IntegerCell(LoadItem<std::uint32_t>(at, swapped_), with_text, cell);
        default:
          return IntegerCell(LoadItem<std::uint64_t>(at, swapped_), with_text, cell);
      }
    // Read handles texts before it calls this method.
    case Kind::kTexts:
      return;
  }
}

// `row` must be below the column's size. The reset comes first so that a cell reused from an
// earlier row keeps none of its state when a None, a masked item or a NaN returns early.
void CellSource::Read(std::size_t row, Cell& cell, bool with_text) const {
  cell.no_value = true;
  cell.is_null = true;
  cell.has_number = false;
  cell.text = {};
  if (kind_ == Kind::kTexts) {
    // A text as the window reads a box: whatever it holds, as it is.
    const std::optional<std::string_view>& text = texts_[row];
    if (!text) return;
    cell.is_null = false;
    cell.text = *text;
    // A text can be present and still count as no value, so this is set apart from is_null.
    cell.no_value = cli::IsNoValue(*text);
    return;
  }
  // A true mask byte marks a missing item, whatever number the array holds there. The mask has its
  // own stride, which need not match the column's.
  if (mask_data_ && mask_data_[static_cast<std::ptrdiff_t>(row) * mask_stride_] != 0) return;
  ReadNumber(data_ + static_cast<std::ptrdiff_t>(row) * stride_, cell, with_text);
}

}  // namespace rimag::python
