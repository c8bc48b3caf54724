#include "calc/field_store.h"

#include <gtest/gtest.h>

#include <string>

#include "calc/field_names.h"

namespace rimag {
namespace {

TEST(MemoryFieldStore, StartsWithTheInitialTexts) {
  MemoryFieldStore store;
  for (int field = 1; field <= kFieldCount; ++field) {
    const bool shows_zero = field == 1 || field == 3 || field == 6 || field == 8;
    EXPECT_EQ(store.GetText(field), shows_zero ? "0" : "") << "Text" << field;
  }
  store.SetText(7, "12.3");
  EXPECT_EQ(store.GetText(7), "12.3");
  store.Reset();
  EXPECT_EQ(store.GetText(7), "");
}

TEST(MemoryFieldStore, KeepsTextsOfAnyLengthWhateverCameBefore) {
  // Short texts are kept in place and long ones elsewhere: every switch between the two, at
  // the boundary and beyond it, gives back exactly the text last set.
  const std::string texts[] = {
      std::string(32, '7'),  std::string(33, '8'), "", "9.5", std::string(1000, 'x'),
      "-0.2599999999999998", std::string(31, '1')};
  MemoryFieldStore store;
  for (const std::string& first : texts) {
    for (const std::string& second : texts) {
      store.SetText(9, first);
      store.SetText(9, second);
      EXPECT_EQ(store.GetText(9), second) << first.size() << " then " << second.size();
      EXPECT_EQ(store.Text(9), second);
    }
  }
  // A text set from a part of the field's own text.
  for (const std::string& text : texts) {
    store.SetText(9, text);
    store.SetText(9, store.Text(9).substr(text.size() / 2));
    EXPECT_EQ(store.GetText(9), text.substr(text.size() / 2)) << text.size();
  }
}

TEST(MemoryFieldStore, KnowsAWrittenOrReadNumberUntilTheTextChanges) {
  MemoryFieldStore store;
  double value = 0;
  EXPECT_FALSE(store.KnownNumber(4, value));
  store.SetNumberText(4, "10.3076", 10.3076);
  EXPECT_EQ(store.GetText(4), "10.3076");
  ASSERT_TRUE(store.KnownNumber(4, value));
  EXPECT_EQ(value, 10.3076);
  EXPECT_FALSE(store.KnownNumber(5, value));

  store.SetText(4, "99");  // an edit: the text is what counts again
  EXPECT_FALSE(store.KnownNumber(4, value));
  store.RememberNumber(4, 99);  // a reader has read it
  ASSERT_TRUE(store.KnownNumber(4, value));
  EXPECT_EQ(value, 99);
  store.SetText(4, "98");
  EXPECT_FALSE(store.KnownNumber(4, value));
  store.SetNumberText(4, "1", 1);
  store.Reset();
  EXPECT_FALSE(store.KnownNumber(4, value));
  EXPECT_EQ(store.GetText(4), "");
}

TEST(MemoryFieldStoreDeathTest, AFieldNumberOutsideOneToTwentyFiveStopsTheProgram) {
  MemoryFieldStore store;
  EXPECT_DEATH(store.GetText(0), "field number 0");
  EXPECT_DEATH(store.SetText(26, "1"), "field number 26");
  EXPECT_DEATH(DescribeField(-1), "field number -1");
}

TEST(FieldLabel, NamesTheFieldAndWhatItHolds) {
  EXPECT_EQ(FieldLabel(1), "Text1 (Star 1, V)");
  EXPECT_EQ(FieldLabel(8), "Text8 (Star 2, B-V)");
  EXPECT_EQ(FieldLabel(16), "Text16 (Star 2, Ic 2.36)");
  EXPECT_EQ(FieldLabel(17), "Text17 (Star 1, Ic B-V=V-Ic)");
  EXPECT_EQ(FieldLabel(22), "Text22 (合成等級, Rc)");
}

}  // namespace
}  // namespace rimag
