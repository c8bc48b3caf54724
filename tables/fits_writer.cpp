/*
 * Turns rows of text cells into typed values, gathers them in one buffer per column, and has
 * cfitsio write them a range of rows at a time. Open has to come first: it creates the file and
 * header, works out from each TFORM how a column's cells are parsed, and sizes the buffers.
 * WriteRow then parses each cell into buffer slot buffered_, and Flush writes the slots out once
 * range_ rows are held. The counters tie the two together: slot r belongs to table row rows_ -
 * buffered_ + 1 + r. A text too long for its column sends WriteRow through Widen, which empties
 * the buffers before the table changes shape. Finish writes what is left and closes the file.
 */
#include "tables/fits_writer.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>
#include <string_view>

#include <fitsio.h>

#include "tables/binary_number_text.h"
#include "tables/fits_column_names.h"
#include "tables/fits_descriptor_driver.h"
#include "tables/fits_path.h"

namespace rimag::cli {

namespace {

std::string StatusText(int status) {
  char text[FLEN_STATUS];
  fits_get_errstatus(status, text);
  return text;
}

// The result is a view into the caller's text, not a copy. Text of blanks alone returns early,
// because substr throws when it is given npos as its start.
std::string_view Trimmed(std::string_view text) {
  const auto first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// "+1.5" as from_chars reads it, without the plus sign it refuses.
std::string_view Unsigned(std::string_view text) {
  // "+-5" keeps its plus, so that from_chars refuses it instead of reading -5.
  if (text.size() > 1 && text[0] == '+' && text[1] != '-') text.remove_prefix(1);
  return text;
}

// The number must take up the whole text: "1.5x" stops at the x and is refused. A number beyond
// T's range, such as "1e39" for a float, also returns false.
template <typename T>
bool ReadFloating(std::string_view text, T& value) {
  text = Unsigned(text);
  const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
  return result.ec == std::errc() && result.ptr == text.data() + text.size();
}

// Setting bit 0x20 folds the case of ASCII letters only. That is enough because the callers pass a
// word of plain letters as one side, and a letter then matches nothing but its own two cases.
bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return (x | 0x20) == (y | 0x20);
         });
}

}  // namespace

// Closes the file when writing is given up before Finish. The close status is dropped, since a
// destructor has no way to report it; Finish closes the file itself to learn of a failure and then
// clears the handle.
struct FitsWriter::File {
  fitsfile* handle = nullptr;
  ~File() {
    if (!handle) return;
    int status = 0;
    fits_close_file(handle, &status);
  }
};

// How one column's cells are parsed, with the buffer for one range of them. SizeTheRange sizes
// only the buffers that the column's kind uses. Numbers lie row after row: element k of slot r is
// at r * elements + k.
struct FitsWriter::Column {
  enum class Kind { kInteger, kFloat, kDouble, kLogical, kString } kind = Kind::kDouble;
  long elements = 1;  // numbers per cell (twice the count for complex numbers)
  long width = 0;     // a string's characters
  bool scaled = false;
  Decimal scale = Decimal::FromInteger(1);
  Decimal zero;
  // TNULL, low and high all concern the raw stored integer, not the scaled value that a cell
  // shows.
  std::optional<std::int64_t> null;
  std::int64_t low = 0;
  std::int64_t high = 0;
  std::vector<std::int64_t> integers;
  std::vector<double> doubles;
  std::vector<float> floats;
  std::vector<char> logicals;  // 1, 0, or 2 for null
  std::vector<std::string> strings;
  // Filled anew by each Flush, because assigning a string or resizing the vector can move its
  // characters.
  std::vector<char*> string_pointers;

  // A scaled floating column's stored value, in doubles: floating scaling is seldom used, and
  // no decimal text of the stored value is kept that could make it exact.
  double Unscaled(double x) const { return scaled ? (x - zero.ToDouble()) / scale.ToDouble() : x; }

  // One number of a cell into place `at` of the range's buffer; "" on success, else why not.
  std::string Element(std::string_view text, bool is_null, std::size_t at) {
    switch (kind) {
      case Kind::kDouble: {
        // The starting NaN is also what a null stores; it stays NaN through Unscaled.
        double x = std::numeric_limits<double>::quiet_NaN();
        if (!is_null && !ReadFloating(text, x)) return "is not a number";
        doubles[at] = Unscaled(x);
        return "";
      }
      case Kind::kFloat: {
        // Parsed straight to float32, since going through a double could round twice. Only a
        // scaled column takes the way through doubles.
        float x = std::numeric_limits<float>::quiet_NaN();
        if (!is_null && !ReadFloating(text, x)) return "is not a number";
        floats[at] = scaled ? static_cast<float>(Unscaled(x)) : x;
        return "";
      }
      case Kind::kInteger: {
        // TNULL is itself a raw value, so it is stored without being unscaled.
        if (is_null) {
          if (!this->null) return "is null, and the column has no TNULL";
          integers[at] = *this->null;
          return "";
        }
        const auto value = Decimal::Parse(Unsigned(text));
        if (!value) return "is not a number";
        // With a TZERO of 32768, the cell "40000" gives the offset 7232, which is the raw value
        // when TSCAL is 1.
        const Decimal offset = *value + zero.Negated();
        std::optional<std::int64_t> raw;
        if (scale.is_one()) {
          raw = offset.ToInteger();
        } else {
          // The nearest whole number to offset / scale, kept only if it gives the value back
          // exactly.
          const double quotient = std::nearbyint(offset.ToDouble() / scale.ToDouble());
          // With a TSCAL of 0.1 and no TZERO, "2.5" gives the candidate 25, and 25 × 0.1 is 2.5
          // again, so it is kept; "2.53" also gives 25 but does not come back, so it is refused.
          // The bound lies just under 2^63, beyond which the cast to int64 would be undefined; NaN
          // and infinity fail the comparison too.
          if (std::fabs(quotient) < 9.2e18) {
            const auto candidate = static_cast<std::int64_t>(quotient);
            if (Decimal::FromInteger(candidate) * scale + zero == *value) raw = candidate;
          }
        }
        if (!raw)
          return scaled ? "is not a value of the column's scaling" : "is not a whole number";
        if (*raw < low || *raw > high) return "is out of the column's range";
        integers[at] = *raw;
        return "";
      }
      // Cell deals with logicals and strings before it would call Element.
      default:
        return "";
    }
  }

  // Parses one cell into buffer slot `row`, which counts from the start of the range and not of
  // the table. Returns "" or the end of a sentence that WriteRow puts after the cell's text.
  // Blanks around numbers and logicals are dropped and an empty one is null, while a string keeps
  // its blanks.
  std::string Cell(const TableCell& cell, long row) {
    const std::string_view text =
        kind == Kind::kString ? std::string_view(cell.text) : Trimmed(cell.text);
    const bool is_null = cell.is_null || (kind != Kind::kString && text.empty());
    const auto r = static_cast<std::size_t>(row);
    if (kind == Kind::kString) {
      // This is the one problem a string cell can report, and WriteRow relies on that: it answers
      // any problem of a string column by widening it.
      if (static_cast<long>(text.size()) > width) {
        return "is longer than the column's " + std::to_string(width) + " characters";
      }
      strings[r].assign(is_null ? std::string_view() : text);
      return "";
    }
    if (kind == Kind::kLogical) {
      if (is_null) {
        // The 2 has to agree with the null mark that Flush hands to fits_write_colnull.
        logicals[r] = 2;
      } else if (EqualsIgnoringCase(text, "T") || EqualsIgnoringCase(text, "true")) {
        logicals[r] = 1;
      } else if (EqualsIgnoringCase(text, "F") || EqualsIgnoringCase(text, "false")) {
        logicals[r] = 0;
      } else {
        return "is not T or F";
      }
      return "";
    }
    const std::size_t first = r * static_cast<std::size_t>(elements);
    // A single number gets the whole trimmed text, so "1 2" is refused as not a number.
    if (elements == 1) return Element(text, is_null, first);
    // An array: its elements separated by blanks, a null cell all nulls.
    std::string_view rest = text;
    // For three elements, "1 2.5 nan" is cut into "1", "2.5" and "nan", with nothing left over.
    // The loop runs for a null cell as well, so that each of its elements is overwritten with a
    // null and keeps nothing of an earlier range.
    for (long k = 0; k < elements; ++k) {
      const auto start = rest.find_first_not_of(' ');
      rest = start == std::string_view::npos ? std::string_view() : rest.substr(start);
      const std::string_view element = rest.substr(0, rest.find(' '));
      rest.remove_prefix(element.size());
      if (!is_null && element.empty())
        return "has fewer than " + std::to_string(elements) + " elements";
      // Among texts separated by blanks a null element cannot be an empty text, so "nan" marks it.
      // In an integer array it becomes TNULL.
      const bool element_null = is_null || EqualsIgnoringCase(element, "nan");
      auto problem = Element(element, element_null, first + static_cast<std::size_t>(k));
      if (!problem.empty()) return problem;
    }
    if (!Trimmed(rest).empty()) return "has more than " + std::to_string(elements) + " elements";
    return "";
  }
};

std::string FitsColumnCountProblem(std::size_t count) {
  if (count <= kFitsMostColumns) return "";
  return "a FITS table holds at most " + std::to_string(kFitsMostColumns) +
         " columns, and this one would have " + std::to_string(count);
}

// shown_ is taken from path_ because `path` has already been moved from. This depends on the
// header declaring path_ before shown_, as members are initialised in that order.
FitsWriter::FitsWriter(std::string path, std::vector<FitsOutputColumn> columns,
                       std::string shown_name)
    : path_(std::move(path)),
      shown_(shown_name.empty() ? path_ : std::move(shown_name)),
      spec_(std::move(columns)) {}

FitsWriter::FitsWriter(int fd, std::vector<FitsOutputColumn> columns, std::string shown_name)
    : fd_(fd), shown_(std::move(shown_name)), spec_(std::move(columns)) {}

// Defined here, where File and Column are complete types, which destroying the members requires.
FitsWriter::~FitsWriter() = default;

// cfitsio's routines do nothing once status holds an error, so several calls can share one check
// after them. When Open fails later than the creation, the file stays open until the writer is
// destroyed.
bool FitsWriter::Open(std::string& error) {
  if (const std::string problem = FitsColumnCountProblem(spec_.size()); !problem.empty()) {
    error = "cannot write " + shown_ + ": " + problem;
    return false;
  }
  int status = 0;
  file_ = std::make_unique<File>();
  if (fd_ >= 0) {
    descriptor_ = std::make_unique<FitsDescriptorName>(fd_, FitsDescriptorName::Use::kCreate);
    fits_create_file(&file_->handle, descriptor_->name().c_str(), &status);
  } else {
    creation_ = std::make_unique<FitsCreation>(path_);
    // fits_create_diskfile takes the name literally, so brackets in a path are not read as
    // cfitsio's filename syntax.
    fits_create_diskfile(&file_->handle, creation_->native_path().c_str(), &status);
  }
  if (status != 0) {
    // Cleared so that File's destructor does not try to close a file that was never opened.
    file_->handle = nullptr;
    error = "cannot create " + shown_ + ": " + StatusText(status);
    return false;
  }
  // cfitsio wants arrays of char pointers. These vectors own the characters and must be complete
  // before the pointers are taken below, since a growing vector moves its strings.
  std::vector<std::string> given_names;
  for (const auto& c : spec_) given_names.push_back(c.column.name);
  std::vector<FitsColumnName> fits_names = FitsColumnNames(given_names);
  std::vector<std::string> fits_units;
  for (const auto& c : spec_) fits_units.push_back(FitsPrintable(c.column.unit));
  std::vector<char*> names, forms, units;
  for (std::size_t k = 0; k < spec_.size(); ++k) {
    names.push_back(fits_names[k].ttype.data());
    forms.push_back(spec_[k].column.datatype.data());
    units.push_back(fits_units[k].data());
  }
  fitsfile* file = file_->handle;
  // The table starts with 0 rows and grows as ranges are written. In a file still empty, cfitsio
  // first puts the primary array that an extension needs before it.
  fits_create_tbl(file, BINARY_TBL, 0, static_cast<int>(spec_.size()), names.data(), forms.data(),
                  units.data(), nullptr, &status);
  if (status != 0) {
    error = "cannot write the table's header in " + shown_ + ": " + StatusText(status) +
            " (a column's TFORM may be wrong)";
    return false;
  }
  columns_.resize(spec_.size());
  for (std::size_t k = 0; k < spec_.size(); ++k) {
    const int n = static_cast<int>(k + 1);
    const std::string index = std::to_string(n);
    const FitsOutputColumn& spec = spec_[k];
    Column& column = columns_[k];
    const std::string where = "column " + index + " (" + spec.column.name + ")";
    // The long-string call is used because a name or description may not fit on one 80-character
    // card.
    if (fits_names[k].changed) {
      fits_write_key_longstr(file, ("TCOMM" + index).c_str(), fits_names[k].escaped.c_str(),
                             "the column's whole name", &status);
    } else if (!spec.description.empty()) {
      fits_write_key_longstr(file, ("TCOMM" + index).c_str(),
                             FitsPrintable(spec.description).c_str(), nullptr, &status);
    }
    if (!spec.column.ucd.empty()) {
      fits_write_key_str(file, ("TUCD" + index).c_str(), FitsPrintable(spec.column.ucd).c_str(),
                         nullptr, &status);
    }
    const std::pair<const char*, const std::string*> keywords[] = {{"TSCAL", &spec.keywords.tscal},
                                                                   {"TZERO", &spec.keywords.tzero},
                                                                   {"TNULL", &spec.keywords.tnull}};
    for (const auto& [name, value] : keywords) {
      if (value->empty()) continue;
      // The card is put together by hand so that the value keeps its digits as given. A keyword
      // name fills 8 characters: "TSCAL12" gets one blank before "= ". With at most 999 columns
      // the longest is "TSCAL999", exactly 8, so resize never cuts a name.
      std::string card = name + index;
      card.resize(8, ' ');
      card += "= " + *value;
      fits_write_record(file, card.c_str(), &status);
    }
    int code = 0;
    long repeat = 0;
    long width = 0;
    fits_get_coltype(file, n, &code, &repeat, &width, &status);
    if (status != 0) {
      error = "cannot write the header of " + where + " in " + shown_ + ": " + StatusText(status);
      return false;
    }
    column.elements = repeat;
    switch (code) {
      case TBYTE:
        column.kind = Column::Kind::kInteger;
        column.low = 0;
        column.high = 255;
        break;
      case TSHORT:
        column.kind = Column::Kind::kInteger;
        column.low = INT16_MIN;
        column.high = INT16_MAX;
        break;
      // TLONG stands for a J column, which is 32 bits wide whatever the size of C's long.
      case TLONG:
        column.kind = Column::Kind::kInteger;
        column.low = INT32_MIN;
        column.high = INT32_MAX;
        break;
      case TLONGLONG:
        column.kind = Column::Kind::kInteger;
        column.low = INT64_MIN;
        column.high = INT64_MAX;
        break;
      case TFLOAT:
        column.kind = Column::Kind::kFloat;
        break;
      case TDOUBLE:
        column.kind = Column::Kind::kDouble;
        break;
      // A complex number is handled as two plain floats, so "3C" takes six texts per cell, and
      // Flush writes six TFLOAT values per row.
      case TCOMPLEX:
        column.kind = Column::Kind::kFloat;
        column.elements = 2 * repeat;
        break;
      case TDBLCOMPLEX:
        column.kind = Column::Kind::kDouble;
        column.elements = 2 * repeat;
        break;
      case TLOGICAL:
        column.kind = Column::Kind::kLogical;
        break;
      case TSTRING:
        column.kind = Column::Kind::kString;
        // For an A column the repeat count is the number of characters, not of elements: "12A" is
        // one text of width 12.
        column.width = repeat;
        column.elements = 1;
        break;
      default:
        error = where + " has the TFORM " + spec.column.datatype + ", which is not written";
        return false;
    }
    if (column.kind == Column::Kind::kLogical && repeat != 1) {
      error = where + " is an array of logicals, which is not written";
      return false;
    }
    const auto scale =
        spec.keywords.tscal.empty() ? Decimal::FromInteger(1) : Decimal::Parse(spec.keywords.tscal);
    const auto zero = spec.keywords.tzero.empty() ? Decimal() : Decimal::Parse(spec.keywords.tzero);
    // A TSCAL of 0 has to be refused here, because Element and Unscaled divide by it.
    if (!scale || !zero || scale->is_zero()) {
      error = where + " has a TSCAL or TZERO that is not a number, or a TSCAL of 0";
      return false;
    }
    column.scale = *scale;
    column.zero = *zero;
    column.scaled = !scale->is_one() || !zero->is_zero();
    if (!spec.keywords.tnull.empty()) {
      const auto null = Decimal::Parse(spec.keywords.tnull);
      if (null) column.null = null->ToInteger();
      if (!column.null) {
        error = where + " has a TNULL that is not a whole number: " + spec.keywords.tnull;
        return false;
      }
    }
  }
  // The keywords take effect; the values are written raw, their scaling done here.
  fits_set_hdustruc(file, &status);
  // This has to follow fits_set_hdustruc, which loads TSCAL and TZERO from the header into
  // cfitsio's memory. Left in force, they would be applied a second time to values that Element
  // has already turned into raw ones. The header's keywords stay as they are.
  for (std::size_t k = 0; k < spec_.size(); ++k) {
    fits_set_tscale(file, static_cast<int>(k + 1), 1.0, 0.0, &status);
  }
  if (status != 0) {
    error = "cannot write the table's header in " + shown_ + ": " + StatusText(status);
    return false;
  }
  return SizeTheRange(error);
}

// As many rows as cfitsio's buffers hold: a range written column after column then goes to the
// file once, not once for each column.
bool FitsWriter::SizeTheRange(std::string& error) {
  int status = 0;
  fits_get_rowsize(file_->handle, &range_, &status);
  if (status != 0) {
    error = "cannot write the table's header in " + shown_ + ": " + StatusText(status);
    return false;
  }
  // At least one row, so that WriteRow has a slot to fill and the loop in PadWithBlanks moves on;
  // at most kMaxRowsPerRange, which bounds the memory.
  range_ = std::clamp(range_, 1L, kMaxRowsPerRange);
  // Both callers arrive with no rows buffered, Open because none were taken yet and Widen because
  // it flushes first. So shrinking a buffer here loses nothing.
  for (Column& column : columns_) {
    const auto cells = static_cast<std::size_t>(range_);
    const auto numbers = cells * static_cast<std::size_t>(column.elements);
    switch (column.kind) {
      case Column::Kind::kInteger:
        column.integers.resize(numbers);
        break;
      case Column::Kind::kFloat:
        column.floats.resize(numbers);
        break;
      case Column::Kind::kDouble:
        column.doubles.resize(numbers);
        break;
      case Column::Kind::kLogical:
        column.logicals.resize(cells);
        break;
      case Column::Kind::kString:
        column.strings.resize(cells);
        column.string_pointers.resize(cells);
        break;
    }
  }
  return true;
}

// The row is counted only after every cell has been stored. A row that fails midway leaves both
// counters alone, and its half-filled slot is never written.
bool FitsWriter::WriteRow(const std::vector<TableCell>& cells, std::string& error) {
  if (cells.size() != columns_.size()) {
    error = "row " + std::to_string(rows_ + 1) + " has " + std::to_string(cells.size()) +
            " cells for " + std::to_string(columns_.size()) + " columns";
    return false;
  }
  for (std::size_t k = 0; k < columns_.size(); ++k) {
    const std::string problem = columns_[k].Cell(cells[k], buffered_);
    if (!problem.empty() && columns_[k].kind == Column::Kind::kString) {
      // A text longer than its column widens the column, and the row is stored again.
      if (!Widen(k, cells[k].text.size(), error)) return false;
      // The unsigned k wraps round, and the loop's ++k brings it to 0. The whole row has to be
      // stored again because Widen flushed: a row begun in slot 5 now belongs in slot 0. This
      // ends, since the widened column holds the text that caused it.
      k = static_cast<std::size_t>(-1);
      continue;
    }
    if (!problem.empty()) {
      error = "row " + std::to_string(rows_ + 1) + ", column " + spec_[k].column.name + " (" +
              spec_[k].column.datatype + "): \"" + cells[k].text + "\" " + problem;
      return false;
    }
  }
  // Both counters go up before Flush, which works out the range's first row from them.
  ++buffered_;
  ++rows_;
  return buffered_ < range_ || Flush(error);
}

bool FitsWriter::Flush(std::string& error) {
  if (buffered_ == 0) return true;
  int status = 0;
  fitsfile* file = file_->handle;
  // With 250 rows taken and 50 of them buffered, the range starts at row 201.
  const LONGLONG first = rows_ - buffered_ + 1;
  for (std::size_t k = 0; k < columns_.size() && status == 0; ++k) {
    Column& column = columns_[k];
    const int n = static_cast<int>(k + 1);
    // cfitsio carries on from one row into the next as it counts elements, so one call starting at
    // element 1 fills the column for the whole range.
    const LONGLONG numbers = static_cast<LONGLONG>(buffered_) * column.elements;
    switch (column.kind) {
      case Column::Kind::kInteger:
        fits_write_col(file, TLONGLONG, n, first, 1, numbers, column.integers.data(), &status);
        break;
      case Column::Kind::kFloat:
        fits_write_col(file, TFLOAT, n, first, 1, numbers, column.floats.data(), &status);
        break;
      case Column::Kind::kDouble:
        fits_write_col(file, TDOUBLE, n, first, 1, numbers, column.doubles.data(), &status);
        break;
      case Column::Kind::kLogical: {
        // Values equal to this mark are stored as the null byte, the others as T or F.
        char null = 2;
        fits_write_colnull(file, TLOGICAL, n, first, 1, buffered_, column.logicals.data(), &null,
                           &status);
        break;
      }
      case Column::Kind::kString:
        for (long r = 0; r < buffered_; ++r) {
          column.string_pointers[static_cast<std::size_t>(r)] =
              column.strings[static_cast<std::size_t>(r)].data();
        }
        fits_write_col(file, TSTRING, n, first, 1, buffered_, column.string_pointers.data(),
                       &status);
        break;
    }
  }
  // Cleared after a failure as well, so the same rows are not written a second time, though rows_
  // still counts them.
  buffered_ = 0;
  if (status != 0) {
    error = "cannot write rows " + std::to_string(first) + " to " + std::to_string(rows_) + " of " +
            shown_ + ": " + StatusText(status);
    return false;
  }
  return true;
}

// The buffered rows go out first, because the range may get smaller for the wider rows. The row
// that WriteRow is storing is not counted yet, so it stays out of this flush.
bool FitsWriter::Widen(std::size_t k, std::size_t length, std::string& error) {
  if (!Flush(error)) return false;
  Column& column = columns_[k];
  // From a width of 12, a text of 13 characters gives 16 (12 + 3 + 1), and one of 40 gives 40.
  const long width = std::max(static_cast<long>(length), column.width + column.width / 4 + 1);
  int status = 0;
  fits_modify_vector_len(file_->handle, static_cast<int>(k + 1), width, &status);
  if (status != 0) {
    error = "cannot widen the column " + spec_[k].column.name + " of " + shown_ + " to " +
            std::to_string(width) + " characters: " + StatusText(status);
    return false;
  }
  // Set before the calls below: PadWithBlanks sizes its buffers by it, and Cell compares with it
  // when the row is stored again. SizeTheRange has to come before PadWithBlanks, which steps
  // through the table by the new range_.
  column.width = width;
  spec_[k].column.datatype = std::to_string(width) + "A";
  // Wider rows: fewer of them fill cfitsio's buffers.
  return SizeTheRange(error) && PadWithBlanks(k, error);
}

// cfitsio fills the bytes it adds to a widened column with zeros, after the blanks of the
// narrower column: "ab   \0\0\0", which a reader that stops at the zero takes for "ab   ". Each
// text written before is written again, padded with blanks alone as every text is.
bool FitsWriter::PadWithBlanks(std::size_t k, std::string& error) {
  const int n = static_cast<int>(k + 1);
  const auto width = static_cast<std::size_t>(columns_[k].width);
  // One block holds a whole range of texts, each with a byte more than the width for the closing
  // zero that cfitsio writes. At width 16, text r starts at byte 17 × r.
  std::vector<char> texts(static_cast<std::size_t>(range_) * (width + 1));
  std::vector<char*> pointers(static_cast<std::size_t>(range_));
  for (std::size_t r = 0; r < pointers.size(); ++r) pointers[r] = texts.data() + r * (width + 1);
  char empty[] = "";
  int status = 0;
  // With 250 rows and a range of 100, this covers rows 1 to 100, 101 to 200 and 201 to 250. All
  // rows_ rows are in the file by now, as Widen has flushed; with none written yet the loop does
  // not run.
  for (long first = 1; first <= rows_ && status == 0; first += range_) {
    const long count = std::min(range_, rows_ - first + 1);
    int any_null = 0;
    fits_read_col(file_->handle, TSTRING, n, first, 1, count, empty, pointers.data(), &any_null,
                  &status);
    fits_write_col(file_->handle, TSTRING, n, first, 1, count, pointers.data(), &status);
  }
  if (status != 0) {
    error = "cannot widen the column " + spec_[k].column.name + " of " + shown_ + ": " +
            StatusText(status);
    return false;
  }
  return true;
}

// The steps depend on their order: the buffered rows need the open file, and the new file gets its
// final name only once it is closed.
bool FitsWriter::Finish(std::string& error) {
  if (!Flush(error)) return false;
  int status = 0;
  fits_close_file(file_->handle, &status);
  // Cleared before the status is looked at, so that File's destructor does not close the file
  // again even when this close failed.
  file_->handle = nullptr;
  if (status != 0) {
    error = "cannot finish " + shown_ + ": " + StatusText(status);
    return false;
  }
  // Only a file created by path has a creation_ to complete; one written through the caller's
  // descriptor is done here.
  return !creation_ || creation_->Finish(error);
}

}  // namespace rimag::cli
