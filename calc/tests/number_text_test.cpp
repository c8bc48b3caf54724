#include "calc/number_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "calc/combined_magnitude.h"
#include "calc/run_time_failure.h"
#include "exact_double.h"
#include "test_support/thread_cpu_time.h"

namespace rimag {
namespace {

using test_support::SameDouble;

TEST(TextToNumber, ReadsEveryAcceptedForm) {
  const struct {
    const char* text;
    double expected;
  } cases[] = {
      {"", 0},
      {"0", 0},
      {"12.5", 12.5},
      {"-0.3", -0.3},
      {"0.040", 0.04},
      {"-0", -0.0},
      {"+7", 7},
      {".62", 0.62},
      {"5.", 5},
      {"-.5", -0.5},
      {"1e5", 100000},
      {"2.5E-3", 0.0025},
      {"1e+20", 1e20},
      {"007", 7},
      {"  10.5\t", 10.5},
      {"10.5\r\n", 10.5},  // a spreadsheet cell pasted with its line end
      {"10.5\n", 10.5},
      {"\r\n-3\r", -3},
      {"\n\n", 0},  // only line ends: the empty text
      {" \r\n\t1e3\n ", 1000},
      {"1\n", 1},
      {"\xC2\xA0"
       "3"
       "\xC2\xA0",
       3},  // no-break spaces
      {"\xE3\x80\x80"
       "8.25"
       "\xE3\x80\x80",
       8.25},                                                      // ideographic spaces
      {" \t\xE3\x80\x80 ", 0},                                     // only blanks: the empty text
      {"\xEF\xBC\x91\xEF\xBC\x92\xEF\xBC\x8E\xEF\xBC\x95", 12.5},  // fullwidth "１２．５"
      {"\xEF\xBC\x8D\xEF\xBC\x90\xEF\xBC\x8E\xEF\xBC\x93", -0.3},  // fullwidth "－０．３"
      {"\xEF\xBC\x8B\xEF\xBC\x99", 9},                             // fullwidth "＋９"
      {"\xEF\xBC\x91\xEF\xBD\x85\xEF\xBC\x93", 1000},              // fullwidth "１ｅ３"
      {"\xEF\xBC\x92\xEF\xBC\x8E\xEF\xBC\x95\xEF\xBC\xA5\xEF\xBC\x8D\xEF\xBC\x91",
       0.25},                    // fullwidth "２．５Ｅ－１"
      {"5\xEF\xBD\x85+2", 500},  // "5ｅ+2", mixed widths
      {"\xE2\x88\x92"
       "1.46",
       -1.46},  // minus sign U+2212
      {"1"
       "\xEF\xBC\x8E"
       "5",
       1.5},  // mixed widths
      {"0.30000000000000004", 0.30000000000000004},
      {"1.7976931348623157e308", std::numeric_limits<double>::max()},
      {"4.9406564584124654e-324", std::numeric_limits<double>::denorm_min()},
      {"3e-324", std::numeric_limits<double>::denorm_min()},  // rounds up to the subnormal
      {"1e-400", 0},                                          // below the smallest subnormal
      {"-1e-400", -0.0},
      {"2.4703282292062327e-324", 0},  // just below half the smallest subnormal
      {"1e-99999999999999999999999", 0},
  };
  for (const auto& c : cases) {
    EXPECT_TRUE(SameDouble(TextToNumber(c.text), c.expected)) << '"' << c.text << '"';
  }
}

TEST(TextToNumber, RefusesWhatIsNoNumber) {
  const char* const cases[] = {
      "abc",
      "1.2.3",
      "1,5",
      "1 5",
      "12 3.4",
      "inf",
      "-inf",
      "nan",
      "infinity",
      "0x1p3",
      "0x10",
      "+",
      "-",
      ".",
      "e5",
      "1e",
      "1e+",
      "--1",
      "+-1",
      "1-",
      "5a",
      "\xEF\xBC\xA1",  // fullwidth A
      ("1\xE3\x80\x80"
       "2"),  // ideographic space inside the number (two literals: \x802 would be one escape)
      "\xFF\xFE",
      "\xEF\xBC",  // invalid and cut UTF-8
      "1\n5",
      "1\r5",
      "1.\r\n5",
      "1e\n3",                     // line ends inside a number
      "\xEF\xBD\x85",              // a lone fullwidth e
      "\xEF\xBC\x91\xEF\xBD\x85",  // "１ｅ": no exponent digits
      "\xEF\xBC\x8E",              // a lone fullwidth full stop
  };
  for (const char* text : cases) {
    try {
      TextToNumber(text);
      ADD_FAILURE() << '"' << text << "\" was read as a number";
    } catch (const RunTimeFailure& failure) {
      EXPECT_EQ(failure.kind(), FailureKind::kNotANumber) << text;
      EXPECT_EQ(failure.text(), text);
    }
  }
}

TEST(TextToNumber, NumbersBeyondTheRangeOfADoubleAreOverflow) {
  for (const char* text : {"1e400", "-1e400", "1.7976931348623159e308", "1e99999999999999999999",
                           "\xEF\xBC\x91"
                           "e400"}) {
    try {
      TextToNumber(text);
      ADD_FAILURE() << '"' << text << "\" was read as a number";
    } catch (const RunTimeFailure& failure) {
      EXPECT_EQ(failure.kind(), FailureKind::kOverflow) << text;
      EXPECT_EQ(failure.text(), text);
    }
  }
}

// Texts a paste can make long, each of `length` bytes or so, with what each must read as.
struct LongText {
  const char* what;
  std::string text;
  NumberTextStatus status;
  double value;
};

std::vector<LongText> LongTexts(std::size_t length) {
  std::string fullwidth;
  for (std::size_t i = 0; i < length / 3; ++i) fullwidth += "\xEF\xBC\x91";  // "１１１…"
  return {
      {"thirds", "0." + std::string(length, '3'), NumberTextStatus::kNumber, 1.0 / 3.0},
      {"tiny", "0." + std::string(length, '0') + "1", NumberTextStatus::kNumber, 0},
      {"huge", "1" + std::string(length, '0'), NumberTextStatus::kOverflow, 0},
      {"blanks", std::string(length, ' ') + "2" + std::string(length, ' '),
       NumberTextStatus::kNumber, 2},
      {"fullwidth", fullwidth, NumberTextStatus::kOverflow, 0},
      {"letters", std::string(length, 'x'), NumberTextStatus::kNotANumber, 0},
  };
}

// The processor time one read of `text` takes, in seconds. The reads are repeated until they have
// used eight steps of the clock (2 ms at least), and the least of five such batches is taken:
// the thread's own processor time leaves out the time it waits for a processor, and what noise
// remains only adds.
double ReadingCpuSeconds(const LongText& text) {
  using test_support::ThreadCpuTime;
  const std::chrono::nanoseconds batch_time = std::max<std::chrono::nanoseconds>(
      8 * test_support::ThreadCpuTimeResolution(), std::chrono::milliseconds(2));
  double least = 1e300;
  for (int batch = 0; batch < 5; ++batch) {
    const std::chrono::nanoseconds started = ThreadCpuTime();
    std::chrono::nanoseconds used{};
    int reads = 0;
    do {
      const NumberReading reading = ReadNumberText(text.text);
      EXPECT_EQ(reading.status, text.status) << text.what;
      ++reads;
      used = ThreadCpuTime() - started;
    } while (used < batch_time);
    least = std::min(least, std::chrono::duration<double>(used).count() / reads);
  }
  return least;
}

// Every kind of long text reads as it should, and eight times the length takes about eight
// times the work: linear work gives a ratio near 8, quadratic work 64. The work is the
// processor time of the reading thread, compared within one run, so that neither the machine's
// speed nor its load matters. The texts are short enough (16 KiB and 128 KiB) that a quadratic
// reader fails in a second rather than holding the run for minutes.
TEST(TextToNumber, LongPastesAreReadInLinearTime) {
  constexpr std::size_t kShort = 1 << 14;
  const std::vector<LongText> short_texts = LongTexts(kShort);
  const std::vector<LongText> long_texts = LongTexts(8 * kShort);
  for (std::size_t k = 0; k < long_texts.size(); ++k) {
    const LongText& text = long_texts[k];
    const NumberReading reading = ReadNumberText(text.text);
    EXPECT_EQ(reading.status, text.status) << text.what;
    if (text.status == NumberTextStatus::kNumber) {
      EXPECT_TRUE(SameDouble(reading.value, text.value)) << text.what;
    }
    const double ratio = ReadingCpuSeconds(text) / ReadingCpuSeconds(short_texts[k]);
    EXPECT_LT(ratio, 24) << text.what << ": eight times the length took " << ratio
                         << " times the processor time";
  }
}

TEST(NumberToText, WritesTheShortestTextThatReadsBack) {
  const struct {
    double value;
    const char* expected;
  } cases[] = {
      {0.3000000000000007, "0.3000000000000007"},
      {10.307599999999999, "10.307599999999999"},
      {10.3076, "10.3076"},
      {-0.04, "-0.04"},
      {0.08, "0.08"},
      {0, "0"},
      {-0.0, "-0"},
      {8, "8"},
      {1e20, "1e+20"},
      {9.999999999976694e-05, "9.999999999976694e-05"},
      {std::numeric_limits<double>::max(), "1.7976931348623157e+308"},
      {std::numeric_limits<double>::denorm_min(), "5e-324"},
  };
  for (const auto& c : cases) EXPECT_EQ(NumberToText(c.value), c.expected);
}

TEST(NumberToText, EveryFiniteDoubleReadsBackBitForBit) {
  const double extremes[] = {
      0.0,
      -0.0,
      std::numeric_limits<double>::denorm_min(),
      -std::numeric_limits<double>::denorm_min(),
      std::numeric_limits<double>::min(),
      std::nextafter(std::numeric_limits<double>::min(), 0.0),
      std::numeric_limits<double>::max(),
      -std::numeric_limits<double>::max(),
      std::numeric_limits<double>::epsilon(),
      1e22,
      1e23,
  };
  for (const double x : extremes) {
    EXPECT_TRUE(SameDouble(TextToNumber(NumberToText(x)), x)) << NumberToText(x);
  }

  std::mt19937_64 random(20261218);
  int checked = 0;
  while (checked < 1'000'000) {
    const double x = std::bit_cast<double>(random());
    if (!std::isfinite(x)) continue;
    ++checked;
    const double back = TextToNumber(NumberToText(x));
    if (std::bit_cast<std::uint64_t>(back) != std::bit_cast<std::uint64_t>(x)) {
      FAIL() << NumberToText(x) << " read back as " << test_support::Digits(back);
    }
  }
}

TEST(NumberToColumnText, ShowsAtMostThreeDecimals) {
  const struct {
    double value;
    const char* expected;
  } cases[] = {
      {9.247, "9.247"},
      {5, "5"},
      {-0.753, "-0.753"},
      {0, "0"},
      {-0.0, "0"},
      {4.989, "4.989"},
      {0.5, "0.5"},
      {-2.213, "-2.213"},
      {0.003, "0.003"},
      {-0.001, "-0.001"},
      {1e20, "100000000000000000000"},
      {-0.0004, "0"},  // rounds to "-0.000", which is shown as zero
      {1234.56, "1234.56"},
      {10, "10"},
      {-120.5, "-120.5"},
      {std::numeric_limits<double>::infinity(), "inf"},
      {-std::numeric_limits<double>::infinity(), "-inf"},
  };
  for (const auto& c : cases) EXPECT_EQ(NumberToColumnText(c.value), c.expected);
}

// The value told without the text must be the one the text reads as, bit for bit, and it must
// be told for every thousandth the combined column can hold: typical ones, ties of the rounding,
// negative ones, zero of either sign, and the largest below the limit. Other values (not on a
// thousandth, too large, not finite) are left to the text.
TEST(ColumnTextValue, IsWhatTheColumnTextReadsAs) {
  const auto same_as_text = [](double x) {
    double value = 12345;
    if (!ColumnTextValue(x, value)) return false;
    const double read = TextToNumber(NumberToColumnText(x));
    EXPECT_EQ(std::bit_cast<std::uint64_t>(value), std::bit_cast<std::uint64_t>(read))
        << test_support::Digits(x) << " is told as " << test_support::Digits(value) << ", its text "
        << NumberToColumnText(x) << " reads as " << test_support::Digits(read);
    return true;
  };
  const struct {
    double x;
    bool told;
  } cases[] = {
      {9.247, true},         {-0.753, true},    {0.0, true},           {-0.0, true},
      {0.001, true},         {-0.001, true},    {999999999.999, true}, {-999999999.999, true},
      {1e9, false},          {9.2475, false},   {0.0004, false},       {1e20, false},
      {std::nan(""), false}, {HUGE_VAL, false}, {5e-324, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(same_as_text(c.x), c.told) << test_support::Digits(c.x);
  }
  std::mt19937_64 random(11);
  std::uniform_int_distribution<std::int64_t> thousandths(-999'999'999'999, 999'999'999'999);
  std::uniform_real_distribution<double> magnitude(-30, 40);
  for (int k = 0; k < 200'000; ++k) {
    const double x = static_cast<double>(thousandths(random)) / 1000;
    ASSERT_TRUE(same_as_text(x)) << test_support::Digits(x);
    // As the combined magnitude rounds: half up, ties among them.
    const double m = magnitude(random);
    ASSERT_TRUE(same_as_text(RoundToThousandths(m))) << test_support::Digits(m);
    ASSERT_TRUE(same_as_text(RoundToThousandths(std::round(m * 1e4) / 1e4 + 0.00005)));
  }
}

}  // namespace
}  // namespace rimag

namespace rimag {
namespace {

// Short plain decimals take a quicker road than std::from_chars; it must give the same bits.
TEST(TextToNumber, ShortDecimalsReadExactlyAsFromChars) {
  std::mt19937_64 random(7);
  for (int k = 0; k < 1'000'000; ++k) {
    const int integer_digits = static_cast<int>(random() % 9);
    const int fraction_digits = static_cast<int>(random() % (16 - integer_digits));
    std::string text = random() % 4 == 0 ? "-" : "";
    for (int d = 0; d < integer_digits; ++d) text += static_cast<char>('0' + random() % 10);
    if (fraction_digits > 0 || integer_digits == 0) {
      text += '.';
      for (int d = 0; d < std::max(fraction_digits, 1); ++d) {
        text += static_cast<char>('0' + random() % 10);
      }
    }
    double expected = 0;
    std::from_chars(text.data(), text.data() + text.size(), expected);
    const double actual = TextToNumber(text);
    if (std::bit_cast<std::uint64_t>(actual) != std::bit_cast<std::uint64_t>(expected)) {
      FAIL() << '"' << text << "\" read as " << test_support::Digits(actual) << ", not "
             << test_support::Digits(expected);
    }
  }
}

}  // namespace
}  // namespace rimag
