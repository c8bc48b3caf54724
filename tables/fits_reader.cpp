#include "tables/fits_reader.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string_view>

#include <fitsio.h>

#include "tables/binary_number_text.h"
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


// An integer keyword's value in a header card ("NAXIS1  =                   29 / ..."), or
// nullopt when the card is not that keyword or its value is no integer.
std::optional<long long> CardInteger(std::string_view card, std::string_view name) {
  if (card.substr(0, 8).substr(0, name.size()) != name ||
      card.substr(name.size(), 8 - name.size()).find_first_not_of(' ') != std::string_view::npos ||
      card.substr(8, 2) != "= ") {
    return std::nullopt;
  }
  std::string_view value = card.substr(10);
  value.remove_prefix(std::min(value.find_first_not_of(' '), value.size()));
  long long number = 0;
  const auto result = std::from_chars(value.data(), value.data() + value.size(), number);
  if (result.ec != std::errc()) return std::nullopt;
  // Then only blanks, up to a comment or the card's end.
  std::string_view rest(result.ptr, static_cast<std::size_t>(value.data() + value.size() - result.ptr));
  rest.remove_prefix(std::min(rest.find_first_not_of(' '), rest.size()));
  if (!rest.empty() && rest[0] != '/') return std::nullopt;
  return number;
}

// cfitsio trusts a header's bytes: some that are not printable ASCII, which no FITS header may
// hold, overrun its buffers. So the headers it will parse on the way to the table (each one
// up to the table asked for, or up to the first binary table) are checked here first. Returns
// the fault, or "" when the headers are sound or end before the table (cfitsio then says so).
std::string CheckHeaders(const std::string& native_path, const std::string& path, int hdu) {
  std::ifstream file(native_path, std::ios::binary);
  if (!file) return "";
  constexpr long long kBlock = 2880;
  constexpr long long kMaxHeaderBlocks = 1000;
  char block[kBlock];
  for (int number = 0;; ++number) {
    std::optional<long long> bitpix;
    std::optional<long long> naxis;
    std::optional<long long> tfields;
    long long pcount = 0;
    long long gcount = 1;
    std::vector<std::optional<long long>> axes(999);
    bool binary_table = false;
    bool ended = false;
    const std::string header = "header " + std::to_string(number) + " of " + path;
    for (long long b = 0; !ended; ++b) {
      if (b == kMaxHeaderBlocks) {
        return header + " has no END in its first " + std::to_string(kMaxHeaderBlocks * kBlock) +
               " bytes";
      }
      file.read(block, kBlock);
      if (number == 0 && b == 0) {
        if (file.gcount() >= 2 && block[0] == '\x1F' && block[1] == '\x8B') {
          return path + " is compressed with gzip; the FITS reader reads it once inflated";
        }
        if (file.gcount() < 9 || std::string_view(block, 9) != "SIMPLE  =") {
          return path + " is not a FITS file: it does not start with SIMPLE";
        }
      }
      if (file.gcount() == 0 && number > 0 && b == 0) return "";  // no more extensions
      if (file.gcount() != kBlock) {
        return header + " ends before its END: the file is cut short";
      }
      for (long long c = 0; c < kBlock / 80 && !ended; ++c) {
        const std::string_view card(block + 80 * c, 80);
        for (std::size_t k = 0; k < card.size(); ++k) {
          const auto byte = static_cast<unsigned char>(card[k]);
          if (byte < 0x20 || byte > 0x7E) {
            return header + " holds a byte that is not printable ASCII (" +
                   std::to_string(byte) + ") in its card " + std::to_string(b * 36 + c + 1);
          }
        }
        // A size keyword whose value is no integer: cfitsio reads some number out of it.
        const std::string_view name = card.substr(0, card.substr(0, 8).find_last_not_of(' ') + 1);
        const bool size_keyword = name == "BITPIX" || name == "NAXIS" || name == "PCOUNT" ||
                                  name == "GCOUNT" || name == "TFIELDS" || name == "THEAP" ||
                                  (name.size() > 5 && name.substr(0, 5) == "NAXIS");
        if (size_keyword && !CardInteger(card, name)) {
          return header + " has a " + std::string(name) + " that is not a whole number";
        }
        if (card.substr(0, 8) == "END     ") ended = true;
        if (card.substr(0, 20) == "XTENSION= 'BINTABLE'") binary_table = true;
        if (auto v = CardInteger(card, "BITPIX")) bitpix = v;
        if (auto v = CardInteger(card, "NAXIS")) naxis = v;
        if (auto v = CardInteger(card, "TFIELDS")) tfields = v;
        if (auto v = CardInteger(card, "PCOUNT")) pcount = *v;
        if (auto v = CardInteger(card, "GCOUNT")) gcount = *v;
        if (card.substr(0, 5) == "NAXIS" && card[5] >= '1' && card[5] <= '9') {
          const std::string_view digits = card.substr(5, 3);
          const std::string_view index = digits.substr(0, digits.find(' '));
          const auto keyword = "NAXIS" + std::string(index);
          std::size_t n = 0;
          std::from_chars(index.data(), index.data() + index.size(), n);
          if (auto v = CardInteger(card, keyword); v && n >= 1 && n <= axes.size()) axes[n - 1] = v;
        }
      }
    }
    // The keywords from which cfitsio works out sizes, within the standard's bounds: others
    // make it ask for absurd amounts of memory.
    const bool valid_bitpix = bitpix && (*bitpix == 8 || *bitpix == 16 || *bitpix == 32 ||
                                         *bitpix == 64 || *bitpix == -32 || *bitpix == -64);
    if (!valid_bitpix || !naxis || *naxis < 0 || *naxis > 999 || pcount < 0 || gcount < 0 ||
        (binary_table && (*bitpix != 8 || *naxis != 2 || gcount != 1 || !tfields ||
                          *tfields < 0 || *tfields > 999))) {
      return header + " has a BITPIX, NAXIS, PCOUNT, GCOUNT or TFIELDS that is missing or out "
                      "of the FITS standard's range";
    }
    for (long long a = 0; a < *naxis; ++a) {
      if (!axes[static_cast<std::size_t>(a)] || *axes[static_cast<std::size_t>(a)] < 0) {
        return header + " has no valid NAXIS" + std::to_string(a + 1);
      }
    }
    if ((hdu >= 0 && number >= hdu) || (hdu < 0 && binary_table)) return "";
    // The data's size, to the next header: |BITPIX| / 8 * GCOUNT * (PCOUNT + the axes'
    // product), in whole blocks; random groups leave out a first axis of 0.
    long long elements = *naxis > 0 ? 1 : 0;
    for (long long a = 0; a < *naxis; ++a) {
      const long long axis = *axes[static_cast<std::size_t>(a)];
      if (a == 0 && axis == 0 && *naxis > 1) continue;
      if (__builtin_mul_overflow(elements, axis, &elements)) return "";
    }
    long long bytes = 0;
    if (__builtin_add_overflow(elements, pcount, &elements) ||
        __builtin_mul_overflow(elements, gcount, &elements) ||
        __builtin_mul_overflow(elements, std::llabs(*bitpix) / 8, &bytes)) {
      return "";
    }
    const long long skip = (bytes + kBlock - 1) / kBlock * kBlock;
    if (!file.seekg(static_cast<std::streamoff>(skip), std::ios::cur)) return "";
  }
}

// The bytes that a column of cfitsio's type `code` and `repeat` elements takes in a stored row.
std::size_t StoredBytes(int code, LONGLONG repeat, const std::string& tform) {
  const auto count = static_cast<std::size_t>(std::max<LONGLONG>(repeat, 0));
  switch (code) {
    case TBIT: return (count + 7) / 8;
    case TSHORT: return 2 * count;
    case TLONG:
    case TFLOAT: return 4 * count;
    case TLONGLONG:
    case TDOUBLE:
    case TCOMPLEX: return 8 * count;
    case TDBLCOMPLEX: return 16 * count;
    default:
      // A variable-length array holds a descriptor: two 32-bit integers (P) or 64-bit ones (Q).
      if (code < 0) return tform.find('Q') != std::string::npos ? 16 : 8;
      return count;  // strings, logicals, bytes
  }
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
  long width = 0;           // a string's characters
  bool scaled = false;
  Decimal scale = Decimal::FromInteger(1);
  Decimal zero;
  std::optional<std::int64_t> null;  // TNULLn
  std::vector<unsigned char> buffer;
  std::vector<char> strings;       // width + 1 characters per row
  std::vector<char*> string_rows;  // into strings
  std::vector<char> nulls;         // for logicals

  // One element's text, or false for a null.
  bool ElementText(const unsigned char* p, std::string& out) const {
    switch (kind) {
      case Kind::kInteger: {
        std::int64_t raw = 0;
        switch (read_type) {
          case TBYTE: raw = Load<unsigned char>(p); break;
          case TSHORT: raw = Load<std::int16_t>(p); break;
          case TINT: raw = Load<std::int32_t>(p); break;
          default: raw = Load<std::int64_t>(p); break;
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
      case Kind::kString: {
        char* text = string_rows[0];
        std::size_t size = 0;
        while (size < static_cast<std::size_t>(width) && p[size] != 0) ++size;
        std::memcpy(text, p, size);
        text[size] = '\0';
        return;
      }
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

  // Row `row` (0-based within the range read) as a cell.
  void Cell(long row, TableCell& cell) const {
    cell.text.clear();
    cell.is_null = false;
    switch (kind) {
      case Kind::kNone:
        cell.is_null = true;
        return;
      case Kind::kString: {
        const char* text = string_rows[static_cast<std::size_t>(row)];
        std::size_t size = std::strlen(text);
        while (size > 0 && text[size - 1] == ' ') --size;
        cell.text.assign(text, size);
        return;
      }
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
    const long elements = kind == Kind::kComplex || kind == Kind::kDoubleComplex ? 2 * repeat : repeat;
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

FitsReader::~FitsReader() = default;

bool FitsReader::Read(const TableHandlers& handlers) {
  const std::string native_path = FitsNativePath(path_);
  if (const std::string fault = CheckHeaders(native_path, path_, options_.hdu); !fault.empty()) {
    handlers.on_fault(fault, 0);
    return false;
  }
  int status = 0;
  fitsfile* raw_file = nullptr;
  if (fits_open_diskfile(&raw_file, native_path.c_str(), READONLY, &status) != 0) {
    handlers.on_fault(FitsError(status, "cannot open " + path_ + " as FITS"), 0);
    return false;
  }
  FitsFile file(raw_file);

  // The table's extension.
  int type = 0;
  if (options_.hdu >= 0) {
    if (fits_movabs_hdu(file.get(), options_.hdu + 1, &type, &status) != 0) {
      handlers.on_fault(path_ + " has no extension " + std::to_string(options_.hdu), 0);
      return false;
    }
    if (type != BINARY_TBL) {
      handlers.on_fault("extension " + std::to_string(options_.hdu) + " of " + path_ +
                            " is not a binary table",
                        0);
      return false;
    }
  } else {
    for (int number = 2;; ++number) {
      if (fits_movabs_hdu(file.get(), number, &type, &status) != 0) {
        handlers.on_fault(path_ + " holds no binary table", 0);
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
    handlers.on_fault(FitsError(status, "cannot read the table's header in " + path_), 0);
    return false;
  }
  if (row_bytes > kMaxFitsRowBytes) {
    handlers.on_fault("the table's rows in " + path_ + " are " + std::to_string(row_bytes) +
                          " bytes wide, more than " + std::to_string(kMaxFitsRowBytes),
                      0);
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
      handlers.on_fault(FitsError(status, "cannot read column " + index + " of " + path_), 0);
      return false;
    }
    column.repeat = static_cast<long>(repeat);
    column.stored = StoredBytes(code, repeat, head.datatype);
    if (repeat < 0 || repeat > row_bytes * 8) {
      handlers.on_fault("column " + index + " of " + path_ + " claims " + std::to_string(repeat) +
                            " elements, more than its rows of " + std::to_string(row_bytes) +
                            " bytes hold",
                        0);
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
        column.repeat = 1;
        info.not_a_number = "a string";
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
      case TBYTE: column.kind = Column::Kind::kInteger; column.read_type = TBYTE; column.element = 1; break;
      case TSHORT: column.kind = Column::Kind::kInteger; column.read_type = TSHORT; column.element = 2; break;
      case TLONG: column.kind = Column::Kind::kInteger; column.read_type = TINT; column.element = 4; break;
      case TLONGLONG: column.kind = Column::Kind::kInteger; column.read_type = TLONGLONG; column.element = 8; break;
      case TFLOAT: column.kind = Column::Kind::kFloat; column.read_type = TFLOAT; column.element = 4; break;
      case TDOUBLE: column.kind = Column::Kind::kDouble; column.read_type = TDOUBLE; column.element = 8; break;
      case TCOMPLEX: column.kind = Column::Kind::kComplex; column.read_type = TCOMPLEX; column.element = 4; break;
      case TDBLCOMPLEX: column.kind = Column::Kind::kDoubleComplex; column.read_type = TDBLCOMPLEX; column.element = 8; break;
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
      handlers.on_fault("column " + index + " (" + head.name + ") of " + path_ +
                            " has a TSCAL or TZERO that is not a number: " +
                            (scale ? info.tzero : info.tscal),
                        0);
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
      const auto stride = static_cast<std::size_t>(column.width + 1);
      column.strings.resize(stride * static_cast<std::size_t>(range));
      column.string_rows.resize(static_cast<std::size_t>(range));
      for (long r = 0; r < range; ++r) {
        column.string_rows[static_cast<std::size_t>(r)] =
            column.strings.data() + stride * static_cast<std::size_t>(r);
      }
    } else if (column.kind != Column::Kind::kNone) {
      const long elements = column.kind == Column::Kind::kComplex ||
                                    column.kind == Column::Kind::kDoubleComplex
                                ? 2 * column.repeat
                                : column.repeat;
      column.buffer.resize(column.element * static_cast<std::size_t>(elements * range));
      if (column.kind == Column::Kind::kLogical) column.nulls.resize(static_cast<std::size_t>(range));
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
        case Column::Kind::kString: {
          char empty[] = "";
          fits_read_col(file.get(), TSTRING, n, first, 1, count, empty,
                        column.string_rows.data(), &any_null, &read_status);
          break;
        }
        case Column::Kind::kLogical:
          fits_read_colnull(file.get(), TLOGICAL, n, first, 1, count, column.buffer.data(),
                            column.nulls.data(), &any_null, &read_status);
          break;
        default:
          // No null value: no null check, no change to any value (-0.0 stays).
          fits_read_col(file.get(), column.read_type, n, first, 1, count * column.repeat,
                        nullptr, column.buffer.data(), &any_null, &read_status);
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
  LONGLONG file_size = 0;
  {
    std::ifstream in(native_path, std::ios::binary | std::ios::ate);
    file_size = in ? static_cast<LONGLONG>(in.tellg()) : 0;
  }
  const LONGLONG whole_rows =
      row_bytes <= 0 ? row_count
                     : std::clamp<LONGLONG>((file_size - data_start) / row_bytes, 0, row_count);

  // cfitsio reads whole 2880-byte blocks, so the rows in a file's last, partial block may fail
  // through it: those that the file holds whole are read here from its bytes. Returns the first
  // row that is not there.
  auto read_stored_rows = [&](LONGLONG from) {
    std::ifstream in(native_path, std::ios::binary);
    if (!in || row_bytes <= 0) return from;
    std::vector<char> bytes(static_cast<std::size_t>(row_bytes));
    LONGLONG row = from;
    for (; row <= whole_rows; ++row) {
      in.seekg(static_cast<std::streamoff>(data_start + (row - 1) * row_bytes));
      if (!in.read(bytes.data(), row_bytes)) break;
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
    handlers.on_fault(path_ + " is cut short: it holds " + std::to_string(whole_rows) +
                          " whole rows of the " + std::to_string(row_count) +
                          " its header gives, and row " + std::to_string(whole_rows + 1) +
                          " is missing",
                      static_cast<long>(whole_rows + 1));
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
        handlers.on_fault(FitsError(row_status, "cannot read row " + std::to_string(bad) +
                                                    " of " + path_ + " (the file is cut short?)"),
                          static_cast<long>(bad));
        return false;
      }
      hand_on(first + r, 1);
    }
  }
  return cut_short();
}

}  // namespace rimag::cli
