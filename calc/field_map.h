// Which of the 25 fields holds which quantity: the window's two star columns and its combined
// column. Every other list of fields (the passes, the descriptions, the initial texts, the
// command line's options and tables, the catalogue's columns) is written from these.
#pragma once

#include <array>
#include <string_view>

namespace rimag {

// The field numbers of one star, so that one star pass serves both stars.
struct StarColumn {
  int v;
  int b;
  int b_minus_v;
  int r;
  int i;
  int ic236;  // Ic = B - 2.36 (B-V)
  int ic_vi;  // Ic from B-V = V-Ic
  int rc;
  int u;
};

// The field numbers of the combined magnitudes of the two stars.
struct CombinedColumn {
  int v;
  int b;
  int r;
  int i;
  int ic_vi;
  int rc;
  int u;
};

inline constexpr StarColumn kStar1{1, 2, 3, 4, 5, 15, 17, 20, 23};
inline constexpr StarColumn kStar2{6, 7, 8, 9, 10, 16, 18, 21, 24};
inline constexpr CombinedColumn kCombined{11, 12, 13, 14, 19, 22, 25};

// No field: the place of a column that has no box in a row of the window, or the field of a
// failure that names none.
inline constexpr int kNoField = 0;

inline constexpr std::array<std::string_view, 3> kColumnNames{"Star 1", "Star 2", "合成等級"};

// One row of the window: what it holds and its field in each column (star 1, star 2,
// combined).
struct FieldRow {
  std::string_view quantity;
  std::array<int, 3> fields;
};

// The window's rows from top to bottom.
inline constexpr std::array<FieldRow, 9> kFieldRows{{
    {"V", {kStar1.v, kStar2.v, kCombined.v}},
    {"B", {kStar1.b, kStar2.b, kCombined.b}},
    {"B-V", {kStar1.b_minus_v, kStar2.b_minus_v, kNoField}},
    {"R", {kStar1.r, kStar2.r, kCombined.r}},
    {"I", {kStar1.i, kStar2.i, kCombined.i}},
    {"Rc", {kStar1.rc, kStar2.rc, kCombined.rc}},
    {"Ic (B-V=V-Ic)", {kStar1.ic_vi, kStar2.ic_vi, kCombined.ic_vi}},
    {"U", {kStar1.u, kStar2.u, kCombined.u}},
    {"Ic (2.36)", {kStar1.ic236, kStar2.ic236, kNoField}},
}};

// A combined magnitude and the two star fields it is computed from.
struct CombinedRow {
  int star1;
  int star2;
  int combined;
};

// In the order the calculation fills them; the Ic (B-V=V-Ic) row comes before the Rc row,
// which stands above it on the window.
inline constexpr std::array<CombinedRow, 7> kCombinedRows{{
    {kStar1.v, kStar2.v, kCombined.v},
    {kStar1.b, kStar2.b, kCombined.b},
    {kStar1.r, kStar2.r, kCombined.r},
    {kStar1.i, kStar2.i, kCombined.i},
    {kStar1.ic_vi, kStar2.ic_vi, kCombined.ic_vi},
    {kStar1.rc, kStar2.rc, kCombined.rc},
    {kStar1.u, kStar2.u, kCombined.u},
}};

}  // namespace rimag
