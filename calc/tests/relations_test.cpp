#include "calc/relations.h"

#include <gtest/gtest.h>

#include "exact_double.h"

namespace rimag {
namespace {

using test_support::SameDouble;

struct RelationCase {
  const char* name;
  double (*relation)(double, double);
  double first;
  double second;
  double expected;
};

// Values are the doubles the relations give; a different grouping or a fused multiply-add
// changes the last digit of several of them.
const RelationCase kRelationCases[] = {
    // V = 10.5, B missing, B-V = 0.3
    {"R", RMagnitude, 10.5, 0.3, 10.3076},
    {"I", IMagnitude, 10.5, 0.3, 10.15164},
    {"B", BFromColour, 10.5, 0.3, 10.8},
    {"Ic236", Ic236Magnitude, 10.8, 0.3, 10.092},
    {"IcVI", IcVIMagnitude, 10.5, 10.8, 10.2},
    {"Rc", RcMagnitude, 10.5, 0.3, 10.35},
    {"U", UMagnitude, 10.8, 0.3, 10.862},
    // V = 10.5, B = 10.8 given
    {"B-V", ColourFromB, 10.5, 10.8, 0.3000000000000007},
    {"R", RMagnitude, 10.5, 0.3000000000000007, 10.307599999999999},
    {"I", IMagnitude, 10.5, 0.3000000000000007, 10.151639999999999},
    {"Ic236", Ic236Magnitude, 10.8, 0.3000000000000007, 10.091999999999999},
    {"Rc", RcMagnitude, 10.5, 0.3000000000000007, 10.35},
    {"U", UMagnitude, 10.8, 0.3000000000000007, 10.862},
    // V = 0, B missing, B-V = 0
    {"R", RMagnitude, 0, 0, -0.04},
    {"I", IMagnitude, 0, 0, -0.051},
    {"B", BFromColour, 0, 0, 0},
    {"Ic236", Ic236Magnitude, 0, 0, 0},
    {"IcVI", IcVIMagnitude, 0, 0, 0},
    {"Rc", RcMagnitude, 0, 0, 0},
    {"U", UMagnitude, 0, 0, 0.08},
    // V = 12, B = 11.8: the lower U piece
    {"B-V", ColourFromB, 12, 11.8, -0.1999999999999993},
    {"U", UMagnitude, 11.8, -0.1999999999999993, 10.880000000000004},
    // V = 9, B = 10: the upper U piece
    {"B-V", ColourFromB, 9, 10, 1},
    {"U", UMagnitude, 10, 1, 10.81},
    {"Ic236", Ic236Magnitude, 10, 1, 7.640000000000001},
    {"IcVI", IcVIMagnitude, 9, 10, 8},
    // V = 8, B missing, B-V = 0.6: the middle piece includes 0.6
    {"U", UMagnitude, 8.6, 0.6, 8.644},
    {"B-V", ColourFromB, 8, 8.6, 0.5999999999999996},
    {"B-V", ColourFromB, 8, 8.7, 0.6999999999999993},
    // R grouped as V - ((0.508 (B-V)) + 0.04), not as two subtractions (9.595040000000001)
    {"R", RMagnitude, 9.95, 0.62, 9.59504},
};

TEST(Relations, GiveTheDoublesOfTheirGrouping) {
  for (const RelationCase& c : kRelationCases) {
    EXPECT_TRUE(SameDouble(c.relation(c.first, c.second), c.expected))
        << c.name << "(" << test_support::Digits(c.first) << ", " << test_support::Digits(c.second)
        << ")";
  }
}

TEST(Relations, UMinusBTakesOnePieceBySign) {
  const struct {
    double b_minus_v;
    double expected;
  } cases[] = {
      {0.3, 0.062},
      {0, 0.08},
      {-0.0, 0.08},  // negative zero is not below 0
      {0.6, 0.044000000000000004},
      {0.5999999999999996, 0.044000000000000025},
      {0.6999999999999993, 0.20999999999999863},
      {1, 0.81},
      {-0.1999999999999993, -0.9199999999999963},
      {0.61, 0.030000000000000027},
      {-0.01, 0.06799999999999999},
      {-0.3, -1.44},
  };
  for (const auto& c : cases) {
    EXPECT_TRUE(SameDouble(UMinusB(c.b_minus_v), c.expected))
        << "B-V " << test_support::Digits(c.b_minus_v);
  }
}

}  // namespace
}  // namespace rimag
