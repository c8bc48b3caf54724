#include "cli/batch/batch_layout.h"

#include <array>
#include <map>
#include <utility>

#include "calc/field_store.h"

namespace rimag::cli {

namespace {

struct NamedField {
  std::string_view name;  // lower case, no blanks
  int field;
};

constexpr std::array<NamedField, 4> kSingleStarInputs{{
    {"v", 1},
    {"b", 2},
    {"b-v", 3},
    {"bv", 3},
}};

constexpr std::array<NamedField, 8> kPairInputs{{
    {"v1", 1},
    {"b1", 2},
    {"b-v1", 3},
    {"bv1", 3},
    {"v2", 6},
    {"b2", 7},
    {"b-v2", 8},
    {"bv2", 8},
}};

constexpr std::array<ResultColumn, 8> kSingleStarResults{{
    {"B_out", 2},
    {"BV_out", 3},
    {"R", 4},
    {"I", 5},
    {"Rc", 20},
    {"IcVI", 17},
    {"U", 23},
    {"Ic236", 15},
}};

constexpr std::array<ResultColumn, 23> kPairResults{{
    {"star1_B", 2},        {"star1_BV", 3},     {"star1_R", 4},     {"star1_I", 5},
    {"star1_Ic236", 15},   {"star1_IcVI", 17},  {"star1_Rc", 20},   {"star1_U", 23},
    {"star2_B", 7},        {"star2_BV", 8},     {"star2_R", 9},     {"star2_I", 10},
    {"star2_Ic236", 16},   {"star2_IcVI", 18},  {"star2_Rc", 21},   {"star2_U", 24},
    {"combined_V", 11},    {"combined_B", 12},  {"combined_R", 13}, {"combined_I", 14},
    {"combined_IcVI", 19}, {"combined_Rc", 22}, {"combined_U", 25},
}};

// The input fields whose column may be missing, as messages name them.
struct OptionalInput {
  int field;
  std::string_view name;
  std::string_view other_name;  // empty when there is none
};

constexpr std::array<OptionalInput, 2> kSingleStarOptional{{{2, "B", ""}, {3, "B-V", "BV"}}};
constexpr std::array<OptionalInput, 4> kPairOptional{{
    {2, "B1", ""},
    {3, "B-V1", "BV1"},
    {7, "B2", ""},
    {8, "B-V2", "BV2"},
}};

constexpr int kStar2VField = 6;

constexpr std::string_view kErrorColumn = "error";

// Header names compare case-insensitively with blanks ignored.
std::string Normalised(std::string_view name) {
  std::string normalised;
  for (const char c : name) {
    if (c == ' ' || c == '\t') continue;
    normalised += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  }
  return normalised;
}

LayoutOrError Refused(std::string error) {
  return {std::nullopt, std::move(error), {}};
}

bool Contains(const std::vector<std::string>& names, std::string_view wanted) {
  for (const std::string& name : names) {
    if (name == wanted) return true;
  }
  return false;
}

}  // namespace

std::string BatchLayout::ColumnName(int field) const {
  for (const InputColumn& input : inputs) {
    if (input.field == field) return header[input.column];
  }
  for (const ResultColumn& result : results) {
    if (result.field == field) return std::string(result.name);
  }
  return "Text" + std::to_string(field);
}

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
      const auto [place, inserted] = column_of_field.emplace(input.field, column);
      if (!inserted) {
        return Refused("the columns \"" + header[place->second] + "\" and \"" + header[column] +
                       "\" give the same input");
      }
      layout.inputs.push_back({input.field, column});
    }
  }

  if (pair && !column_of_field.contains(kStar2VField)) {
    return Refused(
        "the header has a V1 column but no V2 column; a catalogue of pairs needs both (V1, "
        "B1, B-V1, V2, B2, B-V2)");
  }
  std::vector<std::string> warnings;
  const auto optional =
      pair ? std::vector<OptionalInput>(kPairOptional.begin(), kPairOptional.end())
           : std::vector<OptionalInput>(kSingleStarOptional.begin(), kSingleStarOptional.end());
  for (const OptionalInput& input : optional) {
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
  if (with_error_column) added.push_back(kErrorColumn);
  for (const std::string_view name : added) {
    for (std::size_t column = 0; column < normalised.size(); ++column) {
      if (normalised[column] == Normalised(name)) {
        return Refused("the input column \"" + header[column] +
                       "\" has the name of the result column \"" + std::string(name) +
                       "\"; rename it");
      }
    }
  }
  return {std::move(layout), {}, std::move(warnings)};
}

}  // namespace rimag::cli
