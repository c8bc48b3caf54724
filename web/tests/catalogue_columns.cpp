// Prints how rimag-cli batch lays out a catalogue with the header given as arguments, as JSON,
// so that the tests of the page's module write its rows in the same columns:
//   {"inputs":[[field,column],...],"results":[[name,field],...]}
#include <iostream>
#include <string>
#include <vector>

#include "batch/batch_layout.h"

int main(int argc, char** argv) {
  std::vector<rimag::cli::TableColumn> header;
  for (int k = 1; k < argc; ++k) {
    rimag::cli::TableColumn column;
    column.name = argv[k];
    header.push_back(column);
  }
  const rimag::cli::LayoutOrError planned = rimag::cli::PlanBatchLayout(header, {}, false, {});
  if (!planned.layout) {
    std::cerr << "catalogue_columns: " << planned.error << "\n";
    return 1;
  }
  std::cout << "{\"inputs\":[";
  const char* separator = "";
  for (const auto& input : planned.layout->inputs) {
    std::cout << separator << "[" << input.field << "," << input.column << "]";
    separator = ",";
  }
  std::cout << "],\"results\":[";
  separator = "";
  for (const auto& result : planned.layout->results) {
    // The result columns' names are plain ASCII words.
    std::cout << separator << "[\"" << result.name << "\"," << result.field << "]";
    separator = ",";
  }
  std::cout << "]}\n";
  return 0;
}
