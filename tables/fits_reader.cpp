#include "tables/fits_reader.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string_view>

#include <fitsio.h>

#include "tables/binary_number_text.h"
#include "tables/fits_descriptor_driver.h"
#include "tables/fits_header_check.h"
#include "tables/fits_path.h"

namespace rimag::cli {

namespace {

// cfitsio's message for a status, with the path.
std::string FitsError(int status, const std::string& what) {
  char text[FLEN_STATUS];
  fits_get_errstatus(status, text);
  return what + ": " + text;
}

struct FileCloser {
  void operator()(fitsfile* file) const {
    int status = 0;
    fits_close_file(file, &status);
  }
};
using FitsFile = std::unique_ptr<fitsfile, FileCloser>;

// A keyword's value as written, quotes included for strings; nullopt when absent.
std::optional<std::string> KeywordValue(fitsfile* file, const std::string& name) {
  char value[FLEN_VALUE];
  int status = 0;
  if (fits_read_keyword(file, name.c_str(), value, nullptr, &status) != 0) return std::nullopt;
  return std::string(value);
}

// A string keyword's text, trailing blanks dropped; "" when absent.
std::string StringKeyword(fitsfile* file, const std::string& name) {
  char value[FLEN_VALUE];
  int status = 0;
  if (fits_read_key(file, TSTRING, name.c_str(), value, nullptr, &status) != 0) return "";
  std::string text(value);
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

std::string Trimmed(std::string text) {
  text.erase(0, text.find_first_not_of(' '));
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

template <typename T>
T Load(const unsigned char* p) {
  T value;
  std::memcpy(&value, p, sizeof value);
  return value;
}

template <typename T>
void AppendInteger(T value, std::string& out) {
  char text[24];
  const auto end = std::to_chars(text, text + sizeof text, value).ptr;
  out.append(text, end);
}

// The bytes that a column of cfitsio's type `code` and `repeat` elements takes in a stored row.
std::size_t StoredBytes(int code, LONGLONG repeat, const std::string& tform) {
  const auto count = static_cast<std::size_t>(std::max<LONGLONG>(repeat, 0));
  switch (code) {
    case TBIT:
      return (count + 7) / 8;
    case TSHORT:
      return 2 * count;
    case TLONG:
    case TFLOAT:
      return 4 * count;
    case TLONGLONG:
    case TDOUBLE:
    case TCOMPLEX:
      return 8 * count;
    case TDBLCOMPLEX:
      return 16 * count;
    default:
      // A variable-length array holds a descriptor: two 32-bit integers (P) or 64-bit ones (Q).
      if (code < 0) return tform.find('Q') != std::string::npos ? 16 : 8;
      return count;  // strings, logicals, bytes
  }
}

// The bytes of each string of a string column of `repeat` bytes a row: TDIM's first axis when
// TDIM gives two axes or more ("(8,3)": three strings of 8), else cfitsio's width (w of rAw).
long StringLength(fitsfile* file, int column, LONGLONG repeat, LONGLONG width) {
  int status = 0;
  int axes = 0;
  LONGLONG sizes[2] = {0, 0};
  if (fits_read_tdimll(file, column, 2, &axes, sizes, &status) == 0 && axes >= 2) {
    width = sizes[0];
  }
  fits_clear_errmsg();
  return static_cast<long>(width >= 1 && width <= repeat ? width : repeat);
}

}  // namespace

// How one column is read and turned into text.
struct FitsReader::Column {
  enum class Kind { kInteger, kFloat, kDouble, kLogical, kString, kComplex, kDoubleComplex, kNone };
  Kind kind = Kind::kNone;
  int read_type = 0;        // cfitsio's type code to read the column with
  std::size_t element = 0;  // bytes of one element in the buffer
  std::size_t offset = 0;   // where the column's bytes start in a stored row
  std::size_t stored = 0;   // and how many they are
  long repeat = 1;          // elements per row (1 for strings, read as one text each)
  long width = 0;           // a string column's bytes in a row
  long string_length = 0;   // and those of each of its strings (rAw, or TDIM's first axis)
  bool scaled = false;
  Decimal scale = Decimal::FromInteger(1);
  Decimal zero;
  std::optional<std::int64_t> null;  // TNULLn
  std::vector<unsigned char> buffer;
  std::vector<char> strings;  // a string column's bytes, `width` per row, as stored
  std::vector<char> nulls;    // for logicals

  // One element's text, or false for a null.
  bool ElementText(const unsigned char* p, std::string& out) const {
    switch (kind) {
      case Kind::kInteger: {
        std::int64_t raw = 0;
        switch (read_type) {
          case TBYTE:
            raw = Load<unsigned char>(p);
            break;
          case TSHORT:
            raw = Load<std::int16_t>(p);
            break;
          case TINT:
            raw = Load<std::int32_t>(p);
            break;
          default:
            raw = Load<std::int64_t>(p);
            break;
        }
        if (null && raw == *null) return false;
        if (!scaled) {
          AppendInteger(raw, out);
        } else {
          out += ScaledText(Decimal::FromInteger(raw), scale, zero);
        }
        return true;
      }
      case Kind::kFloat:
      case Kind::kComplex: {
        const float x = Load<float>(p);
        if (std::isnan(x)) return false;
        AppendFloating(Float32Text(x), out);
        return true;
      }
      case Kind::kDouble:
      case Kind::kDoubleComplex: {
        const double x = Load<double>(p);
        if (std::isnan(x)) return false;
        AppendFloating(Float64Text(x), out);
        return true;
      }
      default:
        return false;
    }
  }

  void AppendFloating(const std::string& text, std::string& out) const {
    if (!scaled || text.find_first_of("in") != std::string::npos) {
      out += text;
      return;
    }
    out += ScaledText(*Decimal::Parse(text), scale, zero);
  }

  // Puts the column's bytes of one stored row (big-endian, as FITS keeps them) where a read of
  // one row by cfitsio puts them: the first row of the buffers.
  void FromStored(const unsigned char* row) {
    const unsigned char* p = row + offset;
    switch (kind) {
      case Kind::kNone:
        return;
      case Kind::kString:
        std::memcpy(strings.data(), p, static_cast<std::size_t>(width));
        return;
      case Kind::kLogical:
        buffer[0] = p[0] == 'T' ? 1 : 0;
        nulls[0] = p[0] != 'T' && p[0] != 'F';
        return;
      default:
        break;
    }
    // Each element's bytes reversed into the machine's order.
    const std::size_t count = stored / element;
    for (std::size_t k = 0; k < count; ++k) {
      for (std::size_t b = 0; b < element; ++b) {
        buffer[k * element + b] = p[k * element + element - 1 - b];
      }
    }
  }

  // A row's strings: one string as its text; several (rAw with r > w, or a TDIM of two axes or
  // more) as a JSON array of their texts, ["HD 1","HIP 1"]. A string ends at its first NUL,
  // trailing blanks dropped, as cfitsio reads it.
  void StringCell(const char* bytes, std::string& out) const {
    const long count = (width + string_length - 1) / string_length;
    for (long k = 0; k < count; ++k) {
      const char* text = bytes + k * string_length;
      const std::size_t room =
          static_cast<std::size_t>(std::min(string_length, width - k * string_length));
      std::size_t size = 0;
      while (size < room && text[size] != '\0') ++size;
      while (size > 0 && text[size - 1] == ' ') --size;
      if (count == 1) {
        out.assign(text, size);
        return;
      }
      out += k == 0 ? "[\"" : ",\"";
      for (std::size_t c = 0; c < size; ++c) AppendJsonCharacter(text[c], out);
      out += '"';
    }
    out += ']';
  }

  static void AppendJsonCharacter(char c, std::string& out) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
      constexpr char kHex[] = "0123456789abcdef";
      const auto byte = static_cast<unsigned char>(c);
      out += "\\u00";
      out += kHex[byte >> 4];
      out += kHex[byte & 15];
    } else {
      out += c;
    }
  }

  // Row `row` (0-based within the range read) as a cell.
  void Cell(long row, TableCell& cell) const {
    cell.text.clear();
    cell.is_null = false;
    switch (kind) {
      case Kind::kNone:
        cell.is_null = true;
        return;
      case Kind::kString:
        StringCell(strings.data() + static_cast<std::size_t>(row * width), cell.text);
        return;
      case Kind::kLogical: {
        if (nulls[static_cast<std::size_t>(row)]) {
          cell.is_null = true;
        } else {
          cell.text = buffer[static_cast<std::size_t>(row)] ? "T" : "F";
        }
        return;
      }
      default:
        break;
    }
    const long elements =
        kind == Kind::kComplex || kind == Kind::kDoubleComplex ? 2 * repeat : repeat;
    const unsigned char* p = buffer.data() + static_cast<std::size_t>(row * elements) * element;
    if (elements == 1) {
      cell.is_null = !ElementText(p, cell.text);
      return;
    }
    // Arrays and complex numbers: the elements' texts with single blanks between; a null
    // element is "nan".
    for (long k = 0; k < elements; ++k) {
      if (k > 0) cell.text += ' ';
      if (!ElementText(p + static_cast<std::size_t>(k) * element, cell.text)) cell.text += "nan";
    }
  }
};

FitsReader::FitsReader(std::string path, FitsReadOptions options)
    : path_(std::move(path)), options_(options) {}

FitsReader::FitsReader(int fd, std::string name, FitsReadOptions options)
    : path_(std::move(name)), fd_(fd), options_(options) {}

FitsReader::~FitsReader() = default;

bool FitsReader::Read(const TableHandlers& handlers) {
  // The file is opened here, by its name as it is, and cfitsio reads it through the descriptor.
  const int fd = fd_ >= 0 ? fd_ : OpenFitsInput(path_);
  if (fd < 0) {
    handlers.on_fault({"cannot open " + path_ + ": " + std::strerror(errno), 0});
    return false;
  }
  struct InputCloser {
    int fd;
    bool owned;
    ~InputCloser() {
      if (owned) CloseFitsInput(fd);
    }
  } closer{fd, fd_ < 0};
  if (const std::string fault = CheckFitsHeaders(fd, path_, options_.hdu); !fault.empty()) {
    handlers.on_fault({fault, 0});
    return false;
  }
  const FitsDescriptorName cfitsio_name(fd);
  int status = 0;
  fitsfile* raw_file = nullptr;
  if (fits_open_file(&raw_file, cfitsio_name.name().c_str(), READONLY, &status) != 0) {
    fits_clear_errmsg();
    handlers.on_fault({FitsError(status, "cannot open " + path_ + " as FITS"), 0});
    return false;
  }
  FitsFile file(raw_file);

  // The table's extension.
  int type = 0;
  // A move that fails for another reason than the file's end says why, in the user's words
  // where cfitsio's are its own.
  auto move_fault = [&](int number, const std::string& at_end) {
    const int reason = status;
    status = 0;
    fits_clear_errmsg();
    if (reason == END_OF_FILE) return at_end;
    const std::string where = ", at or before extension " + std::to_string(number);
    if (reason == BAD_ROW_WIDTH) {
      return path_ + " has a table whose columns (TFORMn) are wider than its rows (NAXIS1)" + where;
    }
    return FitsError(reason, "cannot read " + path_ + where);
  };
  if (options_.hdu >= 0) {
    if (fits_movabs_hdu(file.get(), options_.hdu + 1, &type, &status) != 0) {
      handlers.on_fault(
          {move_fault(options_.hdu, path_ + " has no extension " + std::to_string(options_.hdu)),
           0});
      return false;
    }
    if (type != BINARY_TBL) {
      handlers.on_fault(
          {"extension " + std::to_string(options_.hdu) + " of " + path_ + " is not a binary table",
           0});
      return false;
    }
  } else {
    for (int number = 2;; ++number) {
      if (fits_movabs_hdu(file.get(), number, &type, &status) != 0) {
        handlers.on_fault({move_fault(number - 1, path_ + " holds no binary table"), 0});
        return false;
      }
      if (type == BINARY_TBL) break;
    }
  }

  LONGLONG row_count = 0;
  int column_count = 0;
  fits_get_num_rowsll(file.get(), &row_count, &status);
  fits_get_num_cols(file.get(), &column_count, &status);
  long row_bytes = 0;
  {
    const auto naxis1 = KeywordValue(file.get(), "NAXIS1");
    row_bytes = naxis1 ? std::atol(naxis1->c_str()) : 0;
  }
  if (status != 0) {
    handlers.on_fault({FitsError(status, "cannot read the table's header in " + path_), 0});
    return false;
  }
  if (row_bytes > kMaxFitsRowBytes) {
    handlers.on_fault({"the table's rows in " + path_ + " are " + std::to_string(row_bytes) +
                           " bytes wide, more than " + std::to_string(kMaxFitsRowBytes),
                       0});
    return false;
  }

  std::vector<TableColumn> header(static_cast<std::size_t>(column_count));
  std::vector<Column> columns(static_cast<std::size_t>(column_count));
  info_.assign(static_cast<std::size_t>(column_count), {});
  for (int n = 1; n <= column_count; ++n) {
    const std::string index = std::to_string(n);
    TableColumn& head = header[static_cast<std::size_t>(n - 1)];
    FitsColumnInfo& info = info_[static_cast<std::size_t>(n - 1)];
    Column& column = columns[static_cast<std::size_t>(n - 1)];
    head.name = StringKeyword(file.get(), "TTYPE" + index);
    head.unit = StringKeyword(file.get(), "TUNIT" + index);
    head.ucd = StringKeyword(file.get(), "TUCD" + index);
    head.datatype = StringKeyword(file.get(), "TFORM" + index);
    info.tscal = Trimmed(KeywordValue(file.get(), "TSCAL" + index).value_or(""));
    info.tzero = Trimmed(KeywordValue(file.get(), "TZERO" + index).value_or(""));
    info.tnull = Trimmed(KeywordValue(file.get(), "TNULL" + index).value_or(""));

    int code = 0;
    LONGLONG repeat = 0;
    LONGLONG width = 0;
    if (fits_get_coltypell(file.get(), n, &code, &repeat, &width, &status) != 0) {
      handlers.on_fault({FitsError(status, "cannot read column " + index + " of " + path_), 0});
      return false;
    }
    column.repeat = static_cast<long>(repeat);
    column.stored = StoredBytes(code, repeat, head.datatype);
    if (repeat < 0 || repeat > row_bytes * 8) {
      handlers.on_fault({"column " + index + " of " + path_ + " claims " + std::to_string(repeat) +
                             " elements, more than its rows of " + std::to_string(row_bytes) +
                             " bytes hold",
                         0});
      return false;
    }
    if (code < 0) {
      info.not_a_number = "a variable-length array";
      continue;
    }
    if (code == TBIT) {
      info.not_a_number = "a bit field";
      continue;
    }
    if (repeat == 0) {
      column.kind = Column::Kind::kNone;
      info.not_a_number = "an array of 0 elements";
      continue;
    }
    switch (code) {
      case TSTRING:
        column.kind = Column::Kind::kString;
        column.width = static_cast<long>(repeat);
        column.string_length = StringLength(file.get(), n, repeat, width);
        column.repeat = 1;
        info.not_a_number =
            column.string_length < column.width ? "an array of strings" : "a string";
        continue;
      case TLOGICAL:
        column.kind = Column::Kind::kLogical;
        column.read_type = TLOGICAL;
        column.element = 1;
        if (repeat > 1) {
          column.kind = Column::Kind::kNone;
          info.not_a_number = "an array of logicals";
        } else {
          info.not_a_number = "a logical";
        }
        continue;
      case TBYTE:
        column.kind = Column::Kind::kInteger;
        column.read_type = TBYTE;
        column.element = 1;
        break;
      case TSHORT:
        column.kind = Column::Kind::kInteger;
        column.read_type = TSHORT;
        column.element = 2;
        break;
      case TLONG:
        column.kind = Column::Kind::kInteger;
        column.read_type = TINT;
        column.element = 4;
        break;
      case TLONGLONG:
        column.kind = Column::Kind::kInteger;
        column.read_type = TLONGLONG;
        column.element = 8;
        break;
      case TFLOAT:
        column.kind = Column::Kind::kFloat;
        column.read_type = TFLOAT;
        column.element = 4;
        break;
      case TDOUBLE:
        column.kind = Column::Kind::kDouble;
        column.read_type = TDOUBLE;
        column.element = 8;
        break;
      case TCOMPLEX:
        column.kind = Column::Kind::kComplex;
        column.read_type = TCOMPLEX;
        column.element = 4;
        break;
      case TDBLCOMPLEX:
        column.kind = Column::Kind::kDoubleComplex;
        column.read_type = TDBLCOMPLEX;
        column.element = 8;
        break;
      default:
        info.not_a_number = "of FITS type code " + std::to_string(code);
        continue;
    }
    if (column.kind == Column::Kind::kComplex || column.kind == Column::Kind::kDoubleComplex) {
      info.not_a_number = "complex";
    } else if (repeat > 1) {
      info.not_a_number = "an array of " + std::to_string(repeat) + " elements";
    }
    // Raw values: the scaling is applied here, exactly.
    fits_set_tscale(file.get(), n, 1.0, 0.0, &status);
    const auto scale = info.tscal.empty() ? Decimal::FromInteger(1) : Decimal::Parse(info.tscal);
    const auto zero = info.tzero.empty() ? Decimal() : Decimal::Parse(info.tzero);
    if (!scale || !zero) {
      handlers.on_fault(
          {"column " + index + " (" + head.name + ") of " + path_ +
               " has a TSCAL or TZERO that is not a number: " + (scale ? info.tzero : info.tscal),
           0});
      return false;
    }
    column.scale = *scale;
    column.zero = *zero;
    column.scaled = !scale->is_one() || !zero->is_zero();
    if (column.kind == Column::Kind::kInteger && !info.tnull.empty()) {
      std::int64_t null = 0;
      const auto result =
          std::from_chars(info.tnull.data(), info.tnull.data() + info.tnull.size(), null);
      if (result.ec == std::errc() && result.ptr == info.tnull.data() + info.tnull.size()) {
        column.null = null;
      }
    }
  }
  // Where each column lies in a stored row, for the rows that only the file's bytes still hold.
  std::size_t row_layout = 0;
  for (Column& column : columns) {
    column.offset = row_layout;
    row_layout += column.stored;
  }
  const bool layout_known = row_layout == static_cast<std::size_t>(row_bytes);
  handlers.on_header(header);

  long range = 0;
  fits_get_rowsize(file.get(), &range, &status);
  range = std::clamp(range, 1L, kMaxRowsPerRange);
  if (row_bytes > 0) range = std::clamp(kMaxFitsRowBytes / row_bytes, 1L, range);
  for (Column& column : columns) {
    if (column.kind == Column::Kind::kString) {
      column.strings.resize(static_cast<std::size_t>(column.width * range));
    } else if (column.kind != Column::Kind::kNone) {
      const long elements =
          column.kind == Column::Kind::kComplex || column.kind == Column::Kind::kDoubleComplex
              ? 2 * column.repeat
              : column.repeat;
      column.buffer.resize(column.element * static_cast<std::size_t>(elements * range));
      if (column.kind == Column::Kind::kLogical)
        column.nulls.resize(static_cast<std::size_t>(range));
    }
  }

  // Reads rows first .. first + count - 1 (1-based) into the columns' buffers.
  auto read_rows = [&](LONGLONG first, long count) {
    int read_status = 0;
    for (int n = 1; n <= column_count; ++n) {
      Column& column = columns[static_cast<std::size_t>(n - 1)];
      int any_null = 0;
      switch (column.kind) {
        case Column::Kind::kNone:
          break;
        case Column::Kind::kString:
          // Each row's own bytes: cfitsio reads several strings of a row as strings of
          // several rows.
          for (long r = 0; r < count && read_status == 0; ++r) {
            fits_read_tblbytes(
                file.get(), first + r, static_cast<LONGLONG>(column.offset) + 1, column.width,
                reinterpret_cast<unsigned char*>(column.strings.data()) + r * column.width,
                &read_status);
          }
          break;
        case Column::Kind::kLogical:
          fits_read_colnull(file.get(), TLOGICAL, n, first, 1, count, column.buffer.data(),
                            column.nulls.data(), &any_null, &read_status);
          break;
        default:
          // No null value: no null check, no change to any value (-0.0 stays).
          fits_read_col(file.get(), column.read_type, n, first, 1, count * column.repeat, nullptr,
                        column.buffer.data(), &any_null, &read_status);
          break;
      }
      if (read_status != 0) return read_status;
    }
    return 0;
  };

  std::vector<TableCell> cells(static_cast<std::size_t>(column_count));
  auto hand_on = [&](LONGLONG first, long count) {
    for (long r = 0; r < count; ++r) {
      for (std::size_t c = 0; c < columns.size(); ++c) columns[c].Cell(r, cells[c]);
      handlers.on_row(cells, static_cast<long>(first + r));
    }
  };
  // The rows that the file holds whole: cfitsio, given a file cut short inside a block, may
  // read zeros for the missing bytes without a word.
  LONGLONG header_start = 0;
  LONGLONG data_start = 0;
  LONGLONG data_end = 0;
  fits_get_hduaddrll(file.get(), &header_start, &data_start, &data_end, &status);
  const LONGLONG file_size = std::max<LONGLONG>(FitsInputSize(fd), 0);
  const LONGLONG whole_rows =
      row_bytes <= 0 ? row_count
                     : std::clamp<LONGLONG>((file_size - data_start) / row_bytes, 0, row_count);

  // cfitsio reads whole 2880-byte blocks, so the rows in a file's last, partial block may fail
  // through it: those that the file holds whole are read here from its bytes. Returns the first
  // row that is not there.
  auto read_stored_rows = [&](LONGLONG from) {
    if (row_bytes <= 0) return from;
    std::vector<char> bytes(static_cast<std::size_t>(row_bytes));
    LONGLONG row = from;
    for (; row <= whole_rows; ++row) {
      if (ReadFitsInputAt(fd, data_start + (row - 1) * row_bytes, bytes.data(), bytes.size()) !=
          row_bytes) {
        break;
      }
      for (Column& column : columns) {
        column.FromStored(reinterpret_cast<const unsigned char*>(bytes.data()));
      }
      hand_on(row, 1);
    }
    return row;
  };
  // The end of the table: true, or a fault at the first row that the file does not hold.
  auto cut_short = [&] {
    if (whole_rows == row_count) return true;
    handlers.on_fault({path_ + " is cut short: it holds " + std::to_string(whole_rows) +
                           " whole rows of the " + std::to_string(row_count) +
                           " its header gives, and row " + std::to_string(whole_rows + 1) +
                           " is missing",
                       static_cast<long>(whole_rows + 1)});
    return false;
  };
  for (LONGLONG first = 1; first <= whole_rows; first += range) {
    const long count = static_cast<long>(std::min<LONGLONG>(range, whole_rows - first + 1));
    if (read_rows(first, count) == 0) {
      hand_on(first, count);
      continue;
    }
    // A range that cannot be read whole: its rows one by one, up to the first that fails.
    for (long r = 0; r < count; ++r) {
      const int row_status = read_rows(first + r, 1);
      if (row_status != 0) {
        fits_clear_errmsg();
        const LONGLONG bad = layout_known ? read_stored_rows(first + r) : first + r;
        if (bad > whole_rows) return cut_short();
        handlers.on_fault({FitsError(row_status, "cannot read row " + std::to_string(bad) + " of " +
                                                     path_ + " (the file is cut short?)"),
                           static_cast<long>(bad)});
        return false;
      }
      hand_on(first + r, 1);
    }
  }
  return cut_short();
}

}  // namespace rimag::cli
