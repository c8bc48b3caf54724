#include "calc/calculate.h"

#include <cmath>
#include <concepts>
#include <string>
#include <string_view>

#include "calc/combined_magnitude.h"
#include "calc/number_text.h"
#include "calc/relations.h"
#include "calc/run_time_failure.h"

namespace rimag {

namespace {

// A store that remembers the values its texts read as (the memory store): what the
// calculation writes or reads is handed back without reading the text again.
template <class Store>
concept RemembersNumbers = requires(Store& store, const Store& read_only, int field, double value) {
  { read_only.KnownNumber(field, value) } -> std::same_as<bool>;
  { read_only.Text(field) } -> std::same_as<std::string_view>;
  store.RememberNumber(field, value);
  store.SetNumber(field, value);
  store.SetColumnNumber(field, value);
};
static_assert(RemembersNumbers<MemoryFieldStore>, "catalogues take the fast path");

// `scratch` is storage that the reads of one pass share. A text this calculation wrote
// reads back as the value it was written from, and a typed text as the value read from it the
// first time; a store that remembers those values hands them out.
template <class Store>
[[gnu::always_inline]] inline double ReadField(Store& store, int field, std::string& scratch) {
  std::string_view text;
  if constexpr (RemembersNumbers<Store>) {
    if (double known = 0; store.KnownNumber(field, known)) return known;
    text = store.Text(field);
  } else {
    scratch = store.GetText(field);
    text = scratch;
  }
  const NumberReading reading = ReadNumberText(text);
  if (reading.status == NumberTextStatus::kNumber) {
    if constexpr (RemembersNumbers<Store>) store.RememberNumber(field, reading.value);
    return reading.value;
  }
  const FailureKind kind = reading.status == NumberTextStatus::kOverflow ? FailureKind::kOverflow
                                                                         : FailureKind::kNotANumber;
  throw RunTimeFailure(kind, std::string(text), field);
}

// A non-finite result fails before anything is written, so no field ever shows "inf" or "nan"
// and every written text (the shortest that reads back exactly) reads back as `value`. A store
// that remembers numbers is given the value, and writes its text only when it is asked for.
template <class Store>
[[gnu::always_inline]] inline void WriteResult(Store& store, int field, double value) {
  if (!std::isfinite(value)) throw RunTimeFailure(FailureKind::kOverflow, {}, field);
  if constexpr (RemembersNumbers<Store>) {
    store.SetNumber(field, value);
  } else {
    store.SetText(field, NumberText(value).view());
  }
}

// CombinedMagnitude knows no field; a failure inside it is passed on naming the combined
// field that was about to be written.
double CombinedMagnitudeFor(int combined_field, double m1, double m2) {
  try {
    return CombinedMagnitude(m1, m2);
  } catch (RunTimeFailure& failure) {
    failure.AttachField(combined_field);
    throw;
  }
}

// The passes are written once for any store: through FieldStore's two virtual members for the
// window's, and with the memory store's members inlined for catalogues, which run them
// millions of times.
template <class Store>
void StarPassOver(Store& store, const StarColumn& column) {
  std::string text;
  const double v = ReadField(store, column.v, text);
  double b = ReadField(store, column.b, text);
  double b_minus_v = ReadField(store, column.b_minus_v, text);

  if (b == 0) {  // B is missing: the empty text, "0", "-0" or anything else that reads as zero
    WriteResult(store, column.r, RMagnitude(v, b_minus_v));
    WriteResult(store, column.i, IMagnitude(v, b_minus_v));
    b = BFromColour(v, b_minus_v);
    WriteResult(store, column.b, b);
  } else {
    b_minus_v = ColourFromB(v, b);
    WriteResult(store, column.b_minus_v, b_minus_v);
    WriteResult(store, column.r, RMagnitude(v, b_minus_v));
    WriteResult(store, column.i, IMagnitude(v, b_minus_v));
  }

  WriteResult(store, column.ic236, Ic236Magnitude(b, b_minus_v));
  WriteResult(store, column.ic_vi, IcVIMagnitude(v, b));
  WriteResult(store, column.rc, RcMagnitude(v, b_minus_v));
  WriteResult(store, column.u, UMagnitude(b, b_minus_v));
}

template <class Store>
void FillCombinedColumnOver(Store& store) {
  std::string text;
  for (const CombinedRow& row : kCombinedRows) {
    const double m1 = ReadField(store, row.star1, text);
    const double m2 = ReadField(store, row.star2, text);
    const double c = CombinedMagnitudeFor(row.combined, m1, m2);
    if constexpr (RemembersNumbers<Store>) {
      store.SetColumnNumber(row.combined, c);
    } else {
      store.SetText(row.combined, ColumnText(c).view());
    }
  }
}

template <class Store>
void CalculateOver(Store& store) {
  StarPassOver(store, kStar1);
  StarPassOver(store, kStar2);
  FillCombinedColumnOver(store);
}

}  // namespace

void StarPass(MemoryFieldStore& store, const StarColumn& column) {
  StarPassOver(store, column);
}

void Calculate(FieldStore& store) {
  CalculateOver(store);
}

void CalculateInMemory(MemoryFieldStore& store) {
  CalculateOver(store);
}

}  // namespace rimag
