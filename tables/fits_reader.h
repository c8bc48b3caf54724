// Reads a table of a FITS file, binary or ASCII, row range by row range, and hands it on as text
// cells (table_source.h).
//
// The table is the first table extension of either kind, or the one given by its number as
// astropy and cfitsio's "file.fits[N]" count them (the primary array is 0, the first extension
// 1); never another table than that one.
// Each column's TableColumn carries TTYPEn, TUNITn, TUCDn and TFORMn as given ("1E", "1J",
// "12A"); FitsColumnInfo (column_info()) adds the scaling keywords and says which columns hold
// no scalar number.
//
// Cells:
// - integers (B, I, J, K) are read raw and scaled here, raw × TSCALn + TZEROn worked out exactly
//   in decimal (cfitsio's own scaling rounds through a double); a raw value equal to TNULLn is
//   null;
// - E and D are read with no null value (cfitsio, given one, turns -0.0 into +0.0): -0.0 stays
//   "-0", NaN is null, and E is written as its shortest float32 text ("9.1", not 9.100000381...);
// - L is "T" or "F", null where the byte is 0;
// - A is the text, trailing blanks dropped (FITS pads with them); one string a row may hold a
//   number, read by the caller as a CSV cell is;
// - a fixed array or complex number (an element count above 1 in TFORM, C, M) is its elements'
//   texts separated by single blanks, complex numbers as real and imaginary parts;
// - bit fields (X) and variable-length arrays (P, Q) are null in every row.
// An ASCII table's cells are the texts of its fields (TBCOLn, TFORMn's width), one that is
// TNULLn's text null: A as above; the numbers of Iw, Fw.d, Ew.d and Dw.d as their own text
// without blanks, so that the file's digits are the digits used, as in CSV: a blank one is
// null, FORTRAN's exponent D becomes E ("1.5D2" is "1.5E2"), a field without a full stop takes
// the implied one of d (F5.2 "  146" is "1.46"), TSCALn and TZEROn apply exactly.
// FitsColumnInfo::not_a_number names the columns whose cells are not one number each, for a
// caller that must refuse such a column as a magnitude.
//
// Memory: the rows of one range (cfitsio's fits_get_rowsize, at most kMaxRowsPerRange) as
// binary and as one row of text; about 12 MiB in all for a million rows of five columns.
//
// A truncated file is a fault at the first row that it does not hold whole, every row before
// it handed on. The rows are counted from the file's size: cfitsio reads whole 2880-byte
// blocks, and in a last, partial block it either fails (those rows are then read here from the
// file's bytes) or reads zeros for the missing bytes without a word (which would be rows of
// magnitude 0).
//
// Before cfitsio sees a header, the headers on the way to the table are checked
// (fits_header_check.h); each failed check is a fault at 0.
//
// Paths: the file is opened here by its name as given (UTF-8; on Windows through the wide-
// character call) and cfitsio reads it through that descriptor (fits_descriptor_driver.h), so
// no name is taken for cfitsio's filename syntax: "~/x", " x", "-", "x[1]", "mem://x" are
// files of those names. A caller may also hand over a descriptor it holds, with the name that
// messages give (the spool of a gzip or standard-input table: "standard input").
// A gzip-compressed file (.fits.gz) is a fault saying so: cfitsio's fits_open_file would inflate
// it whole into memory (measured: a 28 MB table, 12 MB gzipped, read in 37 MiB against 10 MiB
// uncompressed), so a caller inflates gzip into a temporary file and reads that. Standard
// input is likewise copied to a temporary file by the caller: cfitsio's "-" also reads it
// whole into memory.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "tables/fits_column_info.h"
#include "tables/table_source.h"

namespace rimag::cli {

// The widest row read, in bytes: a wider table is a fault before its first row.
inline constexpr long kMaxFitsRowBytes = 1L << 24;
// Where rows are handed on as ranges (TableHandlers::on_row_range), the values each range holds:
// a range is at least one row, and a run on several threads keeps a few ranges per thread.
inline constexpr long kFitsBytesPerRowRange = 32L << 10;

struct FitsReadOptions {
  int hdu = -1;  // the extension's number (0 is the primary array); -1 for the first table
};

class FitsReader {
 public:
  // The file at `path`, opened when read.
  FitsReader(std::string path, FitsReadOptions options);
  // The file open at `fd`, which stays open; `name` names it in messages.
  FitsReader(int fd, std::string name, FitsReadOptions options);
  ~FitsReader();
  FitsReader(const FitsReader&) = delete;
  FitsReader& operator=(const FitsReader&) = delete;

  // Reads the whole table into the handlers: on_header, then on_row for each row, or on_fault
  // (position 0 for a fault before the first row: no file, no such extension, no table).
  // Returns true when the table was read to its end without a fault.
  [[nodiscard]] bool Read(const TableHandlers& handlers);

  // The columns' keywords, in the order of the header's columns; filled before on_header.
  const std::vector<FitsColumnInfo>& column_info() const { return info_; }
  // The extension read (the primary array being 0) and whether it is an ASCII table; known
  // before on_header.
  int extension() const { return extension_; }
  bool ascii_table() const { return ascii_table_; }

 private:
  std::string path_;  // the file's name, in messages
  int fd_ = -1;       // the caller's descriptor, or -1 to open path_
  FitsReadOptions options_;
  std::vector<FitsColumnInfo> info_;
  int extension_ = 0;
  bool ascii_table_ = false;
};

}  // namespace rimag::cli
