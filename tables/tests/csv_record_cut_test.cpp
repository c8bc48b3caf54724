// CsvRecordCut against CsvReader: at every cut it gives, a fresh reader started on the cut's
// line reads the rest as the reader of the whole stream does.
#include "tables/csv_record_cut.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <utility>
#include <vector>

#include "tables/csv_reader.h"

namespace rimag::cli {
namespace {

// The records and bad records a reader reports, one text each, and whether the input ended
// inside a quoted cell.
struct Reading {
  std::vector<std::string> events;
  void Record(const std::vector<TableCell>& cells, long line) {
    std::string event = "line " + std::to_string(line) + ":";
    for (const TableCell& cell : cells) event += "[" + cell.text + "]";
    events.push_back(event);
  }
  void Fault(const TableFault& fault) {
    events.push_back("fault " + std::string(fault.kind) + " line " +
                     std::to_string(fault.position) + " to " + std::to_string(fault.found_on_line) +
                     " cell " + std::to_string(fault.cell));
  }
};

// Reads `pieces` one after the other into `reading`, the first from the stream's start.
void Read(std::string_view piece, long first_line, bool first, bool last, char delimiter,
          Reading& reading) {
  TableHandlers handlers;
  handlers.on_row = [&reading](const std::vector<TableCell>& cells, long line) {
    reading.Record(cells, line);
  };
  handlers.on_bad_row = [&reading](const TableFault& fault) { reading.Fault(fault); };
  CsvReader reader(std::move(handlers));
  reader.TakeNoHeader();  // every record a row, the first one's included
  reader.SetDelimiter(delimiter);
  reader.SetFirstLine(first_line);
  if (!first) reader.StartInsideStream();
  reader.Feed(piece);
  long unclosed = 0;
  if (last && !reader.Finish(unclosed))
    reading.events.push_back("unclosed at " + std::to_string(unclosed));
  if (!last) {
    // A piece ends between records: ending it hands on nothing more.
    const std::size_t before = reading.events.size();
    EXPECT_TRUE(reader.Finish(unclosed));
    EXPECT_EQ(reading.events.size(), before) << "a record open at a cut";
  }
}

// The stream read whole, and read in the pieces the cutter gives (fed to it in `feed`-byte
// steps); gives the number of cuts.
std::size_t ExpectSameReading(const std::string& text, std::size_t feed, char delimiter = ',') {
  Reading whole;
  Read(text, 1, true, true, delimiter, whole);

  Reading cut_up;
  CsvRecordCut cut(delimiter);
  std::size_t start = 0;  // of the piece not yet read
  std::size_t seen = 0;   // bytes given to the cutter
  long line = 1;
  std::size_t cuts = 0;
  bool lost = false;
  while (true) {
    const bool at_end = seen == text.size();
    const std::string_view rest = std::string_view(text).substr(start, seen - start);
    const std::size_t length = cut.Next(rest, 1, at_end);
    if (cut.lost()) lost = true;
    if (length > 0) {
      Read(rest.substr(0, length), line, start == 0, false, delimiter, cut_up);
      line += cut.Cut(length);
      start += length;
      ++cuts;
      continue;
    }
    if (at_end || lost) break;
    seen = std::min(text.size(), seen + feed);
  }
  Read(std::string_view(text).substr(start), line, start == 0, true, delimiter, cut_up);
  EXPECT_EQ(cut_up.events, whole.events) << "cut " << cuts << " times, fed by " << feed;
  return cuts;
}

TEST(CsvRecordCut, EveryCutLeavesTheReaderBetweenRecords) {
  const std::string long_cell(70000, 'x');
  const std::string too_long(1100000, 'y');
  const struct {
    const char* name;
    std::string text;
    std::size_t least_cuts;  // a cutter that never cuts would pass the comparison
  } cases[] = {
      {"plain", "a,b\n1,2\n3,4\n", 3},
      {"CRLF and CR", "a,b\r\n1,2\r3,4\r\n\r\n5\r", 4},
      {"quoted line ends", "a,\"b\nc\"\n\"1\r\n2\",\"\"\"\r\"\n3\n", 3},
      {"faults that skip the rest of their line", "a\"b,\"c\nd,\"e\"f\"\n\"g\nh\"i\n4\n", 3},
      {"a byte-order mark", "\xEF\xBB\xBF\"a\",b\n1\n", 2},
      {"no final line end", "a\n1,2", 1},
      {"an unclosed quote", "a\n\"1\n2\n3\n", 1},
      {"a long quoted cell", "a\n\"" + long_cell + "\n\"\n1\n", 1},
      {"a cell past the limit", "a\n" + too_long + "\n1\n2\n", 1},  // read in order after it
      {"a quoted cell past the limit", "a\n\"" + too_long + "\n1\n\"2\n3\n", 1},
  };
  for (const auto& c : cases) {
    for (const std::size_t feed : {std::size_t{1}, std::size_t{3}, std::size_t{1} << 20}) {
      // A cell past the reader's limit is slow to read under the sanitizers: read once.
      if (c.text.size() > kMaxCellBytes && feed < (std::size_t{1} << 20)) continue;
      SCOPED_TRACE(c.name);
      EXPECT_GE(ExpectSameReading(c.text, feed), c.least_cuts) << c.name;
    }
  }
  // ECSV's space as the delimiter.
  EXPECT_GE(ExpectSameReading("a b\n\"1 2\" 3\n4 \"5\n6\"\n", 1, ' '), 3U);
}

// Texts of quotes, delimiters, line ends and letters at random: the cutter against the reader
// on every mixture of the bytes that decide where a record ends.
TEST(CsvRecordCut, FollowsTheReaderOverRandomTexts) {
  std::mt19937 random(20261219);
  const std::string alphabet = "\",\n\rab";
  std::size_t cuts = 0;
  for (int k = 0; k < 3000; ++k) {
    std::string text(random() % 40, ' ');
    for (char& c : text) c = alphabet[random() % alphabet.size()];
    cuts += ExpectSameReading(text, 1 + random() % 5);
    if (HasFailure()) return;
  }
  EXPECT_GT(cuts, 3000U);
}

}  // namespace
}  // namespace rimag::cli
