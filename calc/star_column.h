// The field numbers of one star, so that one star pass serves both stars.
#pragma once

namespace rimag {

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

inline constexpr StarColumn kStar1Column{1, 2, 3, 4, 5, 15, 17, 20, 23};
inline constexpr StarColumn kStar2Column{6, 7, 8, 9, 10, 16, 18, 21, 24};

}  // namespace rimag
