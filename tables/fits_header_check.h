// The headers of a FITS file checked before cfitsio parses them. cfitsio trusts a header's
// bytes: fuzzing found headers that made it write past a buffer (an unquoted column name of
// 70 characters copied into its 70-byte name), work with a column count it never read (a table
// without PCOUNT: calloc asked for petabytes) or ask for absurd amounts of memory (size
// keywords out of range).
//
// Each header that cfitsio will parse on the way to the table (each one up to the table asked
// for, or up to the first table, binary or ASCII) must have
// - only printable ASCII and an END within kMaxFitsHeaderBlocks blocks;
// - BITPIX, NAXIS, NAXISn, PCOUNT, GCOUNT, TFIELDS and THEAP whole numbers, within the FITS
//   standard's bounds, and a table's PCOUNT, GCOUNT and TFIELDS present;
// - XTENSION, EXTNAME, TTYPEn, TFORMn, TUNITn, TDISPn, TDIMn (and an ASCII table's TNULLn)
//   quoted FITS strings, closed, short enough for the buffer cfitsio copies them into.
#pragma once

#include <string>

namespace rimag::cli {

// The headers of at most this many 2880-byte blocks are read.
inline constexpr long long kMaxFitsHeaderBlocks = 1000;

// The fault of the headers of the file open at `fd`, named `name` in the message, on the way
// to extension `hdu` (-1: the first table, binary or ASCII); "" when they are sound or the file
// ends before the table (cfitsio then says so).
std::string CheckFitsHeaders(int fd, const std::string& name, int hdu);

}  // namespace rimag::cli
