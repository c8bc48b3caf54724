/*
 * Matches the header of a catalogue to calculation fields and decides which result columns are
 * added. PlanBatchLayout compares normalised names: V or V1 selects the tables for single stars or
 * pairs, then the inputs are located, missing ones give warnings, and clashes with result names
 * are looked for last. The first refusal ends the planning without a layout. The finished
 * BatchLayout keeps the header as it was read, and its naming methods search the same columns to
 * name a field in messages.
 */
#include "cli/batch/batch_layout.h"

#include <array>
#include <map>
#include <utility>

#include "calc/escaped_text.h"
#include "calc/field_map.h"
#include "calc/field_store.h"

namespace rimag::cli {

namespace {

// Two names may share one field, which is how "B-V" and "BV" become spellings of the same input.
// The names must already be in normalised form, since they are compared as they stand.
struct NamedField {
  std::string_view name;  // lower case, no blanks
  int field;
};

constexpr std::array<NamedField, 4> kSingleStarInputs{{
    {"v", kStar1.v},
    {"b", kStar1.b},
    {"b-v", kStar1.b_minus_v},
    {"bv", kStar1.b_minus_v},
}};

constexpr std::array<NamedField, 8> kPairInputs{{
    {"v1", kStar1.v},
    {"b1", kStar1.b},
    {"b-v1", kStar1.b_minus_v},
    {"bv1", kStar1.b_minus_v},
    {"v2", kStar2.v},
    {"b2", kStar2.b},
    {"b-v2", kStar2.b_minus_v},
    {"bv2", kStar2.b_minus_v},
}};

// The order here is the order of `layout.results`. These names are also closed to input columns: a
// single-star header with a column "r" is refused because of "R". The ending in "B_out" keeps it
// apart from the input "B".
constexpr std::array<ResultColumn, 8> kSingleStarResults{{
    {"B_out", kStar1.b},
    {"BV_out", kStar1.b_minus_v},
    {"R", kStar1.r},
    {"I", kStar1.i},
    {"Rc", kStar1.rc},
    {"IcVI", kStar1.ic_vi},
    {"U", kStar1.u},
    {"Ic236", kStar1.ic236},
}};

constexpr std::array<ResultColumn, 23> kPairResults{{
    {"star1_B", kStar1.b},
    {"star1_BV", kStar1.b_minus_v},
    {"star1_R", kStar1.r},
    {"star1_I", kStar1.i},
    {"star1_Ic236", kStar1.ic236},
    {"star1_IcVI", kStar1.ic_vi},
    {"star1_Rc", kStar1.rc},
    {"star1_U", kStar1.u},
    {"star2_B", kStar2.b},
    {"star2_BV", kStar2.b_minus_v},
    {"star2_R", kStar2.r},
    {"star2_I", kStar2.i},
    {"star2_Ic236", kStar2.ic236},
    {"star2_IcVI", kStar2.ic_vi},
    {"star2_Rc", kStar2.rc},
    {"star2_U", kStar2.u},
    {"combined_V", kCombined.v},
    {"combined_B", kCombined.b},
    {"combined_R", kCombined.r},
    {"combined_I", kCombined.i},
    {"combined_IcVI", kCombined.ic_vi},
    {"combined_Rc", kCombined.rc},
    {"combined_U", kCombined.u},
}};

// The input fields whose column may be missing, as messages name them.
struct OptionalInput {
  int field;
  std::string_view name;
  std::string_view other_name;  // empty when there is none
};

// V is not listed because a single-star header is recognised by it and so has it. For pairs the
// same holds for V1, while a missing V2 is refused on its own.
constexpr std::array<OptionalInput, 2> kSingleStarOptional{{
    {kStar1.b, "B", ""},
    {kStar1.b_minus_v, "B-V", "BV"},
}};
constexpr std::array<OptionalInput, 4> kPairOptional{{
    {kStar1.b, "B1", ""},
    {kStar1.b_minus_v, "B-V1", "BV1"},
    {kStar2.b, "B2", ""},
    {kStar2.b_minus_v, "B-V2", "BV2"},
}};

constexpr std::string_view kErrorColumn = "error";

// Header names compare case-insensitively with blanks ignored.
std::string Normalised(std::string_view name) {
  std::string normalised;
  for (const char c : name) {
    if (c == ' ' || c == '\t') continue;
    // Only ASCII letters change, whatever the locale; other bytes, such as those of UTF-8
    // characters, stay as they are. "B - V1" becomes "b-v1".
    normalised += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  }
  return normalised;
}

LayoutOrError Refused(std::string error) {
  return {std::nullopt, std::move(error), {}};
}

// Compares whole names exactly, so "v" does not match "v1"; both sides must be normalised
// beforehand.
bool Contains(const std::vector<std::string>& names, std::string_view wanted) {
  for (const std::string& name : names) {
    if (name == wanted) return true;
  }
  return false;
}

}  // namespace

std::string BatchLayout::ColumnName(int field) const {
  // Inputs are searched first because a field can be both input and result. In a pair catalogue
  // kStar1.b is named by the header of the B1 column if there is one, and otherwise by "star1_B".
  for (const InputColumn& input : inputs) {
    if (input.field == field) return ShownHeader(input.column);
  }
  for (const ResultColumn& result : results) {
    if (result.field == field) return std::string(result.name);
  }
  return "Text" + std::to_string(field);
}

std::string BatchLayout::ShownHeader(std::size_t column) const {
  // `column` must be less than the header's size; it is not checked here.
  return EscapeControlCharacters(header[column]);
}

// The views point into the constant tables above, so they stay valid after the return.
std::vector<std::string_view> ResultColumnNames(CatalogueKind kind) {
  std::vector<std::string_view> names;
  if (kind == CatalogueKind::kPair) {
    for (const ResultColumn& result : kPairResults) names.push_back(result.name);
  } else {
    for (const ResultColumn& result : kSingleStarResults) names.push_back(result.name);
  }
  return names;
}

LayoutOrError PlanBatchLayout(const std::vector<std::string>& header, bool with_error_column) {
  std::vector<std::string> normalised;
  normalised.reserve(header.size());
  for (const std::string& name : header) normalised.push_back(Normalised(name));

  const bool single = Contains(normalised, "v");
  const bool pair = Contains(normalised, "v1");
  if (single && pair) {
    return Refused(
        "the header has both a V and a V1 column; a catalogue holds single stars (V, B, "
        "B-V) or pairs (V1, B1, B-V1, V2, B2, B-V2), not both");
  }
  if (!single && !pair) {
    return Refused(
        "the header has neither a V column (single stars: V, B, B-V) nor a V1 column "
        "(pairs: V1, B1, B-V1, V2, B2, B-V2)");
  }

  BatchLayout layout;
  layout.kind = pair ? CatalogueKind::kPair : CatalogueKind::kSingleStar;
  layout.header = header;
  layout.error_column = with_error_column;
  // The two tables are arrays of different sizes and so of different types; copying the chosen one
  // into a vector lets one loop serve both.
  std::vector<NamedField> input_names;
  if (pair) {
    input_names.assign(kPairInputs.begin(), kPairInputs.end());
  } else {
    input_names.assign(kSingleStarInputs.begin(), kSingleStarInputs.end());
  }

  std::map<int, std::size_t> column_of_field;
  for (std::size_t column = 0; column < normalised.size(); ++column) {
    for (const NamedField& input : input_names) {
      if (normalised[column] != input.name) continue;
      // emplace leaves an existing entry alone, so `place` then holds the earlier column. With the
      // header "V,B-V,BV", column 1 claims the field and column 2 is refused, with both headers
      // quoted. Two columns named "V" end the same way. Columns that match no input name are
      // passed over, even when repeated.
      const auto [place, inserted] = column_of_field.emplace(input.field, column);
      if (!inserted) {
        return Refused("the columns " + QuoteText(header[place->second], kWholeText) + " and " +
                       QuoteText(header[column], kWholeText) + " give the same input");
      }
      layout.inputs.push_back({input.field, column});
    }
  }

  if (pair && !column_of_field.contains(kStar2.v)) {
    return Refused(
        "the header has a V1 column but no V2 column; a catalogue of pairs needs both (V1, "
        "B1, B-V1, V2, B2, B-V2)");
  }
  std::vector<std::string> warnings;
  const auto optional =
      pair ? std::vector<OptionalInput>(kPairOptional.begin(), kPairOptional.end())
           : std::vector<OptionalInput>(kSingleStarOptional.begin(), kSingleStarOptional.end());
  for (const OptionalInput& input : optional) {
    // A header of just "V,B" gives one warning, which starts "warning: no B-V (or BV) column".
    if (column_of_field.contains(input.field)) continue;
    std::string column(input.name);
    if (!input.other_name.empty()) column += " (or " + std::string(input.other_name) + ")";
    warnings.push_back("warning: no " + column + " column: every row's " + std::string(input.name) +
                       " is the initial text \"" + std::string(InitialText(input.field)) + "\"");
  }

  if (pair) {
    layout.results.assign(kPairResults.begin(), kPairResults.end());
  } else {
    layout.results.assign(kSingleStarResults.begin(), kSingleStarResults.end());
  }
  std::vector<std::string_view> added;
  for (const ResultColumn& result : layout.results) added.push_back(result.name);
  // "error" is reserved only when that column is asked for; otherwise an input column may have the
  // name.
  if (with_error_column) added.push_back(kErrorColumn);
  for (const std::string_view name : added) {
    for (std::size_t column = 0; column < normalised.size(); ++column) {
      // Result names are in mixed case, so they are normalised for the comparison too: an input
      // column "STAR1_bv" clashes with "star1_BV". Without this check the output could have two
      // columns that count as the same name.
      if (normalised[column] == Normalised(name)) {
        return Refused("the input column " + QuoteText(header[column], kWholeText) +
                       " has the name of the result column \"" + std::string(name) +
                       "\"; rename it");
      }
    }
  }
  return {std::move(layout), {}, std::move(warnings)};
}

}  // namespace rimag::cli
