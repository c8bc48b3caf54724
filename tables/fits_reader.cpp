#include "tables/fits_reader.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string_view>

#include <fitsio.h>

#include "tables/binary_number_text.h"
#include "tables/fits_cells.h"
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

// What the table's header gives of its shape.
struct TableShape {
  int extension = 0;   // its number, the primary array being 0
  bool ascii = false;  // an ASCII table (XTENSION = 'TABLE'), else a binary one
  LONGLONG rows = 0;
  int columns = 0;
  long row_bytes = 0;  // NAXIS1
};

// A move that fails for another reason than the file's end says why, in the user's words where
// cfitsio's are its own.
std::string MoveFault(int& status, const std::string& path, int number, const std::string& at_end) {
  const int reason = status;
  status = 0;
  fits_clear_errmsg();
  if (reason == END_OF_FILE) return at_end;
  const std::string where = ", at or before extension " + std::to_string(number);
  if (reason == BAD_ROW_WIDTH) {
    return path + " has a table whose columns (TFORMn) are wider than its rows (NAXIS1)" + where;
  }
  if (reason == NO_TBCOL || reason == BAD_TBCOL || reason == COL_TOO_WIDE) {
    return path +
           " has an ASCII table with a column that lies outside its rows (each needs a TBCOLn "
           "from 1, and TBCOLn + its TFORMn width - 1 at most NAXIS1)" +
           where;
  }
  return FitsError(reason, "cannot read " + path + where);
}

// Opens the file at `fd`, once its headers are checked, in cfitsio by the name that reads it
// through `fd` (which must outlive `file`), at the table's extension: "" and `file`, or the
// fault.
std::string OpenTable(int fd, const FitsDescriptorName& cfitsio_name, const std::string& path,
                      int hdu, FitsFile& file) {
  if (std::string fault = CheckFitsHeaders(fd, path, hdu); !fault.empty()) return fault;
  int status = 0;
  fitsfile* raw_file = nullptr;
  if (fits_open_file(&raw_file, cfitsio_name.name().c_str(), READONLY, &status) != 0) {
    fits_clear_errmsg();
    return FitsError(status, "cannot open " + path + " as FITS");
  }
  file.reset(raw_file);
  int type = 0;
  if (hdu >= 0) {
    if (fits_movabs_hdu(file.get(), hdu + 1, &type, &status) != 0) {
      return MoveFault(status, path, hdu, path + " has no extension " + std::to_string(hdu));
    }
    if (type != BINARY_TBL && type != ASCII_TBL) {
      return "extension " + std::to_string(hdu) + " of " + path +
             " is not a binary table or an ASCII table";
    }
    return "";
  }
  for (int number = 2;; ++number) {
    if (fits_movabs_hdu(file.get(), number, &type, &status) != 0) {
      return MoveFault(status, path, number - 1, path + " holds no binary table or ASCII table");
    }
    if (type == BINARY_TBL || type == ASCII_TBL) return "";
  }
}

// The table's row and column counts and its rows' width: "" and `shape`, or the fault.
std::string ReadShape(fitsfile* file, const std::string& path, TableShape& shape) {
  int status = 0;
  int number = 0;
  int type = 0;
  fits_get_hdu_num(file, &number);
  shape.extension = number - 1;
  fits_get_hdu_type(file, &type, &status);
  shape.ascii = type == ASCII_TBL;
  fits_get_num_rowsll(file, &shape.rows, &status);
  fits_get_num_cols(file, &shape.columns, &status);
  const auto naxis1 = KeywordValue(file, "NAXIS1");
  shape.row_bytes = naxis1 ? std::atol(naxis1->c_str()) : 0;
  if (status != 0) return FitsError(status, "cannot read the table's header in " + path);
  if (shape.row_bytes > kMaxFitsRowBytes) {
    return "the table's rows in " + path + " are " + std::to_string(shape.row_bytes) +
           " bytes wide, more than " + std::to_string(kMaxFitsRowBytes);
  }
  return "";
}

// How a column of cfitsio's type `code` holding numbers is read; false for a code that is none.
bool SetNumberKind(int code, FitsCellColumn& column) {
  using Kind = FitsCellColumn::Kind;
  static constexpr struct {
    int code;
    Kind kind;
    int read_type;
    std::size_t element;
  } kNumbers[] = {
      {TBYTE, Kind::kInteger, TBYTE, 1},       {TSHORT, Kind::kInteger, TSHORT, 2},
      {TLONG, Kind::kInteger, TINT, 4},        {TLONGLONG, Kind::kInteger, TLONGLONG, 8},
      {TFLOAT, Kind::kFloat, TFLOAT, 4},       {TDOUBLE, Kind::kDouble, TDOUBLE, 8},
      {TCOMPLEX, Kind::kComplex, TCOMPLEX, 4}, {TDBLCOMPLEX, Kind::kDoubleComplex, TDBLCOMPLEX, 8},
  };
  for (const auto& number : kNumbers) {
    if (number.code != code) continue;
    column.kind = number.kind;
    column.read_type = number.read_type;
    column.element = number.element;
    return true;
  }
  return false;
}

// A number column's scaling (TSCALn, TZEROn, applied here exactly) and integer null (TNULLn):
// "" or the fault.
std::string SetScaling(fitsfile* file, int n, const std::string& where, const FitsColumnInfo& info,
                       FitsCellColumn& column) {
  int status = 0;
  fits_set_tscale(file, n, 1.0, 0.0, &status);  // raw values
  const auto scale = info.tscal.empty() ? Decimal::FromInteger(1) : Decimal::Parse(info.tscal);
  const auto zero = info.tzero.empty() ? Decimal() : Decimal::Parse(info.tzero);
  if (!scale || !zero) {
    return where +
           " has a TSCAL or TZERO that is not a number: " + (scale ? info.tzero : info.tscal);
  }
  column.scale = *scale;
  column.zero = *zero;
  column.scaled = !scale->is_one() || !zero->is_zero();
  if (column.kind == FitsCellColumn::Kind::kInteger && !info.tnull.empty()) {
    std::int64_t null = 0;
    const auto result =
        std::from_chars(info.tnull.data(), info.tnull.data() + info.tnull.size(), null);
    if (result.ec == std::errc() && result.ptr == info.tnull.data() + info.tnull.size()) {
      column.null = null;
    }
  }
  return "";
}

// Column `n`'s keywords, as written.
void ReadColumnKeywords(fitsfile* file, int n, TableColumn& head, FitsColumnInfo& info) {
  const std::string index = std::to_string(n);
  head.name = StringKeyword(file, "TTYPE" + index);
  head.unit = StringKeyword(file, "TUNIT" + index);
  head.ucd = StringKeyword(file, "TUCD" + index);
  head.datatype = StringKeyword(file, "TFORM" + index);
  info.tscal = Trimmed(KeywordValue(file, "TSCAL" + index).value_or(""));
  info.tzero = Trimmed(KeywordValue(file, "TZERO" + index).value_or(""));
  info.tnull = Trimmed(KeywordValue(file, "TNULL" + index).value_or(""));
}

// How column `n` of a binary table is read: "" or the fault.
std::string DescribeBinaryColumn(fitsfile* file, const std::string& path, int n, long row_bytes,
                                 const TableColumn& head, FitsColumnInfo& info,
                                 FitsCellColumn& column) {
  const std::string index = std::to_string(n);
  int status = 0;
  int code = 0;
  LONGLONG repeat = 0;
  LONGLONG width = 0;
  if (fits_get_coltypell(file, n, &code, &repeat, &width, &status) != 0) {
    return FitsError(status, "cannot read column " + index + " of " + path);
  }
  column.repeat = static_cast<long>(repeat);
  column.stored = StoredBytes(code, repeat, head.datatype);
  if (repeat < 0 || repeat > row_bytes * 8) {
    return "column " + index + " of " + path + " claims " + std::to_string(repeat) +
           " elements, more than its rows of " + std::to_string(row_bytes) + " bytes hold";
  }
  if (code < 0) {
    info.not_a_number = "a variable-length array";
    return "";
  }
  if (code == TBIT) {
    info.not_a_number = "a bit field";
    return "";
  }
  if (repeat == 0) {
    column.kind = FitsCellColumn::Kind::kNone;
    info.not_a_number = "an array of 0 elements";
    return "";
  }
  if (code == TSTRING) {
    column.kind = FitsCellColumn::Kind::kString;
    column.width = static_cast<long>(repeat);
    column.string_length = StringLength(file, n, repeat, width);
    column.repeat = 1;
    // One string a row may hold a number, read as text as a CSV cell is (VizieR gives some
    // magnitudes as 5A, " 8.08"); an array of strings holds none.
    if (column.string_length < column.width) info.not_a_number = "an array of strings";
    return "";
  }
  if (code == TLOGICAL) {
    column.kind = FitsCellColumn::Kind::kLogical;
    column.read_type = TLOGICAL;
    column.element = 1;
    if (repeat > 1) {
      column.kind = FitsCellColumn::Kind::kNone;
      info.not_a_number = "an array of logicals";
    } else {
      info.not_a_number = "a logical";
    }
    return "";
  }
  if (!SetNumberKind(code, column)) {
    info.not_a_number = "of FITS type code " + std::to_string(code);
    return "";
  }
  if (column.kind == FitsCellColumn::Kind::kComplex ||
      column.kind == FitsCellColumn::Kind::kDoubleComplex) {
    info.not_a_number = "complex";
  } else if (repeat > 1) {
    info.not_a_number = "an array of " + std::to_string(repeat) + " elements";
  }
  return SetScaling(file, n, "column " + index + " (" + head.name + ") of " + path, info, column);
}

// An ASCII table's TFORMn: Aw, Iw, Fw.d, Ew.d (Ew.dEe) or Dw.d.
struct AsciiForm {
  char code = 0;
  long width = 0;
  int decimals = 0;
};

std::optional<AsciiForm> ParseAsciiForm(std::string_view tform) {
  tform.remove_prefix(std::min(tform.find_first_not_of(' '), tform.size()));
  if (tform.empty() || std::string_view("AIFED").find(tform[0]) == std::string_view::npos) {
    return std::nullopt;
  }
  AsciiForm form{tform[0]};
  const char* end = tform.data() + tform.size();
  auto read = std::from_chars(tform.data() + 1, end, form.width);
  if (read.ec != std::errc() || form.width < 1) return std::nullopt;
  if (read.ptr != end && *read.ptr == '.' && form.code != 'A' && form.code != 'I') {
    read = std::from_chars(read.ptr + 1, end, form.decimals);
    if (read.ec != std::errc() || form.decimals < 0 || form.decimals > form.width) {
      return std::nullopt;
    }
  }
  return form;
}

// How column `n` of an ASCII table is read: its field's bytes, at TBCOLn, as text; "" or the
// fault.
std::string DescribeAsciiColumn(fitsfile* file, const std::string& path, int n, long row_bytes,
                                const TableColumn& head, FitsColumnInfo& info,
                                FitsCellColumn& column) {
  const std::string where = "column " + std::to_string(n) + " (" + head.name + ") of " + path;
  const auto form = ParseAsciiForm(head.datatype);
  if (!form) {
    return where + " has the TFORM \"" + head.datatype +
           "\", which is no ASCII table's form (Aw, Iw, Fw.d, Ew.d or Dw.d)";
  }
  const auto tbcol = KeywordValue(file, "TBCOL" + std::to_string(n));
  const long start = tbcol ? std::atol(tbcol->c_str()) : 0;
  if (start < 1 || form->width > row_bytes - (start - 1)) {
    return where + " lies outside its rows: TBCOL" + std::to_string(n) + " = " +
           std::to_string(start) + " and a width of " + std::to_string(form->width) +
           " in rows of " + std::to_string(row_bytes) + " bytes (NAXIS1)";
  }
  info.ascii_table = true;
  info.tnull = Trimmed(StringKeyword(file, "TNULL" + std::to_string(n)));
  column.offset = static_cast<std::size_t>(start - 1);
  column.stored = static_cast<std::size_t>(form->width);
  column.width = form->width;
  column.string_length = form->width;
  column.null_text = info.tnull;
  if (form->code == 'A') {
    // Text, that may hold a number as a CSV cell does.
    column.kind = FitsCellColumn::Kind::kString;
    return "";
  }
  column.kind = FitsCellColumn::Kind::kAsciiNumber;
  column.implied_decimals = form->decimals;
  return SetScaling(file, n, where, info, column);
}

// Column `n`'s header, keywords and reading: "" or the fault.
std::string DescribeColumn(fitsfile* file, const std::string& path, int n, const TableShape& shape,
                           TableColumn& head, FitsColumnInfo& info, FitsCellColumn& column) {
  ReadColumnKeywords(file, n, head, info);
  return shape.ascii ? DescribeAsciiColumn(file, path, n, shape.row_bytes, head, info, column)
                     : DescribeBinaryColumn(file, path, n, shape.row_bytes, head, info, column);
}

// Where each column lies in a stored row, for the rows that only the file's bytes still hold;
// true when the columns fill the row exactly, so that those bytes can be read. An ASCII
// table's columns lie where its TBCOLn put them, inside the row.
bool LayOutStoredRow(std::vector<FitsCellColumn>& columns, const TableShape& shape) {
  if (shape.ascii) return true;
  const long row_bytes = shape.row_bytes;
  std::size_t row_layout = 0;
  for (FitsCellColumn& column : columns) {
    column.offset = row_layout;
    row_layout += column.stored;
  }
  return row_layout == static_cast<std::size_t>(row_bytes);
}

// The rows of one range, at most kMaxRowsPerRange and kMaxFitsRowBytes of them, with each
// column's buffers sized to hold them.
long SizeRanges(fitsfile* file, long row_bytes, std::vector<FitsCellColumn>& columns) {
  int status = 0;
  long range = 0;
  fits_get_rowsize(file, &range, &status);
  range = std::clamp(range, 1L, kMaxRowsPerRange);
  if (row_bytes > 0) range = std::clamp(kMaxFitsRowBytes / row_bytes, 1L, range);
  for (FitsCellColumn& column : columns) {
    if (column.kind == FitsCellColumn::Kind::kString ||
        column.kind == FitsCellColumn::Kind::kAsciiNumber) {
      column.strings.resize(static_cast<std::size_t>(column.width * range));
    } else if (column.kind != FitsCellColumn::Kind::kNone) {
      const long elements = column.kind == FitsCellColumn::Kind::kComplex ||
                                    column.kind == FitsCellColumn::Kind::kDoubleComplex
                                ? 2 * column.repeat
                                : column.repeat;
      column.buffer.resize(column.element * static_cast<std::size_t>(elements * range));
      if (column.kind == FitsCellColumn::Kind::kLogical) {
        column.nulls.resize(static_cast<std::size_t>(range));
      }
    }
  }
  return range;
}

// Reads the described table's rows, range by range, into the handlers.
class RowReader {
 public:
  RowReader(fitsfile* file, int fd, const std::string& path, const TableHandlers& handlers,
            std::vector<FitsCellColumn>& columns, const TableShape& shape, bool layout_known)
      : file_(file),
        fd_(fd),
        path_(path),
        handlers_(handlers),
        columns_(columns),
        shape_(shape),
        layout_known_(layout_known),
        cells_(columns.size()) {
    int status = 0;
    LONGLONG header_start = 0;
    LONGLONG data_end = 0;
    fits_get_hduaddrll(file_, &header_start, &data_start_, &data_end, &status);
    // The rows that the file holds whole: cfitsio, given a file cut short inside a block, may
    // read zeros for the missing bytes without a word.
    const LONGLONG file_size = std::max<LONGLONG>(FitsInputSize(fd_), 0);
    whole_rows_ =
        shape_.row_bytes <= 0
            ? shape_.rows
            : std::clamp<LONGLONG>((file_size - data_start_) / shape_.row_bytes, 0, shape_.rows);
  }

  // Every row, in ranges of `range`; true when the table was read to its end.
  bool ReadAll(long range) {
    for (LONGLONG first = 1; first <= whole_rows_; first += range) {
      const long count = static_cast<long>(std::min<LONGLONG>(range, whole_rows_ - first + 1));
      if (ReadRange(first, count) == 0) {
        HandOn(first, count);
        continue;
      }
      // A range that cannot be read whole: its rows one by one, up to the first that fails.
      for (long r = 0; r < count; ++r) {
        const int row_status = ReadRange(first + r, 1);
        if (row_status != 0) {
          fits_clear_errmsg();
          const LONGLONG bad = layout_known_ ? ReadStoredRows(first + r) : first + r;
          if (bad > whole_rows_) return CutShort();
          handlers_.on_fault(
              {FitsError(row_status, "cannot read row " + std::to_string(bad) + " of " + path_ +
                                         " (the file is cut short?)"),
               static_cast<long>(bad)});
          return false;
        }
        HandOn(first + r, 1);
      }
    }
    return CutShort();
  }

 private:
  // Reads rows first .. first + count - 1 (1-based) into the columns' buffers: cfitsio's status.
  int ReadRange(LONGLONG first, long count) {
    int status = 0;
    for (int n = 1; n <= shape_.columns && status == 0; ++n) {
      FitsCellColumn& column = columns_[static_cast<std::size_t>(n - 1)];
      int any_null = 0;
      switch (column.kind) {
        case FitsCellColumn::Kind::kNone:
          break;
        case FitsCellColumn::Kind::kString:
        case FitsCellColumn::Kind::kAsciiNumber:
          // Each row's own bytes: cfitsio reads several strings of a row as strings of
          // several rows.
          for (long r = 0; r < count && status == 0; ++r) {
            fits_read_tblbytes(
                file_, first + r, static_cast<LONGLONG>(column.offset) + 1, column.width,
                reinterpret_cast<unsigned char*>(column.strings.data()) + r * column.width,
                &status);
          }
          break;
        case FitsCellColumn::Kind::kLogical:
          fits_read_colnull(file_, TLOGICAL, n, first, 1, count, column.buffer.data(),
                            column.nulls.data(), &any_null, &status);
          break;
        default:
          // No null value: no null check, no change to any value (-0.0 stays).
          fits_read_col(file_, column.read_type, n, first, 1, count * column.repeat, nullptr,
                        column.buffer.data(), &any_null, &status);
          break;
      }
    }
    return status;
  }

  // Hands on the rows of the buffers, rows first .. first + count - 1 of the table: where the
  // receiver takes ranges, as ranges of about kFitsBytesPerRowRange of values each, that make
  // their cells from their own copy of those rows' values.
  void HandOn(LONGLONG first, long count) {
    if (handlers_.on_row_range) {
      const long rows_per_range =
          std::clamp<long>(kFitsBytesPerRowRange / std::max(shape_.row_bytes, 1L), 1L, count);
      for (long from = 0; from < count; from += rows_per_range) {
        const long rows = std::min(rows_per_range, count - from);
        auto values = std::make_shared<std::vector<FitsCellColumn>>();
        values->reserve(columns_.size());
        for (const FitsCellColumn& column : columns_) values->push_back(column.Rows(from, rows));
        handlers_.on_row_range({static_cast<long>(first + from), rows,
                                [values](long k, std::vector<TableCell>& cells) {
                                  cells.resize(values->size());
                                  for (std::size_t c = 0; c < values->size(); ++c) {
                                    (*values)[c].Cell(k, cells[c]);
                                  }
                                }});
      }
      return;
    }
    for (long r = 0; r < count; ++r) {
      for (std::size_t c = 0; c < columns_.size(); ++c) columns_[c].Cell(r, cells_[c]);
      handlers_.on_row(cells_, static_cast<long>(first + r));
    }
  }

  // cfitsio reads whole 2880-byte blocks, so the rows in a file's last, partial block may fail
  // through it: those that the file holds whole are read here from its bytes. Returns the first
  // row that is not there.
  LONGLONG ReadStoredRows(LONGLONG from) {
    const long row_bytes = shape_.row_bytes;
    if (row_bytes <= 0) return from;
    std::vector<char> bytes(static_cast<std::size_t>(row_bytes));
    LONGLONG row = from;
    for (; row <= whole_rows_; ++row) {
      if (ReadFitsInputAt(fd_, data_start_ + (row - 1) * row_bytes, bytes.data(), bytes.size()) !=
          row_bytes) {
        break;
      }
      for (FitsCellColumn& column : columns_) {
        column.FromStored(reinterpret_cast<const unsigned char*>(bytes.data()));
      }
      HandOn(row, 1);
    }
    return row;
  }

  // The end of the table: true, or a fault at the first row that the file does not hold.
  bool CutShort() {
    if (whole_rows_ == shape_.rows) return true;
    handlers_.on_fault({path_ + " is cut short: it holds " + std::to_string(whole_rows_) +
                            " whole rows of the " + std::to_string(shape_.rows) +
                            " its header gives, and row " + std::to_string(whole_rows_ + 1) +
                            " is missing",
                        static_cast<long>(whole_rows_ + 1)});
    return false;
  }

  fitsfile* file_;
  int fd_;
  const std::string& path_;
  const TableHandlers& handlers_;
  std::vector<FitsCellColumn>& columns_;
  const TableShape& shape_;
  const bool layout_known_;
  std::vector<TableCell> cells_;
  LONGLONG data_start_ = 0;
  LONGLONG whole_rows_ = 0;
};

// Closes the descriptor that the reader opened itself.
struct InputCloser {
  int fd;
  bool owned;
  ~InputCloser() {
    if (owned) CloseFitsInput(fd);
  }
};

}  // namespace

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
  const InputCloser closer{fd, fd_ < 0};
  const FitsDescriptorName cfitsio_name(fd);
  FitsFile file;
  TableShape shape;
  std::string fault = OpenTable(fd, cfitsio_name, path_, options_.hdu, file);
  if (fault.empty()) fault = ReadShape(file.get(), path_, shape);
  std::vector<TableColumn> header(static_cast<std::size_t>(std::max(shape.columns, 0)));
  std::vector<FitsCellColumn> columns(header.size());
  info_.assign(header.size(), {});
  for (std::size_t c = 0; c < header.size() && fault.empty(); ++c) {
    fault = DescribeColumn(file.get(), path_, static_cast<int>(c + 1), shape, header[c], info_[c],
                           columns[c]);
  }
  if (!fault.empty()) {
    handlers.on_fault({fault, 0});
    return false;
  }
  extension_ = shape.extension;
  ascii_table_ = shape.ascii;
  const bool layout_known = LayOutStoredRow(columns, shape);
  handlers.on_header(header);
  const long range = SizeRanges(file.get(), shape.row_bytes, columns);
  return RowReader(file.get(), fd, path_, handlers, columns, shape, layout_known).ReadAll(range);
}

}  // namespace rimag::cli
