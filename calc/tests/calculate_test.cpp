/*
 * Drives the calculation through field stores and checks the texts it leaves behind. Texts 1 to 3
 * are star 1's inputs and 6 to 8 star 2's; a pass per star writes that star's results, and a
 * combined column then reads both stars' texts back and writes 11 to 14, 19, 22 and 25. Small
 * store classes wrap MemoryFieldStore to log accesses, shorten texts or hide everything but the
 * text, so that the order and the road of each access show in the outcome. The last test plays two
 * stores against each other on random inputs. Expected texts are compared exactly, so a change in
 * the order of floating-point steps can break them.
 */
#include "calc/calculate.h"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cstdint>
#include <cstdio>
#include <iterator>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "calc/field_store.h"
#include "calc/number_text.h"
#include "calc/run_time_failure.h"

namespace rimag {
namespace {

using Texts = std::map<int, std::string>;

// All 25 texts of a store.
std::array<std::string, kFieldCount> Snapshot(const FieldStore& store) {
  std::array<std::string, kFieldCount> texts;
  // Fields count from 1 and the array from 0, so Text25 lands in texts[24]; the comparisons below
  // rely on the same shift.
  for (int field = 1; field <= kFieldCount; ++field) texts[field - 1] = store.GetText(field);
  return texts;
}

void ExpectFields(const FieldStore& store, const std::array<std::string, kFieldCount>& expected) {
  for (int field = 1; field <= kFieldCount; ++field) {
    // EXPECT rather than ASSERT, so one run lists every field that differs.
    EXPECT_EQ(store.GetText(field), expected[field - 1]) << "Text" << field;
  }
}

// Records every access, "G3" for a read of Text3 and "S4" for a write of Text4.
class RecordingStore final : public FieldStore {
 public:
  std::string GetText(int field) const override {
    // The log is mutable because GetText is const in the interface, yet a read has to leave its
    // trace too.
    log.push_back("G" + std::to_string(field));
    return fields.GetText(field);
  }
  void SetText(int field, std::string_view text) override {
    log.push_back("S" + std::to_string(field));
    fields.SetText(field, text);
  }
  // Public so that a test can preset inputs here without the presets entering the log.
  MemoryFieldStore fields;
  mutable std::vector<std::string> log;
};

// Cuts at single spaces: a trailing space adds no entry, but two spaces in a row would add an
// empty one. For the last part, end is npos and substr clamps the length to what is left.
std::vector<std::string> Split(const std::string& accesses) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (start < accesses.size()) {
    const std::size_t end = accesses.find(' ', start);
    parts.push_back(accesses.substr(start, end - start));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return parts;
}

TEST(Calculate, InitialTextsGiveTheResultsOfAZeroStar) {
  MemoryFieldStore store;
  Calculate(store);
  // Two equal magnitudes combine to about 0.753 less than either, which explains the combined
  // fields: 0 gives -0.753, R of -0.04 gives -0.793, and 0.08 in fields 23 and 24 gives -0.673 in
  // 25.
  ExpectFields(store,
               {"0",      "0",      "0",      "-0.04",  "-0.051", "0",    "0",     "0", "-0.04",
                "-0.051", "-0.753", "-0.753", "-0.793", "-0.804", "0",    "0",     "0", "0",
                "-0.753", "0",      "0",      "-0.753", "0.08",   "0.08", "-0.673"});
}

TEST(Calculate, CompletesAMissingBAndWritesEveryStarResult) {
  MemoryFieldStore store;
  store.SetText(1, "10.5");
  store.SetText(3, "0.3");
  Calculate(store);
  // B is completed as V + (B-V) = 10.5 + 0.3 = 10.8, and field 15 follows from it: 10.8 - 2.36 *
  // 0.3 = 10.092.
  const Texts star1 = {{1, "10.5"},    {2, "10.8"},  {3, "0.3"},    {4, "10.3076"}, {5, "10.15164"},
                       {15, "10.092"}, {17, "10.2"}, {20, "10.35"}, {23, "10.862"}};
  for (const auto& [field, text] : star1) EXPECT_EQ(store.GetText(field), text) << field;
}

TEST(Calculate, SecondClickFindsBGivenAndRecomputesBMinusV) {
  MemoryFieldStore store;
  store.SetText(1, "10.5");
  store.SetText(3, "0.3");
  Calculate(store);
  store.SetText(3, "0.9");  // a new B-V is overwritten while B is given
  Calculate(store);
  // The first Calculate left "10.8" in field 2, so B now counts as given and B-V becomes 10.8 -
  // 10.5, which in doubles is 0.3000000000000007. That tiny excess carries into fields 4, 5 and
  // 15, while 17, 20 and 23 round to the same texts as before.
  const Texts star1 = {{2, "10.8"},
                       {3, "0.3000000000000007"},
                       {4, "10.307599999999999"},
                       {5, "10.151639999999999"},
                       {15, "10.091999999999999"},
                       {17, "10.2"},
                       {20, "10.35"},
                       {23, "10.862"}};
  for (const auto& [field, text] : star1) EXPECT_EQ(store.GetText(field), text) << field;

  // From here on V and B no longer change, so B-V and all that follows from it come out the same.
  const auto after_second = Snapshot(store);
  Calculate(store);  // unchanged fields with B given give the same texts again
  ExpectFields(store, after_second);
}

TEST(Calculate, BGivenWinsOverBMinusVAndBReadAsZeroIsMissing) {
  const struct {
    const char* b;
    const char* b_minus_v;
    const char* b_after;
    const char* b_minus_v_after;
  } cases[] = {
      {"9", "0.5", "9", "1"},  // B given: B-V is overwritten with B - V
      {"0", "0.5", "8.5", "0.5"},    {"", "0.5", "8.5", "0.5"},    {"-0", "0.5", "8.5", "0.5"},
      {" ０ ", "0.5", "8.5", "0.5"}, {"0e7", "0.5", "8.5", "0.5"},
  };
  for (const auto& c : cases) {
    MemoryFieldStore store;
    // Star 2's fields are used here. With V = 8, a given B of 9 turns B-V into 9 - 8 = 1; a B that
    // reads as zero is replaced by 8 + 0.5 = 8.5 and B-V stays as typed.
    store.SetText(6, "8");
    store.SetText(7, c.b);
    store.SetText(8, c.b_minus_v);
    Calculate(store);
    EXPECT_EQ(store.GetText(7), c.b_after) << "B \"" << c.b << '"';
    EXPECT_EQ(store.GetText(8), c.b_minus_v_after) << "B \"" << c.b << '"';
  }
}

TEST(Calculate, AccessesTheFieldsInTheirFixedOrder) {
  // Each combined row reads star 1, reads star 2 and writes before the next row starts, so a
  // failing row leaves the earlier rows written. Fields 15 and 16 have no combined row.
  const std::string combined =
      "G1 G6 S11 G2 G7 S12 G4 G9 S13 G5 G10 S14 G17 G18 S19 G20 G21 S22 G23 G24 S25";
  {
    RecordingStore store;  // both B missing
    Calculate(store);
    // A completed B is written only after fields 4 and 5. With B given, the write of B-V comes
    // before them instead, and B itself is not written.
    EXPECT_EQ(store.log, Split("G1 G2 G3 S4 S5 S2 S15 S17 S20 S23 "
                               "G6 G7 G8 S9 S10 S7 S16 S18 S21 S24 " +
                               combined));
  }
  {
    RecordingStore store;  // both B given
    store.fields.SetText(2, "10.8");
    store.fields.SetText(7, "9.1");
    Calculate(store);
    EXPECT_EQ(store.log, Split("G1 G2 G3 S3 S4 S5 S15 S17 S20 S23 "
                               "G6 G7 G8 S8 S9 S10 S16 S18 S21 S24 " +
                               combined));
  }
}

// A store whose boxes keep only the first five characters of what is written, like a narrow
// display: the combined column must combine what the boxes show.
class NarrowStore final : public FieldStore {
 public:
  std::string GetText(int field) const override { return fields.GetText(field); }
  void SetText(int field, std::string_view text) override {
    // The cut applies to inputs as well, so the test's inputs must fit in five characters, as
    // "10.5" and "0.3" do.
    fields.SetText(field, text.substr(0, 5));
  }
  MemoryFieldStore fields;
};

TEST(Calculate, CombinedColumnReadsTheTextsWrittenNotTheDoubles) {
  NarrowStore narrow;
  MemoryFieldStore full;
  // The casts give both pointers one type, which the braced list needs to be deduced.
  for (FieldStore* store : {static_cast<FieldStore*>(&narrow), static_cast<FieldStore*>(&full)}) {
    store->SetText(1, "10.5");
    store->SetText(3, "0.3");
    store->SetText(6, "10.5");
    store->SetText(8, "0.3");
    Calculate(*store);
  }
  // R of each star is 10.3076; the narrow boxes show "10.30", and 10.30 with 10.30 gives 9.547.
  EXPECT_EQ(narrow.GetText(4), "10.30");
  // 10.30 - 0.7526 = 9.5474 rounds to 9.547, which the five-character cut leaves whole; the full
  // store gets 10.3076 - 0.7526 = 9.5550. Inputs chosen anew must keep such a gap in the third
  // decimal, or the test no longer tells texts from doubles.
  EXPECT_EQ(narrow.GetText(13), "9.547");
  EXPECT_EQ(full.GetText(13), "9.555");
}

TEST(Calculate, EditsInResultFieldsAreReplacedBeforeTheCombinedColumnReadsThem) {
  MemoryFieldStore edited;
  MemoryFieldStore clean;
  for (MemoryFieldStore* store : {&edited, &clean}) {
    store->SetText(1, "10");
    store->SetText(6, "10");
  }
  // Only result fields that the combined column reads. Fields 2 and 7 are left out because 99
  // there would count as a given B and change the results.
  for (const int result_field : {4, 5, 9, 10, 17, 18, 20, 21, 23, 24}) {
    edited.SetText(result_field, "99");
  }
  Calculate(edited);
  Calculate(clean);
  ExpectFields(edited, Snapshot(clean));
  EXPECT_EQ(edited.GetText(11), "9.247");
}

TEST(Calculate, StarTwoLeftEmptyStillFeedsTheCombinedColumn) {
  MemoryFieldStore store;
  store.SetText(1, "5");
  store.SetText(6, "");
  store.SetText(7, "");
  store.SetText(8, "");
  Calculate(store);
  EXPECT_EQ(store.GetText(9), "-0.04");
  EXPECT_EQ(store.GetText(13), "-0.051");  // 4.96 with -0.04
  // The fainter star adds a hundredth of the light: -2.5 * log10(1 + 0.01) = -0.0108, rounded to
  // -0.011.
  EXPECT_EQ(store.GetText(11), "-0.011");  // 5 with 0
  EXPECT_EQ(store.GetText(12), "-0.011");  // star 1 B completed as 5, star 2's as 0
}

struct FailureCase {
  const char* name;
  Texts inputs;
  FailureKind kind;
  // For an input that cannot be read, the field read; for a result that cannot be computed, the
  // field it was meant for, which therefore keeps its old text.
  int field;
  Texts written;  // every field the calculation wrote before it failed
};

TEST(Calculate, AFailureKeepsWhatWasWrittenAndNothingElse) {
  const FailureCase cases[] = {
      {"V = 1E308 fails at Ic (B-V=V-Ic)",
       {{1, "1E308"}},
       FailureKind::kOverflow,
       17,
       {{4, "1e+308"}, {5, "1e+308"}, {2, "1e+308"}, {15, "1e+308"}}},
      {"abc in a B field fails before any write", {{2, "abc"}}, FailureKind::kNotANumber, 2, {}},
      {"1e400 in star 2's V fails after star 1 is done",
       {{1, "10"}, {6, "1e400"}},
       FailureKind::kOverflow,
       6,
       {{4, "9.96"}, {5, "9.949"}, {2, "10"}, {15, "10"}, {17, "10"}, {20, "10"}, {23, "10.08"}}},
      {"V = 1000 for both stars: the combined V row has no logarithm",
       {{1, "1000"}, {6, "1000"}},
       FailureKind::kNoLogarithm,
       11,
       {{4, "999.96"},
        {5, "999.949"},
        {2, "1000"},
        {15, "1000"},
        {17, "1000"},
        {20, "1000"},
        {23, "1000.08"},
        {9, "999.96"},
        {10, "999.949"},
        {7, "1000"},
        {16, "1000"},
        {18, "1000"},
        {21, "1000"},
        {24, "1000.08"}}},
      {"V = -800 overflows the power of ten",
       {{1, "-800"}},
       FailureKind::kOverflow,
       11,
       {{4, "-800.04"},
        {5, "-800.051"},
        {2, "-800"},
        {15, "-800"},
        {17, "-800"},
        {20, "-800"},
        {23, "-799.92"},
        {9, "-0.04"},
        {10, "-0.051"},
        {7, "0"},
        {16, "0"},
        {18, "0"},
        {21, "0"},
        {24, "0.08"}}},
  };
  for (const FailureCase& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryFieldStore store;
    for (const auto& [field, text] : c.inputs) store.SetText(field, text);
    const auto before = Snapshot(store);
    try {
      Calculate(store);
      ADD_FAILURE() << "Calculate did not fail";
    } catch (const RunTimeFailure& failure) {
      EXPECT_EQ(failure.kind(), c.kind);
      EXPECT_EQ(failure.field(), c.field);
    }
    // Starts from the texts before the call, so a field missing from `written` must be unchanged,
    // inputs included.
    auto expected = before;
    for (const auto& [field, text] : c.written) expected[field - 1] = text;
    ExpectFields(store, expected);
  }
}

// Fields that keep text and nothing else, so every read goes through the text.
class TextOnlyStore final : public FieldStore {
 public:
  std::string GetText(int field) const override { return fields.GetText(field); }
  void SetText(int field, std::string_view text) override { fields.SetText(field, text); }
  MemoryFieldStore fields;
};

struct Outcome {
  std::array<std::string, kFieldCount> texts;
  std::optional<FailureKind> kind;
  // Stays 0, which is no field number, when nothing failed, so two successful outcomes compare
  // equal.
  int field = 0;
};

// One Calculate over `store`, by the general road or (for a memory store) by the road in memory.
template <class Store>
Outcome CalculateOver(Store& store) {
  Outcome outcome;
  try {
    // Decided by the static type at compile time: a memory store passed as a FieldStore& would
    // take the general road.
    if constexpr (std::is_same_v<Store, MemoryFieldStore>) {
      CalculateInMemory(store);
    } else {
      Calculate(store);
    }
  } catch (const RunTimeFailure& failure) {
    outcome.kind = failure.kind();
    outcome.field = failure.field();
  }
  // Taken after a failure too, since the texts written before it are part of what is compared.
  outcome.texts = Snapshot(store);
  return outcome;
}

// The memory store hands CalculateInMemory the values it wrote instead of reading their texts
// back. Over random inputs, typical and extreme, and over a second Calculate on the results of
// the first (which reads remembered values in the star passes as well), that must change
// nothing: the same 25 texts and the same failure as Calculate over texts alone.
TEST(Calculate, KeptValuesGiveWhatReadingTheTextsGives) {
  const char* const kTexts[] = {"",
                                "0",
                                "-0",
                                "abc",
                                "1e308",
                                "-1e308",
                                "1e-320",
                                "1000",
                                "-800",
                                "12,3",
                                "\xEF\xBC\x91\xEF\xBC\x90",
                                "5e-5"};
  // The fixed seed lets a failing round be reproduced with the same build.
  std::mt19937_64 random(42);
  std::uniform_real_distribution<double> magnitude(-2, 20);
  std::uniform_real_distribution<double> colour(-1, 3);
  const int kInputFields[] = {1, 2, 3, 6, 7, 8};
  for (int round = 0; round < 20000; ++round) {
    MemoryFieldStore kept;
    TextOnlyStore read;
    for (const int field : kInputFields) {
      std::string text;
      // One draw in four takes a listed text, one is empty, and the other two are decimals with 0
      // to 3 places. Those can also give "-0", as -0.3 does with no places, and so a missing B.
      switch (random() % 4) {
        case 0:
          text = kTexts[random() % std::size(kTexts)];
          break;
        case 1:
          text = "";  // B missing, or a colour of zero
          break;
        default: {
          const bool is_colour = field == 3 || field == 8;
          char digits[32];
          std::snprintf(digits, sizeof digits, "%.*f", static_cast<int>(random() % 4),
                        is_colour ? colour(random) : magnitude(random));
          text = digits;
        }
      }
      kept.SetText(field, text);
      read.SetText(field, text);
    }
    // The second pass starts from whatever the first left, even after a failure partway.
    for (int click = 1; click <= 2; ++click) {
      const Outcome from_kept = CalculateOver(kept);
      // Every value the store hands out is the one its field's text reads as, bit for bit.
      for (int field = 1; field <= kFieldCount; ++field) {
        double value = 0;
        // A store may know no number for a field; only the values it does offer are checked.
        if (!kept.KnownNumber(field, value)) continue;
        const NumberReading reading = ReadNumberText(kept.Text(field));
        ASSERT_EQ(reading.status, NumberTextStatus::kNumber) << "Text" << field;
        // Comparing bits tells -0 from 0, which == would not.
        ASSERT_EQ(std::bit_cast<std::uint64_t>(value), std::bit_cast<std::uint64_t>(reading.value))
            << "Text" << field << " " << kept.Text(field) << ", round " << round;
      }
      const Outcome from_read = CalculateOver(read);
      // ASSERT ends the test at the first difference, as later clicks and rounds would only repeat
      // it.
      ASSERT_EQ(from_kept.texts, from_read.texts) << "round " << round << ", click " << click;
      ASSERT_EQ(from_kept.kind, from_read.kind) << "round " << round << ", click " << click;
      ASSERT_EQ(from_kept.field, from_read.field) << "round " << round << ", click " << click;
    }
  }
}

}  // namespace
}  // namespace rimag
