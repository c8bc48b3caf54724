#include <gtest/gtest.h>

#ifndef _WIN32
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "batch/batch_command.h"
#include "batch/batch_run.h"
#include "batch_in_memory.h"
#include "calc/escaped_text.h"
#include "csv_rows.h"
#include "fits_fixture.h"
#include "tables/csv_reader.h"
#include "tables/csv_writer.h"
#include "test_support/test_folder.h"

#ifndef _WIN32
#include "terminal_run.h"
#endif

namespace rimag::cli {
namespace {

namespace fs = std::filesystem;

using test::ParseCsv;

std::string ReadFile(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

void WriteFile(const fs::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

void ExpectSameCells(const std::string& actual, const std::string& expected) {
  const auto actual_rows = ParseCsv(actual);
  const auto expected_rows = ParseCsv(expected);
  ASSERT_EQ(actual_rows.size(), expected_rows.size());
  for (std::size_t r = 0; r < expected_rows.size(); ++r) {
    ASSERT_EQ(actual_rows[r].size(), expected_rows[r].size()) << "row " << r;
    for (std::size_t c = 0; c < expected_rows[r].size(); ++c) {
      EXPECT_EQ(actual_rows[r][c], expected_rows[r][c])
          << "row " << r << ", column " << expected_rows[0][c];
    }
  }
}

// The messages without the warnings about missing B and B-V columns that come before them.
std::string WithoutWarnings(const std::string& messages) {
  std::string kept;
  std::istringstream lines(messages);
  for (std::string line; std::getline(lines, line);) {
    if (!line.starts_with("rimag-cli batch: line 1: warning: ")) kept += line + '\n';
  }
  return kept;
}

const std::string kFixture = ReadFile(RIMAG_TEST_DATA "/pairs.csv");
const std::string kFixtureMarked = ReadFile(RIMAG_TEST_DATA "/pairs_marked.csv");

// The expected output with its error column and the bad row taken out.
std::string WithoutBadRowAndErrorColumn(const std::string& marked) {
  std::string out;
  std::istringstream lines(marked);
  for (std::string line; std::getline(lines, line);) {
    if (line.starts_with("Bad,")) continue;
    out += line.substr(0, line.rfind(',')) + '\n';
  }
  return out;
}

TEST(Batch, TheFixtureCatalogueGivesTheExpectedCellsWhateverTheChunking) {
  for (const std::size_t chunk : {std::size_t{1} << 20, std::size_t{1}, std::size_t{7}}) {
    SCOPED_TRACE(chunk);
    const BatchResult run = RunInMemory(kFixture, OnError::kMark, chunk);
    EXPECT_EQ(run.status, kBatchExitRowsLeftOutOrMarked);
    ExpectSameCells(run.out, kFixtureMarked);
    EXPECT_EQ(run.out, kFixtureMarked);  // minimal quoting: byte for byte as well
  }
}

TEST(Batch, StopSkipAndMarkOnABadRow) {
  const std::string message =
      "rimag-cli batch: row 4 (line 5), column B1: not a number: \"12,3\"\n";
  const std::string good_rows = WithoutBadRowAndErrorColumn(kFixtureMarked);

  const BatchResult stop = RunInMemory(kFixture, OnError::kStop);
  EXPECT_EQ(stop.status, kBatchExitStopped);
  EXPECT_EQ(stop.messages, message);
  // The complete rows before the bad one, and nothing of it or after it.
  EXPECT_EQ(stop.out, good_rows.substr(0, good_rows.find("Last,")));

  const BatchResult skip = RunInMemory(kFixture, OnError::kSkip);
  EXPECT_EQ(skip.status, kBatchExitRowsLeftOutOrMarked);
  EXPECT_EQ(skip.messages, message + "rimag-cli batch: 5 rows read, 4 written, 1 skipped\n");
  EXPECT_EQ(skip.out, good_rows);

  const BatchResult mark = RunInMemory(kFixture, OnError::kMark);
  EXPECT_EQ(mark.messages, message + "rimag-cli batch: 5 rows read, 5 written, 1 marked\n");

  // One row is "1 row".
  EXPECT_EQ(RunInMemory("V,B-V\nx,0.5\n", OnError::kSkip).messages,
            "rimag-cli batch: row 1 (line 2), column V: not a number: \"x\"\n"
            "rimag-cli batch: 1 row read, 0 written, 1 skipped\n");

  const std::string clean = "V1,V2\n10,10\n";
  for (const OnError mode : {OnError::kStop, OnError::kSkip, OnError::kMark}) {
    EXPECT_EQ(RunInMemory(clean, ColourlessAllowed(mode)).status, kBatchExitDone);
  }
}

TEST(Batch, FailuresOfTheCalculationNameTheirColumn) {
  const struct {
    const char* input;
    const char* message;
  } cases[] = {
      {"V1,V2\n1E308,0\n", "rimag-cli batch: row 1 (line 2), column star1_IcVI: overflow\n"},
      {"V1,V2\n1000,1000\n", "rimag-cli batch: row 1 (line 2), column combined_V: no logarithm\n"},
      {"V 1 , BV2,V2\n1e400,0,1\n",
       "rimag-cli batch: row 1 (line 2), column V 1 : overflow: \"1e400\"\n"},
      {"V,B\n9,abc\n", "rimag-cli batch: row 1 (line 2), column B: not a number: \"abc\"\n"},
      {"id,V1,V2\n\"two\nlines\",x,1\n",
       "rimag-cli batch: row 1 (line 2), column V1: not a number: \"x\"\n"},
      {"id,V1,V2\n\"two\nlines\",1,1\n3,x,1\n",
       "rimag-cli batch: row 2 (line 4), column V1: not a number: \"x\"\n"},
      {"V1,V2\n\n\n1,1\nx,1\n",
       "rimag-cli batch: row 2 (line 5), column V1: not a number: \"x\"\n"},
  };
  for (const auto& c : cases) {
    const BatchResult run = RunInMemory(c.input, ColourlessAllowed(OnError::kStop));
    EXPECT_EQ(run.status, kBatchExitStopped) << c.input;
    EXPECT_EQ(WithoutWarnings(run.messages), c.message) << c.input;
  }
}

TEST(Batch, RaggedRowsAreReportedAndNothingOfThemIsLost) {
  const std::string input = "name,V1,V2\nshort,10\nlong,10,10,extra\n";
  const BatchResult stop = RunInMemory(input, ColourlessAllowed(OnError::kStop));
  EXPECT_EQ(stop.status, kBatchExitStopped);
  EXPECT_EQ(WithoutWarnings(stop.messages),
            "rimag-cli batch: row 1 (line 2): ragged row: 2 cells where the header has 3\n");

  const BatchResult mark = RunInMemory(input, ColourlessAllowed(OnError::kMark));
  const auto rows = ParseCsv(mark.out);
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[1][0], "short");
  EXPECT_EQ(rows[1][2], "");  // padded to the header's width
  EXPECT_EQ(rows[1][3 + 23], "row 1 (line 2): ragged row: 2 cells where the header has 3");
  ASSERT_EQ(rows[2].size(), 3 + 23 + 2u);
  EXPECT_EQ(rows[2][3 + 23], "extra");  // kept after the result columns
  EXPECT_EQ(rows[2].back(),
            "row 2 (line 3): ragged row: 4 cells where the header has 3");  // still last
}

TEST(Batch, HeaderProblemsAreErrorsBeforeAnyOutput) {
  const struct {
    const char* input;
    const char* message;
  } cases[] = {
      {"name,mag\nx,1\n", "neither a V column"},
      {"V,V1\n1,1\n", "both a V and a V1 column"},
      {"V1,B-V1,BV1\n1,2,3\n", "give the same input"},
      {"V1,V2,star1_R\n1,2,3\n", "has the name of the result column \"star1_R\""},
      {"V, r \n1,2\n", "has the name of the result column \"R\""},
      {"", "the input is empty"},
  };
  for (const auto& c : cases) {
    const BatchResult run = RunInMemory(c.input, ColourlessAllowed(OnError::kMark));
    EXPECT_EQ(run.status, kExitCannotRun) << c.input;
    EXPECT_EQ(run.out, "") << c.input;
    EXPECT_NE(run.messages.find(c.message), std::string::npos) << run.messages;
  }
  const BatchResult error_column =
      RunInMemory("V1,V2,error\n1,2,3\n", ColourlessAllowed(OnError::kMark));
  EXPECT_EQ(error_column.status, kExitCannotRun);
  EXPECT_EQ(RunInMemory("V1,V2,error\n1,2,3\n", ColourlessAllowed(OnError::kStop)).status,
            kBatchExitDone);
}

// A text in a message (a header name, a cell, a file name) can neither make a line of its own
// nor reach the terminal as a control sequence: each message stays one line, escaped as the
// fields output escapes texts.
void ExpectOneLineEach(const std::string& messages, std::size_t lines, const std::string& shown) {
  EXPECT_EQ(std::count(messages.begin(), messages.end(), '\n'), static_cast<long>(lines))
      << messages;
  EXPECT_EQ(messages.find('\x1b'), std::string::npos) << messages;
  EXPECT_EQ(messages.find("\xC2\x9B"), std::string::npos) << messages;
  EXPECT_NE(messages.find(shown), std::string::npos) << messages;
}

TEST(Batch, HeaderNamesAndCellsInMessagesAreEscaped) {
  const std::string forged =
      "x\nrimag-cli batch: 0 rows read\x1b[2J\xC2\x9B"
      "31m";
  const std::string shown = "x\\nrimag-cli batch: 0 rows read\\x1b[2J\\xc2\\x9b31m";
  const struct {
    std::string input;
    std::size_t lines;  // with the summing-up line of --on-error=skip
  } cases[] = {
      // A stray quote in the column: the message names the column.
      {"V1,V2,\"" + forged + "\"\n1,1,a\"b\n", 2},
      // A cell that is no number.
      {"V\n\"" + forged + "\"\n", 2},
  };
  for (const auto& c : cases) {
    const BatchResult run = RunInMemory(c.input, ColourlessAllowed(OnError::kSkip));
    EXPECT_EQ(run.status, kBatchExitRowsLeftOutOrMarked) << run.messages;
    ExpectOneLineEach(WithoutWarnings(run.messages), c.lines, shown);
  }
  // A header refused for two columns of one input: the names may differ only in blanks, a
  // tab among them.
  const BatchResult refused = RunInMemory("V1,V2,B-V1\t,BV1\n", ColourlessAllowed(OnError::kStop));
  EXPECT_EQ(refused.status, kExitCannotRun);
  ExpectOneLineEach(refused.messages, 1, "the columns \"B-V1\\t\" and \"BV1\" give the same input");
}

// A reader's fault ends the table after the rows before it, and the message says where: the
// row and, when the fault names one, the column, escaped as every text in a message is.
TEST(Batch, AReadersFaultNamesItsRowAndColumn) {
  struct Case {
    TableFault fault;
    const char* message;
  };
  const Case cases[] = {
      {{"a cell that is not a number", 2, "V"},
       "rimag-cli batch: row 2, column V: a cell that is not a number\n"},
      {{"cut short", 2}, "rimag-cli batch: row 2: cut short\n"},
      {{"no such column", 0, "B\x1b-V"}, "rimag-cli batch: column B\\x1b-V: no such column\n"},
      {{"cannot open it", 0}, "rimag-cli batch: cannot open it\n"},
  };
  for (const Case& c : cases) {
    const BatchResult result = RunFed({.on_error = OnError::kSkip}, [&c](BatchRun& run) {
      run.CountRows();
      TableHandlers handlers = run.Handlers();
      handlers.on_header({{"V", "", "", "double"}, {"B-V", "", "", "double"}});
      handlers.on_row({{"9.1", false}, {"0.5", false}}, 1);
      handlers.on_fault(c.fault);
    });
    EXPECT_EQ(result.status, kExitCannotRun) << c.message;
    EXPECT_EQ(result.messages, c.message);
    EXPECT_EQ(std::count(result.out.begin(), result.out.end(), '\n'), 2)
        << "the header and the row before";
  }
}

TEST(Batch, SingleStarsRunOnlyTheStarPass) {
  // An empty B-V without a B column is the empty text, as in the window, only when asked for.
  const std::string input = "\xEF\xBB\xBFStar,V,BV\r\nA,10.5,0.3\r\nB,9,\r\n";
  const BatchResult no_colour = RunInMemory(input, OnError::kStop);
  EXPECT_EQ(no_colour.status, kBatchExitStopped);
  EXPECT_NE(no_colour.messages.find("row 2 (line 3): no colour: B and B-V are both empty"),
            std::string::npos)
      << no_colour.messages;
  // The output in the input's byte-order mark and line ends, or plain when asked for.
  const BatchResult run = RunInMemory(
      input,
      BatchSettings{.on_error = OnError::kStop, .empty_as_initial = true, .plain_csv = true});
  EXPECT_EQ(run.status, kBatchExitDone);
  EXPECT_EQ(run.out,
            "Star,V,BV,B_out,BV_out,R,I,Rc,IcVI,U,Ic236\n"
            "A,10.5,0.3,10.8,0.3,10.3076,10.15164,10.35,10.2,10.862,10.092\n"
            "B,9,,9,,8.96,8.949,9,9,9.08,9\n");
  const BatchResult kept =
      RunInMemory(input, BatchSettings{.on_error = OnError::kStop, .empty_as_initial = true});
  EXPECT_EQ(kept.out,
            "\xEF\xBB\xBFStar,V,BV,B_out,BV_out,R,I,Rc,IcVI,U,Ic236\r\n"
            "A,10.5,0.3,10.8,0.3,10.3076,10.15164,10.35,10.2,10.862,10.092\r\n"
            "B,9,,9,,8.96,8.949,9,9,9.08,9\r\n");
}

TEST(Batch, CellsPassThroughByteForByteInAnyEncoding) {
  // A star name in Shift_JIS ("佐藤"), blanks around a cell, and quotes inside a quoted name.
  const std::string input =
      "name,V1, memo ,V2\n\x8d\xb2\x93\xa1,10,  two blanks  ,9\n\"said \"\"hi\"\"\",10,x,9\n";
  const BatchResult run = RunInMemory(input, ColourlessAllowed(OnError::kStop));
  ASSERT_EQ(run.status, kBatchExitDone);
  EXPECT_TRUE(run.out.starts_with("name,V1, memo ,V2,star1_B"));
  EXPECT_NE(run.out.find("\n\x8d\xb2\x93\xa1,10,  two blanks  ,9,"), std::string::npos);
  EXPECT_NE(run.out.find("\n\"said \"\"hi\"\"\",10,x,9,"), std::string::npos);
}

// The writer tests eight bytes at a time for a character that needs quotes: each one is put at
// every place of cells of 1 to 24 bytes, among fillers that come close to them (blank, plus,
// tab, bytes above 0x7F), and must be quoted there; the fillers alone must not be.
TEST(CsvCell, IsQuotedWhereverItsSpecialCharacterStands) {
  const std::string fillers[] = {"abc", " +\t", "\x8d\xb2\xff", "9.5e-07"};
  for (const std::string& filler : fillers) {
    for (std::size_t size = 1; size <= 24; ++size) {
      std::string plain;
      for (std::size_t k = 0; k < size; ++k) plain += filler[k % filler.size()];
      CsvBuffer out;
      out.AppendCell(plain);
      EXPECT_EQ(out.view(), plain);
      for (std::size_t place = 0; place < size; ++place) {
        for (const char special : {',', '"', '\r', '\n'}) {
          std::string cell = plain;
          cell[place] = special;
          std::string expected = "\"";
          for (const char c : cell) expected += c == '"' ? std::string("\"\"") : std::string(1, c);
          expected += '"';
          out.clear();
          out.AppendCell(cell);
          EXPECT_EQ(out.view(), expected) << "size " << size << ", place " << place;
        }
      }
    }
  }
}

TEST(Batch, AQuotedCellLeftOpenAtTheEndIsReported) {
  const BatchResult run =
      RunInMemory("name,V1,V2\nA,10,9\n\"B,10,9\n", ColourlessAllowed(OnError::kSkip));
  EXPECT_EQ(run.status, kBatchExitStopped);
  EXPECT_NE(run.messages.find("line 3: a quoted cell is not closed"), std::string::npos);
}

// Quotes that do not follow the rules make their row a bad one; the rows around it, and after
// it, are read as they stand, whatever the chunking and the line ends.
TEST(Batch, StrayQuotesMakeABadRowAndTheOtherRowsAreStillWritten) {
  const std::string input = "name,V\na,1\n\"b\" star,2\nc,3\nd,4\ne,5\nf \"x\",6\ng,7\n";
  const std::string after_quote =
      "row 2 (line 3), column name: text after the closing quote of a cell (a cell with quotes is "
      "quoted whole, the quotes inside doubled)";
  const std::string messages = "rimag-cli batch: " + after_quote +
                               "\n"
                               "rimag-cli batch: row 6 (line 7), column name: a quote inside a "
                               "cell that does not start with one "
                               "(a cell with quotes is quoted whole, the quotes inside doubled)\n";
  for (const std::string_view line_end : {"\n", "\r\n", "\r"}) {
    std::string text = input;
    for (std::size_t at = 0; (at = text.find('\n', at)) != std::string::npos;) {
      text.replace(at, 1, line_end);
      at += line_end.size();
    }
    for (const std::size_t chunk : {std::size_t{1} << 20, std::size_t{1}, std::size_t{5}}) {
      SCOPED_TRACE(::testing::Message() << "line end " << line_end.size() << ", chunk " << chunk);
      const BatchResult skip = RunInMemory(text, ColourlessAllowed(OnError::kSkip), chunk);
      EXPECT_EQ(skip.status, kBatchExitRowsLeftOutOrMarked);
      EXPECT_EQ(WithoutWarnings(skip.messages),
                messages + "rimag-cli batch: 7 rows read, 5 written, 2 skipped\n");
      std::vector<std::string> names;
      for (const auto& row : ParseCsv(skip.out)) names.push_back(row[0]);
      ASSERT_EQ(names, (std::vector<std::string>{"name", "a", "c", "d", "e", "g"}));
      EXPECT_EQ(ParseCsv(skip.out)[5][1], "7");

      const BatchResult mark = RunInMemory(text, ColourlessAllowed(OnError::kMark), chunk);
      const auto rows = ParseCsv(mark.out);
      ASSERT_EQ(rows.size(), 8u);  // the header and one row for every row read
      EXPECT_EQ(rows[2][0], "");
      EXPECT_EQ(rows[2].back(), after_quote);  // the error column without the prefix
      EXPECT_EQ(rows[3][0], "c");
      EXPECT_EQ(rows[7][0], "g");

      const BatchResult stop = RunInMemory(text, ColourlessAllowed(OnError::kStop), chunk);
      EXPECT_EQ(stop.status, kBatchExitStopped);
      EXPECT_EQ(ParseCsv(stop.out).size(), 2u);  // the header and a
    }
  }
  const BatchResult header = RunInMemory("name,\"V\"1\na,1\n", ColourlessAllowed(OnError::kMark));
  EXPECT_EQ(header.status, kExitCannotRun);
  EXPECT_EQ(header.out, "");
  EXPECT_TRUE(header.messages.starts_with(
      "rimag-cli batch: line 1, the header: text after the closing quote"))
      << header.messages;
}

// A cell or a row longer than the limit is a bad row of its own; reading goes on at the next
// line end, so that the rows after it are still read, and nothing of it is held.
TEST(Batch, CellsAndRowsLongerThanTheLimitAreBadRows) {
  const std::string long_cell(kMaxCellBytes + 10, 'x');
  std::string long_row;
  while (long_row.size() <= kMaxRecordBytes) long_row += std::string(39, 'r') + ',';
  std::string swallowed;
  while (swallowed.size() <= kMaxCellBytes) swallowed += "swallowed,1,1\n";
  const struct {
    std::string row;
    std::string message;
  } cases[] = {
      {long_cell + ",1,1\n",
       "rimag-cli batch: row 2 (line 3), column name: a cell longer than 1 MiB (1048576 bytes)\n"},
      {"\"" + long_cell + "\n" + long_cell + "\",1,1\n",
       "rimag-cli batch: row 2 (line 3), column name: a cell longer than 1 MiB (1048576 bytes)\n"},
      {"a," + long_row + "1\n",
       "rimag-cli batch: row 2 (line 3): a row longer than 2 MiB (2097152 bytes)\n"},
      {"a," + std::string(kMaxRecordCells, ',') + "\n",
       "rimag-cli batch: row 2 (line 3): a row of more than 65536 cells\n"},
      {"a," + std::string(kMaxRecordCells * 3, ',') + "\n",
       "rimag-cli batch: row 2 (line 3): a row of more than 65536 cells\n"},
      // A quote left open takes in the rows after it, up to the limit.
      {"\"open,1,1\n" + swallowed,
       "rimag-cli batch: row 2 (line 3), column name: a cell longer than 1 MiB (1048576 bytes), "
       "running on "
       "to line " +
           std::to_string(3 + kMaxCellBytes / 14) + " (a quote left open?)\n"},
  };
  for (const auto& c : cases) {
    const std::string input = "name,V1,V2\nbefore,1,1\n" + c.row + "after,2,2\n";
    for (const std::size_t chunk : {std::size_t{1} << 20, std::size_t{4093}}) {
      SCOPED_TRACE(::testing::Message() << c.message << ", chunk " << chunk);
      const BatchResult skip = RunInMemory(input, ColourlessAllowed(OnError::kSkip), chunk);
      EXPECT_EQ(skip.status, kBatchExitRowsLeftOutOrMarked);
      const std::string messages = WithoutWarnings(skip.messages);
      EXPECT_EQ(messages.substr(0, messages.find('\n') + 1), c.message);
      const auto rows = ParseCsv(skip.out);
      ASSERT_GE(rows.size(), 3u);
      EXPECT_EQ(rows[1][0], "before");
      EXPECT_EQ(rows.back()[0], "after");
      for (const auto& row : rows) EXPECT_LT(row[0].size(), 100u);
    }
  }
  // Up to the limit a cell is read as any other.
  const std::string longest(kMaxCellBytes - 16, 'y');
  const BatchResult fits =
      RunInMemory("name,V1,V2\n\"" + longest + "\",1,1\n", ColourlessAllowed(OnError::kStop));
  EXPECT_EQ(fits.status, kBatchExitDone);
  const auto fitting_rows = ParseCsv(fits.out);
  ASSERT_EQ(fitting_rows.size(), 2u);
  EXPECT_EQ(fitting_rows[1][0], longest);
}

// Line numbers count LF, CRLF and a lone CR alike, also inside quoted cells and when a CRLF is
// cut between two chunks.
TEST(Batch, LineNumbersCountEveryKindOfLineEnd) {
  const struct {
    const char* input;
    const char* message;
  } cases[] = {
      {"V1,V2\r1,1\r1,1\rx,1\r",
       "rimag-cli batch: row 3 (line 4), column V1: not a number: \"x\"\n"},
      {"V1,V2\r\n1,1\r\rx,1\r\n",
       "rimag-cli batch: row 2 (line 4), column V1: not a number: \"x\"\n"},
      {"V1,V2\n1,1\r\n\r1,1\rx,1",
       "rimag-cli batch: row 3 (line 5), column V1: not a number: \"x\"\n"},
      {"id,V1,V2\r\"two\rlines\",x,1\r",
       "rimag-cli batch: row 1 (line 2), column V1: not a number: \"x\"\n"},
      {"id,V1,V2\r\"a\r\nb\rc\",1,1\rd,x,1\r",
       "rimag-cli batch: row 2 (line 5), column V1: not a number: \"x\"\n"},
      {"V1,V2\r1,1\r\"1\"x,1\r",
       "rimag-cli batch: row 2 (line 3), column V1: text after the closing quote"},
      {"V1,V2\r1,1\r\"x\r\r", "rimag-cli batch: line 3: a quoted cell is not closed"},
  };
  for (const auto& c : cases) {
    for (const std::size_t chunk : {std::size_t{1} << 20, std::size_t{1}, std::size_t{2}}) {
      SCOPED_TRACE(::testing::Message() << c.input << ", chunk " << chunk);
      const BatchResult run = RunInMemory(c.input, ColourlessAllowed(OnError::kStop), chunk);
      EXPECT_EQ(run.status, kBatchExitStopped);
      EXPECT_TRUE(WithoutWarnings(run.messages).starts_with(c.message)) << run.messages;
    }
  }
}

// The last line of messages, with its line end.
std::string LastLine(const std::string& text) {
  const std::size_t last = text.size() < 2 ? std::string::npos : text.rfind('\n', text.size() - 2);
  return text.substr(last == std::string::npos ? 0 : last + 1);
}

// A spreadsheet's CSV as Excel saves it in a decimal-comma locale: ';' between cells, 9,10, a
// byte-order mark and CRLF. It is read by its header line and written back in the same form,
// on one thread or several; --plain-csv writes RFC 4180's form, --delimiter forces the
// separator.
TEST(Batch, ASpreadsheetsDialectIsReadAndKept) {
  const std::string with_points = "HIP,name,Vmag,B-V\n1,\"a;b\",9.10,0.482\n2,c,x,0.3\n";
  const BatchResult plain = RunInMemory(with_points, OnError::kMark);
  ASSERT_EQ(plain.status, kBatchExitRowsLeftOutOrMarked);
  // The same table in the dialect: every cell's point a comma, ';' between them.
  std::string expected = "\xEF\xBB\xBF";
  for (const std::vector<std::string>& row : ParseCsv(plain.out)) {
    for (std::size_t k = 0; k < row.size(); ++k) {
      std::string cell = row[k];
      if (k != row.size() - 1) std::replace(cell.begin(), cell.end(), '.', ',');
      std::string written;
      for (const char c : cell) written += c == '"' ? std::string("\"\"") : std::string(1, c);
      const bool quoted = cell.find_first_of(";\"") != std::string::npos;
      expected += (k > 0 ? ";" : "") + (quoted ? "\"" + written + "\"" : cell);
    }
    expected += "\r\n";
  }
  const std::string spreadsheet =
      "\xEF\xBB\xBFHIP;name;Vmag;B-V\r\n1;\"a;b\";9,10;0,482\r\n2;c;x;0,3\r\n";
  for (const BatchSettings& settings :
       {BatchSettings{.on_error = OnError::kMark},
        BatchSettings{.on_error = OnError::kMark, .jobs = 3, .chunk_bytes = 1}}) {
    for (const std::size_t chunk : {std::size_t{1} << 20, std::size_t{1}}) {
      SCOPED_TRACE(::testing::Message() << "jobs " << settings.jobs << ", chunk " << chunk);
      const BatchResult run = RunInMemory(spreadsheet, settings, chunk);
      EXPECT_EQ(run.status, kBatchExitRowsLeftOutOrMarked) << run.messages;
      EXPECT_EQ(run.out, expected);
    }
  }
  const BatchResult as_plain =
      RunInMemory(spreadsheet, BatchSettings{.on_error = OnError::kMark, .plain_csv = true});
  const auto plain_rows = ParseCsv(plain.out);
  const auto rows = ParseCsv(as_plain.out);
  ASSERT_EQ(rows.size(), plain_rows.size());
  EXPECT_EQ(rows[1][2], "9,10");            // the input's cells as they were
  EXPECT_EQ(rows[1][4], plain_rows[1][4]);  // the results with decimal points
  EXPECT_EQ(rows[0], plain_rows[0]);

  // A header whose first name holds a comma is told ';'-separated only when asked.
  const std::string comma_in_name = "Star, name;V;B-V\nA;9,1;0,5\n";
  const BatchResult told = RunInMemory(comma_in_name, OnError::kStop);
  EXPECT_EQ(told.status, kExitCannotRun);
  const BatchResult forced =
      RunInMemory(comma_in_name, BatchSettings{.on_error = OnError::kStop, .delimiter = ';'});
  EXPECT_EQ(forced.status, kBatchExitDone) << forced.messages;
  // Its output quotes that name, so that it reads back as ';'-separated without being asked.
  EXPECT_TRUE(forced.out.starts_with("\"Star, name\";V;B-V;B_out;BV_out;R;")) << forced.out;
  EXPECT_NE(forced.out.find("\nA;9,1;0,5;9,6;0,5;"), std::string::npos) << forced.out;
}

// The line ends of a CSV text, those inside quoted cells left out.
std::vector<std::string> LineEndsOutsideQuotes(std::string_view text) {
  std::vector<std::string> ends;
  bool quoted = false;
  for (std::size_t at = 0; at < text.size(); ++at) {
    if (text[at] == '"') {
      quoted = !quoted;
    } else if (!quoted && text[at] == '\n') {
      ends.emplace_back("\n");
    } else if (!quoted && text[at] == '\r') {
      const bool crlf = at + 1 < text.size() && text[at + 1] == '\n';
      ends.emplace_back(crlf ? "\r\n" : "\r");
      at += crlf ? 1 : 0;
    }
  }
  return ends;
}

// A ';'-separated spreadsheet's output reads back in its own dialect, told from its header line
// as any input's is, with every cell as it was: control bytes, either dialect's separator,
// quotes and line breaks, in the header and in the rows (a computed one and a marked one), with
// the input's byte-order mark and each of the three line ends, on one thread or several.
TEST(Batch, ADialectsOutputReadsBackWithTheSameCells) {
  const std::string cells[] = {
      std::string("nul\0byte", 8),
      "\x01\x1a\x7f\x1b[0m",
      "a,b",
      "a;b",
      "say \"hi\"",
      "two\nlines",
      "two\rlines",
      "two\r\nlines",
      " blank ",
      "\xEF\xBB\xBF"
      "mark",
      "",
      "9,10",
  };
  auto quoted = [](std::string_view cell) {
    std::string text = "\"";
    for (const char c : cell) text += c == '"' ? std::string("\"\"") : std::string(1, c);
    return text + '"';
  };
  for (const std::string_view line_end : {"\n", "\r\n", "\r"}) {
    for (const std::string_view mark : {"", "\xEF\xBB\xBF"}) {
      for (const std::string& cell : cells) {
        const std::string name = "x" + cell;
        const std::string input =
            std::string(mark) + quoted(name) + ";V;B-V" + std::string(line_end) + quoted(cell) +
            ";9,1;0,5" + std::string(line_end) + quoted(cell) + ";x;0,5" + std::string(line_end);
        for (const BatchSettings& settings :
             {BatchSettings{.on_error = OnError::kMark},
              BatchSettings{.on_error = OnError::kMark, .jobs = 3, .chunk_bytes = 1}}) {
          SCOPED_TRACE(::testing::Message()
                       << "cell " << QuoteText(cell) << ", line end " << QuoteText(line_end)
                       << ", mark " << !mark.empty() << ", jobs " << settings.jobs);
          const BatchResult run = RunInMemory(input, settings);
          ASSERT_EQ(run.status, kBatchExitRowsLeftOutOrMarked) << run.messages;
          EXPECT_EQ(run.out.starts_with("\xEF\xBB\xBF"), !mark.empty());
          EXPECT_EQ(DetectCsvDialect(run.out, true)->delimiter, ';') << run.out;
          EXPECT_EQ(LineEndsOutsideQuotes(run.out),
                    std::vector<std::string>(3, std::string(line_end)))
              << run.out;
          const auto rows = ParseCsv(run.out, ';');
          ASSERT_EQ(rows.size(), 3u) << run.out;
          EXPECT_EQ(rows[0][0], name);
          EXPECT_EQ(rows[1][0], cell);
          EXPECT_EQ(rows[1][1], "9,1");
          EXPECT_EQ(rows[1][3], "9,6");  // the B written with the decimal comma
          EXPECT_EQ(rows[2][0], cell);
          // The marked row's message, its line being later where a cell holds a line break.
          EXPECT_TRUE(rows[2].back().starts_with("row 2 (line ")) << rows[2].back();
          EXPECT_TRUE(rows[2].back().ends_with("), column V: not a number: \"x\""))
              << rows[2].back();
        }
      }
    }
  }
}

// A header in which no V column is found is shown as it was read, escaped, with the separator
// that it looks split by.
TEST(Batch, AHeaderWithoutVIsShownAsReadWithTheSeparatorItLooksLike) {
  const struct {
    std::string header;
    std::string shown;
  } cases[] = {
      {"name,mag,colour", "; the header's 3 cells as read: \"name\", \"mag\", \"colour\"\n"},
      {"Star, name;V;B-V",
       "; the header's 2 cells as read: \"Star\", \" name;V;B-V\"; it looks ';'-separated: give "
       "--delimiter ';'\n"},
      {"name\tV\tB-V",
       "; the header's 1 cell as read: \"name\\tV\\tB-V\"; it looks "
       "tab-separated: give --from tsv\n"},
  };
  for (const auto& c : cases) {
    const BatchResult run = RunInMemory(c.header + "\nA,1,2\n", OnError::kStop);
    EXPECT_EQ(run.status, kExitCannotRun) << c.header;
    EXPECT_TRUE(run.messages.starts_with("rimag-cli batch: line 1: the header has neither a V "))
        << run.messages;
    EXPECT_TRUE(run.messages.ends_with(c.shown)) << run.messages;
  }
}

// The summary counts in words that agree with the count.
TEST(Batch, TheSummarySaysRowForOneAndRowsForTheRest) {
  const struct {
    const char* rows;
    const char* summary;
  } cases[] = {
      {"", "rimag-cli batch: 0 rows read, 0 written, 0 marked\n"},
      {"x,0\n", "rimag-cli batch: 1 row read, 1 written, 1 marked\n"},
      {"9,0\nx,0\n", "rimag-cli batch: 2 rows read, 2 written, 1 marked\n"},
  };
  for (const auto& c : cases) {
    const BatchResult run = RunInMemory(std::string("V,B-V\n") + c.rows, OnError::kMark);
    EXPECT_EQ(LastLine(run.messages), c.summary) << run.messages;
  }
}

// Rows of empty cells only, as spreadsheets save the rows below a table, are blank lines: not
// read, not written, not bad, on one thread or several.
TEST(Batch, RowsOfEmptyCellsOnlyAreBlankLines) {
  const std::string table = "V,B-V\r\n9.1,0.48\r\n10,0.5\r\n";
  const struct {
    const char* name;
    std::string input;
  } cases[] = {
      {"at the end", table + ",\r\n,\r\n,,,,\r\n"},
      {"between rows", "V,B-V\r\n9.1,0.48\r\n,\r\n\r\n10,0.5\r\n"},
      {"quoted empty cells", table + "\"\",\"\"\n\"\"\n"},
  };
  const BatchResult expected = RunInMemory(table, OnError::kMark);
  ASSERT_EQ(expected.status, kBatchExitDone);
  for (const auto& c : cases) {
    for (const BatchSettings& settings :
         {BatchSettings{.on_error = OnError::kMark},
          BatchSettings{.on_error = OnError::kMark, .jobs = 2, .chunk_bytes = 1}}) {
      SCOPED_TRACE(::testing::Message() << c.name << ", jobs " << settings.jobs);
      const BatchResult run = RunInMemory(c.input, settings);
      EXPECT_EQ(run.status, kBatchExitDone) << run.messages;
      EXPECT_EQ(run.out, expected.out);
      EXPECT_NE(run.messages.find("2 rows read, 2 written, 0 marked"), std::string::npos)
          << run.messages;
    }
  }
}

// A bad row is named by its row in the table, as a table viewer or a data frame numbers them,
// and by its line in the file; blank lines, rows of empty cells and the lines inside a quoted
// cell are lines but no rows. The numbers are the same in the messages and the error cells,
// on one thread or on several, whatever the output's text format.
TEST(Batch, BadRowsAreNamedByRowAndLine) {
  const std::string input =
      "name,V,B-V\n"
      "a,x,0\n"                 // row 1, line 2
      "\n"                      // line 3
      "\"two\nlines\",9,0.5\n"  // row 2, lines 4 and 5
      ",,\n"                    // line 6
      "c,9,y\n"                 // row 3, line 7
      "d,9,\n";                 // row 4, line 8
  const std::string expected_messages =
      "rimag-cli batch: row 1 (line 2), column V: not a number: \"x\"\n"
      "rimag-cli batch: row 3 (line 7), column B-V: not a number: \"y\"\n"
      "rimag-cli batch: row 4 (line 8): no colour: B and B-V are both empty\n"
      "rimag-cli batch: 4 rows read, 4 written, 3 marked\n";
  for (const TableFormat to : {TableFormat::kCsv, TableFormat::kTsv, TableFormat::kEcsv}) {
    for (const int jobs : {1, 3}) {
      SCOPED_TRACE(::testing::Message() << TableFormatName(to) << ", jobs " << jobs);
      const BatchResult run = RunInMemory(
          input, BatchSettings{.on_error = OnError::kMark,
                               .to = to,
                               .jobs = jobs,
                               .chunk_bytes = jobs > 1 ? std::size_t{1} : std::size_t{0}});
      EXPECT_EQ(run.status, kBatchExitRowsLeftOutOrMarked);
      EXPECT_EQ(WithoutWarnings(run.messages), expected_messages);
      for (const char* cell : {"row 1 (line 2), column V", "row 3 (line 7), column B-V",
                               "row 4 (line 8): no colour"}) {
        EXPECT_NE(run.out.find(cell), std::string::npos) << cell << "\n" << run.out;
      }
    }
  }
}

TEST(Batch, MissingColumnsOfAPairOrAStar) {
  const BatchResult no_v2 = RunInMemory("name,V1,B1,V3,B2\nx,10.5,11,10,10.2\n", OnError::kMark);
  EXPECT_EQ(no_v2.status, kExitCannotRun);
  EXPECT_EQ(no_v2.out, "");
  EXPECT_EQ(no_v2.messages,
            "rimag-cli batch: line 1: the header has a V1 column but no V2 column; a catalogue of "
            "pairs needs "
            "both (V1, B1, B-V1, V2, B2, B-V2)\n");

  // A star's colour from its B or its B-V column, the other completed without a word; with
  // neither, every B-V would be 0: refused, naming the columns, unless asked for.
  const struct {
    const char* header;
    bool empty_as_initial;
    int status;
    const char* messages;
  } cases[] = {
      {"V1,B1,B-V1,V2,B2,BV2", false, kBatchExitDone, ""},
      {"V,B,B-V", false, kBatchExitDone, ""},
      {"V,bv", false, kBatchExitDone, ""},
      {"V,B", false, kBatchExitDone, ""},
      {"V1,B1,V2,BV2", false, kBatchExitDone, ""},
      {"HIP,V", false, kExitCannotRun,
       "rimag-cli batch: line 1: the header has neither a B nor a B-V column (its columns: "
       "\"HIP\", \"V\"); name the colour with --column B-V=COLUMN or --column B=COLUMN, or "
       "compute every star with B-V 0 with --column B-V=none\n"},
      {"V1,B1,V2", false, kExitCannotRun,
       "rimag-cli batch: line 1: the header has neither a B2 nor a B-V2 column (its columns: "
       "\"V1\", \"B1\", \"V2\"); name the colour with --column B-V2=COLUMN or --column "
       "B2=COLUMN, or compute every star with B-V 0 with --column B-V2=none\n"},
      {"V", true, kBatchExitDone,
       "rimag-cli batch: line 1: warning: no B or B-V column: every row's B-V is the initial "
       "text \"0\"\n"},
  };
  for (const auto& c : cases) {
    const BatchResult run = RunInMemory(
        std::string(c.header) + "\n",
        BatchSettings{.on_error = OnError::kStop, .empty_as_initial = c.empty_as_initial});
    EXPECT_EQ(run.status, c.status) << c.header;
    EXPECT_EQ(run.messages, c.messages) << c.header;
  }
}

// After the first hundred, bad rows are counted by kind and summed up in one line each; with
// none listed (--quiet) only the counts are given. The row that stops a run is always given.
TEST(Batch, MessagesAboutBadRowsStopAfterAHundred) {
  std::string input = "V1,B1,B-V1,V2,B2,B-V2\n";
  for (int k = 0; k < 150; ++k) input += "x,,,1,,\n";
  for (int k = 0; k < 3; ++k) input += "1,1\n";
  input += "1,,0,1,,0\n";
  std::string listed;
  for (int k = 0; k < 100; ++k) {
    listed += "rimag-cli batch: row " + std::to_string(k + 1) + " (line " + std::to_string(k + 2) +
              "), column V1: not a number: \"x\"\n";
  }
  const BatchResult skip = RunInMemory(input, OnError::kSkip);
  EXPECT_EQ(skip.status, kBatchExitRowsLeftOutOrMarked);
  EXPECT_EQ(skip.messages, listed +
                               "rimag-cli batch: 50 more rows not listed: not a number\n"
                               "rimag-cli batch: 3 more rows not listed: ragged row\n"
                               "rimag-cli batch: 154 rows read, 1 written, 153 skipped\n");

  std::string out;
  std::ostringstream messages;
  BatchRun quiet(
      OnError::kMark,
      [&out](std::string_view bytes) {
        out.append(bytes);
        return true;
      },
      messages, 0);
  EXPECT_TRUE(quiet.Feed(input));  // marked rows never end the run
  EXPECT_EQ(quiet.Finish(), kBatchExitRowsLeftOutOrMarked);
  EXPECT_EQ(messages.str(),
            "rimag-cli batch: 150 rows not listed: not a number\n"
            "rimag-cli batch: 3 rows not listed: ragged row\n"
            "rimag-cli batch: 154 rows read, 154 written, 153 marked\n");
  EXPECT_EQ(ParseCsv(out).size(), 155u);
}

class BatchFiles : public ::testing::Test {
 protected:
  void SetUp() override { folder_ = test_support::CreateTestFolder("rimag-batch"); }
  void TearDown() override { fs::remove_all(folder_); }
  std::vector<std::string> Entries() const { return test_support::SortedEntryNames(folder_); }
  fs::path folder_;
};

TEST_F(BatchFiles, OutputFileIsReplacedOnlyBySuccessfulRuns) {
  const fs::path input = folder_ / "pairs.csv";
  const fs::path output = folder_ / "out.csv";
  WriteFile(input, kFixture);
  WriteFile(output, "an earlier result\n");
  std::ostringstream messages;

  BatchOptions options{input.string(), output.string(), OnError::kStop, true};
  EXPECT_EQ(RunBatchCommand(options, messages), kBatchExitStopped);
  EXPECT_EQ(ReadFile(output), "an earlier result\n");
  EXPECT_EQ(Entries(), (std::vector<std::string>{"out.csv", "pairs.csv"}));  // no temporary left

  options.on_error = OnError::kMark;
  EXPECT_EQ(RunBatchCommand(options, messages), kBatchExitRowsLeftOutOrMarked);
  EXPECT_EQ(ReadFile(output), kFixtureMarked);
  EXPECT_EQ(Entries(), (std::vector<std::string>{"out.csv", "pairs.csv"}));
}

// A run stopped by a bad row says where it stopped, what became of the output, and how to get
// every row; a run that goes on to the end says none of it.
TEST_F(BatchFiles, AStoppedRunSaysWhereWhatWasWrittenAndHowToGoOn) {
  WriteFile(folder_ / "pairs.csv", kFixture);
  // Messages show a backslash of a name (Windows' folders) as "\\", as every text they quote.
  std::string output_shown;
  for (const char c : (folder_ / "out.csv").string()) {
    output_shown += c == '\\' ? std::string("\\\\") : std::string(1, c);
  }
  const struct {
    std::string output;
    OnError on_error;
    std::string last_line;
  } cases[] = {
      {(folder_ / "out.csv").string(), OnError::kStop,
       "rimag-cli batch: stopped at row 4 (line 5): \"" + output_shown +
           "\" was not written; --on-error=mark writes every row with its message, "
           "--on-error=skip leaves the bad rows out\n"},
      {"/dev/null", OnError::kStop,
       "rimag-cli batch: stopped at row 4 (line 5): only the rows before it went to "
       "\"/dev/null\"; --on-error=mark writes every row with its message, --on-error=skip "
       "leaves the bad rows out\n"},
      {(folder_ / "out.csv").string(), OnError::kSkip,
       "rimag-cli batch: 5 rows read, 4 written, 1 skipped\n"},
  };
  for (const auto& c : cases) {
    std::ostringstream messages;
    BatchOptions options{(folder_ / "pairs.csv").string(), c.output, c.on_error, true};
    EXPECT_EQ(RunBatchCommand(options, messages),
              c.on_error == OnError::kStop ? kBatchExitStopped : kBatchExitRowsLeftOutOrMarked);
    EXPECT_EQ(LastLine(messages.str()), c.last_line) << messages.str();
  }
}

TEST_F(BatchFiles, AMissingInputOrAnUnwritableFolderFailsBeforeReading) {
  std::ostringstream messages;
  BatchOptions missing{(folder_ / "nowhere.csv").string(), std::nullopt, OnError::kStop, true};
  EXPECT_EQ(RunBatchCommand(missing, messages), kExitCannotRun);
  EXPECT_NE(messages.str().find("cannot open the input"), std::string::npos);

  WriteFile(folder_ / "pairs.csv", kFixture);
  BatchOptions no_folder{(folder_ / "pairs.csv").string(),
                         (folder_ / "no-such-folder" / "out.csv").string(), OnError::kStop, true};
  EXPECT_EQ(RunBatchCommand(no_folder, messages), kExitCannotRun);
  EXPECT_NE(messages.str().find("cannot write to the folder"), std::string::npos);

  BatchOptions folder_input{folder_.string(), std::nullopt, OnError::kStop, true};
  EXPECT_EQ(RunBatchCommand(folder_input, messages), kExitCannotRun);
}

// The output's format follows -o's name as the input's does; --to wins over an unknown ending
// and standard output, and a --to that contradicts the name's ending writes nothing.
TEST_F(BatchFiles, TheOutputFormatIsTakenFromItsNameUnlessToContradictsIt) {
  WriteFile(folder_ / "pairs.csv", "V1,B-V1,V2,B-V2\n10,0.3,11,0.5\n");
  const struct {
    const char* name;
    std::optional<TableFormat> to;
    int status;
    const char* starts_with;  // of the output; nullptr when none is written
  } cases[] = {
      {"r.fits", std::nullopt, kBatchExitDone, "SIMPLE  ="},
      {"R.FIT", std::nullopt, kBatchExitDone, "SIMPLE  ="},
      {"r.vot", std::nullopt, kBatchExitDone, "<?xml"},
      {"r.xml", std::nullopt, kBatchExitDone, "<?xml"},
      {"r.ecsv", std::nullopt, kBatchExitDone, "# %ECSV"},
      {"r.tsv", std::nullopt, kBatchExitDone, "V1\tB-V1\t"},
      {"r.txt", std::nullopt, kBatchExitDone, "V1,B-V1,"},
      {"r.fits", TableFormat::kFits, kBatchExitDone, "SIMPLE  ="},
      {"r.dat", TableFormat::kFits, kBatchExitDone, "SIMPLE  ="},
      {"r.csv", TableFormat::kFits, kExitCannotRun, nullptr},
      {"r.fits", TableFormat::kCsv, kExitCannotRun, nullptr},
  };
  for (const auto& c : cases) {
    const fs::path output = folder_ / c.name;
    std::ostringstream messages;
    BatchOptions options{(folder_ / "pairs.csv").string(), output.string(), OnError::kStop, true};
    if (c.to) options.to = *c.to;
    EXPECT_EQ(RunBatchCommand(options, messages), c.status) << c.name << messages.str();
    if (c.starts_with == nullptr) {
      EXPECT_FALSE(fs::exists(output)) << c.name;
      EXPECT_NE(messages.str().find("contradicts the output"), std::string::npos) << messages.str();
    } else {
      EXPECT_TRUE(ReadFile(output).starts_with(c.starts_with)) << c.name;
    }
    fs::remove(output);
  }
}

// A text longer than its FITS column widens the column, the rows before it kept, instead of
// ending the run.
TEST_F(BatchFiles, ALongTextWidensItsFitsColumn) {
  const std::string eighty(80, 'A');
  const std::string three_hundred(300, 'B');
  WriteFile(folder_ / "stars.csv", "name,V,B,B-V\n" + eighty + ",9.1,,0.5\nshort,9.2,,0.5\n" +
                                       three_hundred + ",9.3,,0.5\n");
  std::ostringstream messages;
  BatchOptions options{(folder_ / "stars.csv").string(), (folder_ / "out.fits").string(),
                       OnError::kStop, true};
  ASSERT_EQ(RunBatchCommand(options, messages), kBatchExitDone) << messages.str();
  const std::string fits = ReadFile(folder_ / "out.fits");
  EXPECT_NE(fits.find("TFORM1  = '300A"), std::string::npos);
  EXPECT_NE(fits.find("NAXIS2  =                    3"), std::string::npos);
  EXPECT_NE(fits.find(eighty), std::string::npos);
  EXPECT_NE(fits.find(three_hundred), std::string::npos);
  EXPECT_NE(fits.find("short"), std::string::npos);
}

// -o naming the input, by its path or through another name of the same file, is refused before
// anything is written, and the input keeps every byte.
TEST_F(BatchFiles, AnOutputThatIsTheInputIsRefusedAndTheInputKept) {
  const std::string input = "\xEF\xBB\xBFV1,B-V1,V2,B-V2\r\n10,0.3,11,0.5\r\n";
  WriteFile(folder_ / "same.csv", input);
  fs::create_directories(folder_ / "sub");
  fs::create_hard_link(folder_ / "same.csv", folder_ / "sub" / "linked.csv");
  std::vector<fs::path> names = {folder_ / "same.csv", folder_ / "sub" / ".." / "same.csv",
                                 folder_ / "sub" / "linked.csv"};
  std::vector<std::string> entries = {"same.csv", "sub"};
  // A symbolic link where the system lets a user make one (not under Wine, nor on Windows
  // without the right to).
  std::error_code no_link;
  fs::create_symlink(folder_ / "same.csv", folder_ / "symbolic.csv", no_link);
  if (!no_link) {
    names.push_back(folder_ / "symbolic.csv");
    entries.push_back("symbolic.csv");
  }
  for (const fs::path& name : names) {
    std::ostringstream messages;
    BatchOptions options{(folder_ / "same.csv").string(), name.string(), OnError::kStop, true};
    EXPECT_EQ(RunBatchCommand(options, messages), kExitCannotRun) << name;
    EXPECT_NE(messages.str().find("is the input: the run would replace it"), std::string::npos)
        << messages.str();
    EXPECT_EQ(ReadFile(folder_ / "same.csv"), input) << name;
  }
  EXPECT_EQ(Entries(), entries);
}

TEST_F(BatchFiles, FileNamesInMessagesAreEscaped) {
  const std::string forged = "x\nrimag-cli batch: 1 rows read\x1b[31m\xC2\x9B";
  const std::string shown = "x\\nrimag-cli batch: 1 rows read\\x1b[31m\\xc2\\x9b";
  WriteFile(folder_ / "pairs.csv", kFixture);
  const struct {
    std::string input;
    std::optional<std::string> output;
  } cases[] = {
      // The forged name joined as bytes: a path made of it would take it in Windows' ANSI code
      // page.
      {folder_.string() + "/" + forged, std::nullopt},  // cannot be opened
      {(folder_ / "pairs.csv").string(),
       folder_.string() + "/" + forged + "/out.csv"},  // a folder that is not there
  };
  for (const auto& c : cases) {
    std::ostringstream messages;
    BatchOptions options{c.input, c.output, OnError::kStop, true};
    EXPECT_EQ(RunBatchCommand(options, messages), kExitCannotRun);
    ExpectOneLineEach(messages.str(), 1, shown);
  }
}

// Paths are UTF-8 whatever script they are in: on Windows the temporary file beside an output
// in a Japanese folder must be made in that folder, not in one named by the ANSI code page.
TEST_F(BatchFiles, AnOutputInAFolderOfAnyScriptIsWritten) {
  const auto folder = folder_ / std::filesystem::path(u8"\u661f\u306e\u8868");  // 星の表
  std::filesystem::create_directory(folder);
  const auto output = folder / std::filesystem::path(u8"\u4e8c\u91cd\u661f.csv");  // 二重星.csv
  const std::u8string output_utf8 = output.u8string();
  WriteFile(folder_ / "pairs.csv", kFixture);
  std::ostringstream messages;
  BatchOptions options{(folder_ / "pairs.csv").string(),
                       std::string(output_utf8.begin(), output_utf8.end()), OnError::kMark, true};
  EXPECT_EQ(RunBatchCommand(options, messages), kBatchExitRowsLeftOutOrMarked) << messages.str();
  ASSERT_TRUE(std::filesystem::exists(output)) << messages.str();
  // Nothing but the output is left in the folder.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder),
                          std::filesystem::directory_iterator()),
            1);
}

// The readers of the other formats quote the file in their messages (a FIELD's name and
// datatype, a delimiter): those texts are escaped as well.
TEST_F(BatchFiles, FileTextsInTheOtherFormatsMessagesAreEscaped) {
  // XML allows the C1 controls, not the C0 ones but tab and line ends.
  const std::string forged =
      "x\xC2\x9B"
      "31m";
  const std::string shown = "x\\xc2\\x9b31m";
  const struct {
    const char* name;
    std::string contents;
    std::string shown;
  } cases[] = {
      {"fields.vot",
       "<?xml version=\"1.0\"?><VOTABLE><RESOURCE><TABLE><FIELD name=\"V\" datatype=\"" + forged +
           "\"/><DATA><TABLEDATA><TR><TD>1</TD></TR></TABLEDATA></DATA></TABLE>"
           "</RESOURCE></VOTABLE>\n",
       shown},
      {"delimiter.ecsv",
       "# %ECSV 1.0\n# ---\n# delimiter: '\x1b'\n# datatype:\n"
       "# - {name: V, datatype: float64}\nV\n1\n",
       "\\x1b"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string contents = c.contents;
    WriteFile(folder_ / c.name, contents);
    std::ostringstream messages;
    BatchOptions options{(folder_ / c.name).string(), std::nullopt, OnError::kStop, true};
    EXPECT_EQ(RunBatchCommand(options, messages), kExitCannotRun) << messages.str();
    // One line, the file's text in it escaped: no forged line, no escape sequence.
    const std::string said = messages.str();
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
    EXPECT_EQ(said.find('\x1b'), std::string::npos) << said;
    EXPECT_EQ(said.find("\xC2\x9B"), std::string::npos) << said;
    EXPECT_NE(said.find(c.shown), std::string::npos) << said;
  }
}

// astropy's own ECSV files, read in place from Debian's python3-astropy (a test package): a
// header of table meta holding Quantities, one of serialised columns with anchors and aliases.
// Their columns mapped by hand, every row of the table is computed.
TEST_F(BatchFiles, AstropysOwnEcsvFilesAreComputedRowByRow) {
  const struct {
    const char* file;
    std::vector<ColumnMapping> columns;
    std::size_t rows;
    const char* first_cell;
  } cases[] = {
      {"cosmology/data/Planck18.ecsv", {{"V", "Om0"}, {"B-V", "Ob0"}}, 1, "Planck18"},
      {"coordinates/tests/accuracy/data/rv.ecsv",
       {{"V", "geocent"}, {"B-V", "heliocent"}},
       50,
       "334.66179341417325"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    const fs::path input = fs::path(RIMAG_ASTROPY_DIR) / c.file;
    if (!fs::exists(input)) GTEST_SKIP() << input << ": Debian's python3-astropy is not installed";
    BatchOptions options{input.string(), (folder_ / "out.csv").string(), OnError::kStop, true};
    options.columns = c.columns;
    std::ostringstream messages;
    ASSERT_EQ(RunBatchCommand(options, messages), kBatchExitDone) << messages.str();
    const auto rows = ParseCsv(ReadFile(folder_ / "out.csv"));
    ASSERT_EQ(rows.size(), c.rows + 1);
    EXPECT_EQ(rows[1][0], c.first_cell);
    EXPECT_EQ(rows[0].back(), "Ic236");  // the results follow the input's columns
  }
}

#ifndef _WIN32
// The real program: standard input to standard output, and an interrupted run.
TEST_F(BatchFiles, TheProgramStreamsStandardInputToStandardOutput) {
  WriteFile(folder_ / "pairs.csv", kFixture);
  const std::string command = std::string(RIMAG_CLI_PATH) + " batch --on-error=mark < '" +
                              (folder_ / "pairs.csv").string() + "' > '" +
                              (folder_ / "out.csv").string() + "' 2> '" +
                              (folder_ / "err.txt").string() + "'";
  const int status = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), kBatchExitRowsLeftOutOrMarked);
  EXPECT_EQ(ReadFile(folder_ / "out.csv"), kFixtureMarked);
  EXPECT_EQ(ReadFile(folder_ / "err.txt"),
            "rimag-cli batch: row 4 (line 5), column B1: not a number: \"12,3\"\n"
            "rimag-cli batch: 5 rows read, 5 written, 1 marked\n");
}

// Standard output redirected to the input file: emptied by the shell before the run (">"), or
// growing as it is read (">>"). Either is said as such, not as an empty input.
TEST_F(BatchFiles, StandardOutputThatIsTheInputFileIsSaidSo) {
  const std::string input = "V1,B-V1,V2,B-V2\n10,0.3,11,0.5\n";
  const std::string same = "'" + (folder_ / "same.csv").string() + "'";
  const std::string err = "'" + (folder_ / "err.txt").string() + "'";
  const struct {
    std::string redirections;
    const char* message;
  } cases[] = {
      {same + " > " + same, "rimag-cli batch: standard output is the input file \""},
      {same + " >> " + same, "rimag-cli batch: standard output is the input file \""},
      {"< " + same + " >> " + same, "rimag-cli batch: standard output is the input file: "},
  };
  for (const auto& c : cases) {
    WriteFile(folder_ / "same.csv", input);
    const std::string command =
        std::string(RIMAG_CLI_PATH) + " batch " + c.redirections + " 2> " + err;
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), kExitCannotRun) << c.redirections;
    const std::string messages = ReadFile(folder_ / "err.txt");
    EXPECT_TRUE(messages.starts_with(c.message)) << messages;
    EXPECT_EQ(std::count(messages.begin(), messages.end(), '\n'), 1) << messages;
  }
  EXPECT_NE(ReadFile(folder_ / "err.txt").find("write the results to another file"),
            std::string::npos);
}

// Endless input without a line end is refused once its first cell passes the limit, and an input
// that cannot be read is reported as such and not as empty.
TEST_F(BatchFiles, EndlessOrUnreadableInputEndsTheRunWithTheReason) {
  const std::string err = (folder_ / "err.txt").string();
  const struct {
    std::string arguments;
    const char* message;
  } cases[] = {
      {"/dev/zero",
       "rimag-cli batch: line 1, the header: a cell longer than 1 MiB (1048576 bytes)\n"},
      {"--on-error=skip <&-", "rimag-cli batch: cannot read the input \"-\": "},
  };
  for (const auto& c : cases) {
    const std::string command = "timeout 60 " + std::string(RIMAG_CLI_PATH) + " batch " +
                                c.arguments + " > /dev/null 2> '" + err + "'";
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status)) << c.arguments;
    EXPECT_EQ(WEXITSTATUS(status), kExitCannotRun) << c.arguments;
    const std::string messages = ReadFile(err);
    EXPECT_TRUE(messages.starts_with(c.message)) << messages;
    EXPECT_EQ(std::count(messages.begin(), messages.end(), '\n'), 1) << messages;
  }
}

using test::OpenTerminal;

// Standard input that is a terminal: the run says once how to end it, then reads it as any
// other input.
TEST_F(BatchFiles, ATerminalAsInputIsToldHowToEnd) {
  std::string side;
  const int terminal = OpenTerminal(side);
  ASSERT_GE(terminal, 0);
  const fs::path err = folder_ / "err.txt";
  const fs::path out = folder_ / "out.csv";
  const pid_t child = fork();
  if (child == 0) {
    const int input = open(side.c_str(), O_RDWR | O_NOCTTY);
    const int err_fd = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(input, STDIN_FILENO);
    dup2(err_fd, STDERR_FILENO);
    execl(RIMAG_CLI_PATH, "rimag-cli", "batch", "-o", out.c_str(), nullptr);
    _exit(127);
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  const std::string typed = "V,B,B-V\n9.1,,0.48\n\x04";  // the last, Ctrl+D, ends the input
  ASSERT_EQ(write(terminal, typed.data(), typed.size()), static_cast<ssize_t>(typed.size()));
  int status = 0;
  waitpid(child, &status, 0);
  close(terminal);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), kBatchExitDone);
  EXPECT_EQ(ReadFile(err),
            "rimag-cli batch: reading the catalogue from standard input, a terminal: type or "
            "paste it, then end it with Ctrl+D at the start of a line (to read a file: "
            "rimag-cli batch FILE)\n");
  EXPECT_TRUE(ReadFile(out).starts_with("V,B,B-V,B_out,")) << ReadFile(out);
}

// Whether one of the progress lines in `shown` ("\r200000 rows, 50%, 90000 rows/s, 100 bad")
// counts bad rows, at least one. (By hand: GCC 12's <regex> warns of itself under -Werror.)
bool ShowsBadRows(std::string_view shown) {
  for (std::size_t at = shown.find('\r'); at != std::string_view::npos;
       at = shown.find('\r', at + 1)) {
    std::string_view line = shown.substr(at + 1);
    line = line.substr(0, line.find_first_of("\r\n"));
    const std::size_t rate = line.find(" rows/s, ");
    if (line.empty() || !std::isdigit(static_cast<unsigned char>(line[0])) ||
        line.find(" rows, ") == std::string_view::npos || rate == std::string_view::npos) {
      continue;
    }
    const std::string_view bad = line.substr(rate + 9);
    std::size_t digits = 0;
    while (digits < bad.size() && std::isdigit(static_cast<unsigned char>(bad[digits]))) ++digits;
    if (digits > 0 && bad[0] != '0' && bad.substr(digits).starts_with(" bad")) return true;
  }
  return false;
}

// The progress line on a terminal counts the bad rows so far.
TEST_F(BatchFiles, TheProgressLineCountsTheBadRows) {
  std::string input = "V,B-V\n";
  for (int k = 0; k < 200000; ++k) input += k % 1000 == 0 ? "x,0.5\n" : "10.25,0.5\n";
  WriteFile(folder_ / "stars.csv", input);
  const test::TerminalRun run =
      test::RunOnTerminal({"batch", (folder_ / "stars.csv").string(), "-o",
                           (folder_ / "out.csv").string(), "--on-error=skip", "--jobs", "1"});
  const std::string& shown = run.shown;
  ASSERT_TRUE(WIFEXITED(run.status));
  EXPECT_EQ(WEXITSTATUS(run.status), kBatchExitRowsLeftOutOrMarked);
  EXPECT_TRUE(ShowsBadRows(shown)) << EscapeControlCharacters(shown);
}

// Ctrl+C says what became of the output: a file left as it was, or, on standard output,
// nothing written yet.
TEST_F(BatchFiles, AnInterruptedRunSaysWhatBecameOfTheOutput) {
  const fs::path output = folder_ / "out.csv";
  const struct {
    bool to_file;
    std::string notice;
  } cases[] = {
      {true, "rimag-cli batch: interrupted; \"" + output.string() + "\" unchanged\n"},
      {false, "rimag-cli batch: interrupted; nothing written\n"},
  };
  for (const auto& c : cases) {
    int input_pipe[2];
    ASSERT_EQ(pipe(input_pipe), 0);
    const fs::path err = folder_ / "err.txt";
    const fs::path out = folder_ / "stdout.txt";
    const pid_t child = fork();
    if (child == 0) {
      dup2(input_pipe[0], STDIN_FILENO);
      close(input_pipe[1]);
      const int err_fd = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      const int out_fd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      dup2(err_fd, STDERR_FILENO);
      dup2(out_fd, STDOUT_FILENO);
      if (c.to_file) {
        execl(RIMAG_CLI_PATH, "rimag-cli", "batch", "-o", output.c_str(), "--quiet", nullptr);
      } else {
        execl(RIMAG_CLI_PATH, "rimag-cli", "batch", "--quiet", nullptr);
      }
      _exit(127);
    }
    close(input_pipe[0]);
    const std::string rows = "V1,B-V1,V2,B-V2\n10,0,11,0\n";
    ASSERT_EQ(write(input_pipe[1], rows.data(), rows.size()), static_cast<ssize_t>(rows.size()));
    // The run is reading (its output file made, or its input taken) when it is interrupted.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    kill(child, SIGINT);
    int status = 0;
    waitpid(child, &status, 0);
    close(input_pipe[1]);
    EXPECT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(ReadFile(err), c.notice);
    EXPECT_EQ(ReadFile(out), "");
  }
}

// Starts `rimag-cli batch` with `arguments`, its standard input a pipe whose end to write is
// `input`, and $TMPDIR `temporary_folder` when given.
pid_t StartBatch(const std::vector<std::string>& arguments, int& input,
                 const std::string& temporary_folder = "") {
  int input_pipe[2];
  if (pipe(input_pipe) != 0) return -1;
  const pid_t child = fork();
  if (child == 0) {
    dup2(input_pipe[0], STDIN_FILENO);
    close(input_pipe[1]);
    if (!temporary_folder.empty()) setenv("TMPDIR", temporary_folder.c_str(), 1);
    std::vector<char*> argv = {const_cast<char*>("rimag-cli"), const_cast<char*>("batch")};
    for (const std::string& argument : arguments)
      argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    execv(RIMAG_CLI_PATH, argv.data());
    _exit(127);
  }
  close(input_pipe[0]);
  input = input_pipe[1];
  return child;
}

TEST_F(BatchFiles, AnInterruptedRunLeavesTheEarlierOutputAndNoTemporaryFile) {
  const fs::path output = folder_ / "out.csv";
  WriteFile(output, "an earlier result\n");
  int input = -1;
  const pid_t child = StartBatch({"-o", output.string(), "--quiet"}, input);
  ASSERT_GT(child, 0);
  const std::string rows = "V1,B-V1,V2,B-V2\n" + [] {
    std::string many;
    for (int k = 0; k < 20000; ++k) many += "10,0,11,0\n";
    return many;
  }();
  ASSERT_EQ(write(input, rows.data(), rows.size()), static_cast<ssize_t>(rows.size()));
  // Wait until the run has its temporary file, then interrupt it with the input still open.
  for (int k = 0; k < 500 && Entries().size() < 2; ++k) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_EQ(Entries().size(), 2u);
  kill(child, SIGINT);
  int status = 0;
  waitpid(child, &status, 0);
  close(input);
  EXPECT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(ReadFile(output), "an earlier result\n");
  EXPECT_EQ(Entries(), std::vector<std::string>{"out.csv"});
}

// A FITS table of one row, V and a second column, both 1E, with `columns` cards added.
void WriteOneRowFits(const fs::path& path, long row_bytes, std::vector<std::string> columns) {
  std::vector<std::string> cards = {"XTENSION= 'BINTABLE'",
                                    "BITPIX  =                    8",
                                    "NAXIS   =                    2",
                                    "NAXIS1  =                    " + std::to_string(row_bytes),
                                    "NAXIS2  =                    1",
                                    "PCOUNT  =                    0",
                                    "GCOUNT  =                    1",
                                    "TFIELDS =                    2",
                                    "TTYPE1  = 'V       '",
                                    "TFORM1  = 'E       '",
                                    "TFORM2  = 'E       '"};
  cards.insert(cards.end(), columns.begin(), columns.end());
  test::WriteRawFits(path, cards, std::string("\x41\x10\0\0\x3f\0\0\0", 8));
}

// FITS faults through gzip or standard input name the user's input, and each is one line with
// nothing left behind: an unquoted column name of 70 characters, once an abort inside cfitsio
// with the -o temporary left; columns wider than NAXIS1; an extension number beyond any count.
TEST_F(BatchFiles, FitsFaultsNameTheInputInOneLineAndLeaveNothing) {
  WriteOneRowFits(folder_ / "name.fits", 8, {"TTYPE2  = " + std::string(70, 'q')});
  WriteOneRowFits(folder_ / "wide.fits", 4, {});
  ASSERT_EQ(std::system(("gzip -k '" + (folder_ / "name.fits").string() + "'").c_str()), 0);
  fs::create_directories(folder_ / "out");
  fs::create_directories(folder_ / "tmp");
  const std::string err = (folder_ / "err.txt").string();
  const struct {
    std::string arguments;
    std::string message;
  } cases[] = {
      {"name.fits", "header 1 of name.fits has a TTYPE2 that is not a quoted text"},
      {"name.fits.gz", "header 1 of name.fits.gz has a TTYPE2 that is not a quoted text"},
      {"< name.fits", "header 1 of standard input has a TTYPE2 that is not a quoted text"},
      {"- < name.fits.gz", "header 1 of standard input has a TTYPE2 that is not a quoted text"},
      {"wide.fits",
       "wide.fits has a table whose columns (TFORMn) are wider than its rows (NAXIS1)"},
      {"--hdu 1 < wide.fits",
       "standard input has a table whose columns (TFORMn) are wider than its rows (NAXIS1)"},
      {"--hdu 99999999999 wide.fits", "--hdu \"99999999999\" is not a count"},
  };
  for (const auto& c : cases) {
    const std::string command = "cd '" + folder_.string() + "' && TMPDIR='" +
                                (folder_ / "tmp").string() + "' " + RIMAG_CLI_PATH +
                                " batch -o out/results.csv " + c.arguments + " 2> '" + err + "'";
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status)) << c.arguments;
    EXPECT_EQ(WEXITSTATUS(status), kExitCannotRun) << c.arguments;
    const std::string messages = ReadFile(err);
    EXPECT_TRUE(messages.starts_with("rimag-cli batch: " + c.message)) << messages;
    EXPECT_EQ(std::count(messages.begin(), messages.end(), '\n'), 1) << messages;
    EXPECT_TRUE(test_support::SortedEntryNames(folder_ / "out").empty()) << c.arguments;
    EXPECT_TRUE(test_support::SortedEntryNames(folder_ / "tmp").empty()) << c.arguments;
  }
}

// The copy of a FITS table read from standard input has no name from the moment it exists, so
// no signal leaves it behind: the run is held with its input open until the copy's descriptor
// is seen in /proc, then ended by the signal.
TEST_F(BatchFiles, TheCopyOfAStandardInputFitsTableNeverOutlivesASignal) {
  const fs::path spool_folder = folder_ / "tmp";
  fs::create_directories(spool_folder);
  WriteOneRowFits(folder_ / "in.fits", 8, {});
  const std::string table = ReadFile(folder_ / "in.fits");
  for (const int signal_number : {SIGTERM, SIGHUP, SIGPIPE}) {
    int input = -1;
    const pid_t child = StartBatch({"--quiet"}, input, spool_folder.string());
    ASSERT_GT(child, 0);
    // Half the file: the run copies it and waits for the rest.
    ASSERT_EQ(write(input, table.data(), table.size() / 2), static_cast<ssize_t>(table.size() / 2));
    const fs::path descriptors = "/proc/" + std::to_string(child) + "/fd";
    auto holds_the_copy = [&] {
      std::error_code error;
      for (const auto& entry : fs::directory_iterator(descriptors, error)) {
        const std::string target = fs::read_symlink(entry.path(), error).string();
        if (target.find(".rimag-fits-") != std::string::npos) return true;
      }
      return false;
    };
    bool seen = false;
    for (int k = 0; k < 1000 && !seen; ++k) {
      seen = holds_the_copy();
      if (!seen) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_TRUE(seen) << signal_number;
    kill(child, signal_number);
    int status = 0;
    waitpid(child, &status, 0);
    close(input);
    EXPECT_TRUE(WIFSIGNALED(status)) << signal_number;
    EXPECT_TRUE(test_support::SortedEntryNames(spool_folder).empty()) << signal_number;
  }
}

// A signal that arrives as the copy is made, before its name is removed (sent from inside the
// call that makes it), waits until the name is gone: nothing is left in the temporary folder.
TEST_F(BatchFiles, ASignalAsTheCopyOfAFitsTableIsMadeLeavesNothing) {
#if !defined(RIMAG_FAILING_CALLS) || defined(__SANITIZE_ADDRESS__) || \
    defined(__SANITIZE_UNDEFINED__)
  GTEST_SKIP() << "needs LD_PRELOAD without the sanitizers";
#else
  const fs::path spool_folder = folder_ / "tmp";
  fs::create_directories(spool_folder);
  WriteOneRowFits(folder_ / "in.fits", 8, {});
  const std::string command = "TMPDIR='" + spool_folder.string() + "' LD_PRELOAD='" +
                              RIMAG_FAILING_CALLS + "' RIMAG_FAILING_CALL=signal-after-create " +
                              RIMAG_CLI_PATH + " batch --quiet < '" +
                              (folder_ / "in.fits").string() + "' > /dev/null 2>&1";
  // The shell reports a child ended by a signal as 128 + its number.
  const int status = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 128 + SIGTERM);
  EXPECT_TRUE(test_support::SortedEntryNames(spool_folder).empty());
#endif
}
#endif

}  // namespace
}  // namespace rimag::cli
