// The names a FITS header can give a table's columns. A TTYPEn value holds printable ASCII
// only, at most 68 characters (a quote counting twice), and its trailing blanks do not count;
// astropy cannot open a table whose names are not distinct. A column name that FITS holds as
// it is keeps it. Any other name is written in printable ASCII:
// - a backslash as \\, a control character (U+0000 to U+001F, U+007F) or a byte that is not
//   UTF-8 as \xHH, a character beyond ASCII as \uXXXX (\UXXXXXXXX beyond U+FFFF), trailing
//   blanks as \x20; each name so written tells its own bytes back;
// - cut, at a whole character, to fit 68 characters with "~N", the smallest N from 1 that makes
//   it distinct, when it is too long or the same as another column's name.
// A name that is not kept as it is also goes whole, in the same escapes, into TCOMMn (in
// CONTINUE cards when it is long). Units and UCDs beyond printable ASCII are written in the
// same escapes (cfitsio would turn each such byte into a blank: "µmag" into "  mag").
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace rimag::cli {

// The longest TTYPEn value: an 80-character card less "TTYPEn  = " and the two quotes.
inline constexpr std::size_t kFitsLongestName = 68;

struct FitsColumnName {
  std::string ttype;     // distinct from every other column's, and fits one card
  std::string escaped;   // the whole name in escapes, for TCOMMn
  bool changed = false;  // ttype is not the name as given: TCOMMn is written
};

// The FITS names of the columns `names`, in their order.
std::vector<FitsColumnName> FitsColumnNames(const std::vector<std::string>& names);

// `text` (a unit, a UCD) as it is when it is printable ASCII without trailing blanks, else in
// the escapes above.
std::string FitsPrintable(const std::string& text);

}  // namespace rimag::cli
