// The CSV reader hands its table on through TableHandlers as every reader does: the header, the
// rows with the lines on which they start, the records it cannot read as bad rows after which it
// goes on, and a header it cannot take as a fault that ends the table.
#include "tables/csv_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace rimag::cli {
namespace {

struct ReadAs {
  // Borrowed, not copied: the columns have to outlive the call to Read.
  const std::vector<TableColumn>* expected_columns = nullptr;  // ECSV's header
  bool no_header = false;                                      // a piece after the header
  long first_line = 1;
};

std::string FaultText(const TableFault& fault) {
  std::string text = "line " + std::to_string(fault.position);
  if (fault.cell != kWholeRecord) text += " cell " + std::to_string(fault.cell);
  if (fault.found_on_line > fault.position) text += " to " + std::to_string(fault.found_on_line);
  if (fault.in_header) text += " (header)";
  return text + ": " + fault.message;
}

// What the reader hands on, one text for each call in order, `text` fed `step` bytes at a time.
std::vector<std::string> Read(std::string_view text, std::size_t step, const ReadAs& as) {
  // The handlers hold a reference to this list, so it is declared before the reader and outlives
  // it.
  std::vector<std::string> events;
  TableHandlers handlers;
  handlers.on_header = [&events](const std::vector<TableColumn>& columns) {
    std::string event = "header";
    for (const TableColumn& column : columns) {
      event += " [" + column.name + (column.datatype.empty() ? "" : ":" + column.datatype) + "]";
    }
    events.push_back(event);
  };
  handlers.on_row = [&events](const std::vector<TableCell>& cells, long line) {
    std::string event = "row " + std::to_string(line);
    // Null and empty cells are written differently, so that one cannot pass for the other: the
    // empty last cell of "HD 2," is expected as "[]", not "null[]".
    for (const TableCell& cell : cells) event += (cell.is_null ? " null[" : " [") + cell.text + "]";
    events.push_back(event);
  };
  handlers.on_bad_row = [&events](const TableFault& fault) {
    EXPECT_EQ(fault.kind, fault.message) << "bad rows are counted by what is said of them";
    events.push_back("bad " + FaultText(fault));
  };
  handlers.on_fault = [&events](const TableFault& fault) {
    events.push_back("fault " + FaultText(fault));
  };
  CsvReader reader(std::move(handlers));
  // The first line, the expected columns and the missing header all have to be set before the
  // first byte is fed, since they decide how the first record is read and numbered.
  reader.SetFirstLine(as.first_line);
  if (as.expected_columns) reader.ExpectColumns(*as.expected_columns);
  if (as.no_header) reader.TakeNoHeader();
  // substr shortens the last piece to what is left. The step must not be 0, or the loop would
  // never end.
  for (std::size_t at = 0; at < text.size(); at += step) reader.Feed(text.substr(at, step));
  // An open quote is told by Finish's result and not through a handler, so it gets an event of its
  // own, after those the handlers added.
  if (long unclosed = 0; !reader.Finish(unclosed)) {
    events.push_back("unclosed from line " + std::to_string(unclosed));
  }
  return events;
}

// The expected messages are taken from the reader's own descriptions, so rewording one does not
// break the tests.
const std::string kQuoteInUnquoted(DescribeCsvFault(CsvFault::kQuoteInUnquotedCell));
const std::string kTextAfterQuote(DescribeCsvFault(CsvFault::kTextAfterClosingQuote));
const std::string kTooManyCells(DescribeCsvFault(CsvFault::kTooManyCells));

TEST(CsvReader, HandsOnTheHeaderRowsAndBadRowsWithTheirLines) {
  std::vector<TableColumn> ecsv_columns(2);
  ecsv_columns[0].name = "name";
  ecsv_columns[0].datatype = "string";
  ecsv_columns[1].name = "V";
  ecsv_columns[1].datatype = "float64";
  // n commas part n + 1 cells, all of them empty here. The fault belongs to the record as a whole,
  // so the event expected for it names no cell.
  const std::string many_cells(kMaxRecordCells, ',');  // one cell more than a record may hold
  const struct {
    const char* name;
    std::string text;
    ReadAs as;
    std::vector<std::string> events;
  } cases[] = {
      {"the first record names the columns; a row starts on the line of its first byte",
       "\xEF\xBB\xBFname,V\r\n\"HD\n1\",9.1\r\n\r\nHD 2,\r\n",
       {},
       {"header [name] [V]", "row 2 [HD\n1] [9.1]", "row 5 [HD 2] []"}},
      {"a bad row names its cell and the line the fault is on; the next line is read",
       "name,V\nHD 1,9\"1\n\"HD\n2\"x,9\nHD 3,9.3\n" + many_cells + "\nHD 4,9.4",
       {},
       {"header [name] [V]", "bad line 2 cell 1: " + kQuoteInUnquoted,
        "bad line 3 cell 0 to 4: " + kTextAfterQuote, "row 5 [HD 3] [9.3]",
        "bad line 6: " + kTooManyCells, "row 7 [HD 4] [9.4]"}},
      {"a bad header ends the table: nothing after it is handed on",
       "name,\"V\"x\nHD 1,9.1\n",
       {},
       {"fault line 1 cell 1 (header): " + kTextAfterQuote}},
      {"the names a header before the CSV gave: the columns handed on are that header's",
       "name,V\nHD 1,9.1\n",
       {.expected_columns = &ecsv_columns, .first_line = 12},
       {"header [name:string] [V:float64]", "row 13 [HD 1] [9.1]"}},
      {"a line of names that does not match that header ends the table",
       "name,Vmag\nHD 1,9.1\n",
       {.expected_columns = &ecsv_columns, .first_line = 12},
       {"fault line 12: the line of column names does not match the names of the header "
        "above it"}},
      {"a piece after the header: its first record is a row, on the line it was given",
       "HD 1,9.1\n\"HD\n2\",9.2",
       {.no_header = true, .first_line = 40},
       {"row 40 [HD 1] [9.1]", "row 41 [HD\n2] [9.2]"}},
      {"a quote left open at the end is told by Finish, not handed on",
       "name,V\nHD 1,\"9.1\n",
       {},
       {"header [name] [V]", "unclosed from line 2"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Fed whole, in a single piece.
    EXPECT_EQ(Read(c.text, c.text.size(), c.as), c.events);
    // Single bytes put a cut at every possible place: inside the byte order mark, between \r and
    // \n, and right after a closing quote, where the reader cannot yet know what follows. The
    // events have to be the same, line numbers included.
    EXPECT_EQ(Read(c.text, 1, c.as), c.events) << "fed a byte at a time";
  }
}

}  // namespace
}  // namespace rimag::cli
