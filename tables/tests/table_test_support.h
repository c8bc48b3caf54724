// Collects what a table reader hands on, for the readers' tests.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tables/table_source.h"

namespace rimag::cli::test {

struct CollectedTable {
  std::vector<TableColumn> header;
  int header_calls = 0;
  std::vector<std::vector<std::string>> rows;  // each cell's text, "<null>" for a null
  std::vector<long> positions;
  std::string fault;
  long fault_position = -1;

  TableHandlers Handlers() {
    return {[this](const std::vector<TableColumn>& columns) {
              header = columns;
              ++header_calls;
            },
            [this](const std::vector<TableCell>& cells, long position) {
              std::vector<std::string> row;
              for (const auto& cell : cells) row.push_back(cell.is_null ? "<null>" : cell.text);
              rows.push_back(row);
              positions.push_back(position);
            },
            [this](const TableFault& table_fault) {
              fault = table_fault.message;
              fault_position = table_fault.position;
            }};
  }

  // The texts of column `c`, row after row.
  std::vector<std::string> Column(std::size_t c) const {
    std::vector<std::string> texts;
    for (const auto& row : rows) texts.push_back(c < row.size() ? row[c] : "<missing>");
    return texts;
  }
};

// `bytes` in base64, with line breaks as writers put them.
inline std::string Base64(const std::string& bytes) {
  static const char kAlphabet[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string text;
  for (std::size_t k = 0; k < bytes.size(); k += 3) {
    std::uint32_t group = static_cast<unsigned char>(bytes[k]) << 16;
    if (k + 1 < bytes.size()) group |= static_cast<unsigned char>(bytes[k + 1]) << 8;
    if (k + 2 < bytes.size()) group |= static_cast<unsigned char>(bytes[k + 2]);
    text += kAlphabet[group >> 18];
    text += kAlphabet[(group >> 12) & 63];
    text += k + 1 < bytes.size() ? kAlphabet[(group >> 6) & 63] : '=';
    text += k + 2 < bytes.size() ? kAlphabet[group & 63] : '=';
    if (k % 57 == 54) text += '\n';  // line breaks, as writers put them
  }
  return text;
}

}  // namespace rimag::cli::test
