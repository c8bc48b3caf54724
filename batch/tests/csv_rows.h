// The rows of a CSV text (of `delimiter`-separated cells) as the batch's strict reader reads them,
// for the tests that compare what was written; a fault in the text fails the test.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "tables/csv_reader.h"

namespace rimag::cli::test {

inline std::vector<std::vector<std::string>> ParseCsv(std::string_view text, char delimiter = ',') {
  std::vector<std::vector<std::string>> rows;
  CsvReader reader([&rows](const std::vector<std::string>& cells, long) { rows.push_back(cells); },
                   [](CsvFault fault, long line, long, std::size_t) {
                     ADD_FAILURE() << "line " << line << ": " << DescribeCsvFault(fault);
                   });
  reader.SetDelimiter(delimiter);
  reader.Feed(text);
  long unclosed = 0;
  EXPECT_TRUE(reader.Finish(unclosed));
  return rows;
}

}  // namespace rimag::cli::test
