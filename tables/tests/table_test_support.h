// Collects what a table reader hands on, for the readers' tests.
#pragma once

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
    return {
        [this](const std::vector<TableColumn>& columns) {
          header = columns;
          ++header_calls;
        },
        [this](const std::vector<TableCell>& cells, long position) {
          std::vector<std::string> row;
          for (const auto& cell : cells) row.push_back(cell.is_null ? "<null>" : cell.text);
          rows.push_back(row);
          positions.push_back(position);
        },
        [this](const std::string& message, long position) {
          fault = message;
          fault_position = position;
        }};
  }

  // The texts of column `c`, row after row.
  std::vector<std::string> Column(std::size_t c) const {
    std::vector<std::string> texts;
    for (const auto& row : rows) texts.push_back(c < row.size() ? row[c] : "<missing>");
    return texts;
  }
};

}  // namespace rimag::cli::test
