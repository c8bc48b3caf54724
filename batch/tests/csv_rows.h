// The rows of a CSV text (of `delimiter`-separated cells) as the batch's strict reader reads them,
// for the tests that compare what was written; a fault in the text fails the test.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tables/csv_reader.h"

namespace rimag::cli::test {

inline std::vector<std::vector<std::string>> ParseCsv(std::string_view text, char delimiter = ',') {
  std::vector<std::vector<std::string>> rows;
  TableHandlers handlers;
  handlers.on_row = [&rows](const std::vector<TableCell>& cells, long) {
    std::vector<std::string>& row = rows.emplace_back();
    for (const TableCell& cell : cells) row.push_back(cell.text);
  };
  handlers.on_bad_row = [](const TableFault& fault) {
    ADD_FAILURE() << "line " << fault.position << ": " << fault.message;
  };
  CsvReader reader(std::move(handlers));
  reader.TakeNoHeader();  // the header's record is a row like the others
  reader.SetDelimiter(delimiter);
  reader.Feed(text);
  long unclosed = 0;
  EXPECT_TRUE(reader.Finish(unclosed));
  return rows;
}

}  // namespace rimag::cli::test
