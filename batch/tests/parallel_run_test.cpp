// The catalogue run on several threads against the run in order: the input cut into chunks of
// 1 to 65536 bytes (a binary table's rows handed on in chunks of that much cell text), read by
// one or three workers, gives the same rows, messages and status, byte for byte, over inputs
// chosen to catch a chunk cut where the reader would not stand between records, in CSV, ECSV,
// TSV, VOTable and FITS.
#include <gtest/gtest.h>

#include <atomic>
#include <cctype>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "batch/catalogue_input.h"
#include "batch/row_chunk_pool.h"
#include "fits_fixture.h"
#include "gzip_text.h"
#include "tables/tsv_reader.h"
#include "test_support/test_folder.h"

#if !defined(_WIN32)
#include <sys/wait.h>
#endif

namespace rimag::cli {
namespace {

struct RunResult {
  std::string rows;
  std::string messages;
  int status = -1;
  std::size_t chunks = 0;  // read by the workers: not compared
  bool operator==(const RunResult& other) const {
    return rows == other.rows && messages == other.messages && status == other.status;
  }
};

std::ostream& operator<<(std::ostream& out, const RunResult& result) {
  return out << "status " << result.status << "\n--- messages\n"
             << result.messages << "--- rows\n"
             << result.rows.substr(0, 4000);
}

RunResult RunCatalogue(const std::string& bytes, BatchSettings settings, std::size_t listed,
                       std::optional<TableFormat> from = std::nullopt) {
  RunResult result;
  std::ostringstream messages;
  BatchRun run(
      std::move(settings),
      [&result](std::string_view piece) {
        result.rows.append(piece);
        return true;
      },
      messages, listed);
  InputSettings input_settings;
  input_settings.from = from;
  CatalogueInput input(run, input_settings);
  // As the command reads: in pieces, here of an odd size so that they fall anywhere.
  constexpr std::size_t kRead = 4093;
  for (std::size_t at = 0; at < bytes.size(); at += kRead) {
    if (!input.Feed(std::string_view(bytes).substr(at, kRead))) break;
  }
  input.Finish(true);
  result.status = run.Finish(true);
  result.messages = messages.str();
  result.chunks = run.chunks_read();
  return result;
}

constexpr const char* kHeader = "name,V1,B1,B-V1,V2,B2,B-V2";

// A good row, a bad one (no V1) and a ragged one, in turn.
std::string Rows(int count, const std::string& end = "\n") {
  std::string rows;
  for (int k = 0; k < count; ++k) {
    const std::string name = "s" + std::to_string(k);
    switch (k % 3) {
      case 0:
        rows += name + ",10." + std::to_string(k % 10) + ",,0.5,11,,0.3" + end;
        break;
      case 1:
        rows += name + ",,,0.5,11,,0.3" + end;
        break;
      default:
        rows += name + ",9,10" + end;
        break;
    }
  }
  return rows;
}

std::string Ecsv(const std::string& delimiter_line, const std::string& table) {
  const bool logicals = table.find(",seen\n") != std::string::npos;
  return "# %ECSV 1.0\n# ---\n" + delimiter_line +
         "# datatype:\n# - {name: name, datatype: string}\n# - {name: V1, datatype: float64}\n"
         "# - {name: B-V1, datatype: float64}\n# - {name: V2, datatype: float64}\n"
         "# - {name: B-V2, datatype: float64}\n" +
         (logicals ? "# - {name: seen, datatype: bool}\n" : "") + table;
}

// Rows(count)'s rows of five cells (name, V1, B-V1, V2, B-V2) with a logical cell after them,
// in spellings that an ECSV output writes as True and False.
std::string WithLogicals(const std::string& rows) {
  std::string out;
  std::istringstream lines(rows);
  int k = 0;
  for (std::string line; std::getline(lines, line); ++k) {
    std::vector<std::string> cells;
    std::istringstream split(line);
    for (std::string cell; std::getline(split, cell, ',');) cells.push_back(cell);
    cells.resize(7);
    out += cells[0] + "," + cells[1] + "," + cells[3] + "," + cells[4] + "," + cells[6] + "," +
           (k % 2 == 0 ? "true" : "F") + "\n";
  }
  return out;
}

// The first two thirds of a text: a stream that ends inside its data.
std::string CutShort(const std::string& bytes) {
  return bytes.substr(0, bytes.size() * 2 / 3);
}

struct HostileInput {
  const char* name;
  std::string bytes;
  // A cell past the reader's limit, slow to read under the sanitizers: fewer runs.
  bool past_the_limit = false;
  std::optional<TableFormat> from = std::nullopt;  // --from, where the bytes do not tell
};

std::vector<HostileInput> HostileInputs() {
  const std::string header = std::string(kHeader) + "\n";
  const std::string long_text(70000, 'x');
  const std::string too_long(1100000, 'y');
  // More than 64 KiB of good rows, in few records (each cut on its own at the smallest chunks).
  std::string good_rows;
  const std::string long_name(200, 'g');
  for (int k = 0; k < 340; ++k) good_rows += long_name + std::to_string(k) + ",10,,0.5,11,,0.3\n";
  std::string many_bad = header;
  for (int k = 0; k < 150; ++k) many_bad += "bad" + std::to_string(k) + ",,,0.5,11,,0.3\n";
  for (int k = 0; k < 20; ++k) many_bad += "r" + std::to_string(k) + ",9,9,9,9,9\"9,9\n";
  many_bad += "ok,10,,0.5,11,,0.3\n";
  return {
      {"rows of every kind", header + Rows(60)},
      {"a bad row after many good ones",
       header + good_rows + ",,,0.5,11,,0.3\n" + Rows(30) + "\"open,10\n" + Rows(3)},
      {"quoted cells across lines", header +
                                        "\"a\nb\",10,,0.5,11,,0.3\n\"c\r\nd\n\",,,0.5,11,,0.3\n" +
                                        Rows(20) + "\"\"\"q\"\"\n\",9,,0.1,9,,0.2\n" + Rows(10)},
      {"CRLF ends", header.substr(0, header.size() - 1) + "\r\n" + Rows(40, "\r\n")},
      {"CR-only ends", header.substr(0, header.size() - 1) + "\r" + Rows(40, "\r") +
                           "\"x\ry\",10,,0.5,11,,0.3\r" + Rows(5, "\r")},
      {"faults after multi-line cells", header + Rows(7) + "\"a\nb\"x,10,,0.5,\"11\n" + Rows(7) +
                                            "\"c\nd\",1\"0,\"\n" + Rows(7) +
                                            "\"e\r\nf\"\"\"g,\"\r\n" + Rows(7)},
      {"a quote in an unquoted cell and an open one after it",
       header + Rows(5) + "ab\"c,\"d\n" + Rows(5) + "x,\"y\"z\"w,\"\n" + Rows(5) + "ab\"c\n" +
           "\"x\ny\",10,,0.5,11,,0.3\n" + Rows(5) + "\"p\"q\"\n\"x\ny\",10,,0.5,11,,0.3\n" +
           Rows(5)},
      {"a byte-order mark", "\xEF\xBB\xBF" + header + Rows(20)},
      {"a byte-order mark before a quoted name",
       "\xEF\xBB\xBF\"name\",V1,B1,B-V1,V2,B2,B-V2\n" + Rows(10)},
      {"no final newline", header + Rows(20) + "last,10,,0.5,11,,0.3"},
      {"an unclosed quote", header + Rows(20) + "\"open,10,,0.5\n" + Rows(10)},
      {"150 bad rows", many_bad},
      {"a long quoted cell",
       header + Rows(10) + "\"" + long_text + "\n" + long_text + "\",10,,0.5,11,,0.3\n" + Rows(10)},
      {"a cell past the limit", header + Rows(4) + too_long + ",1\n" + Rows(4), true},
      {"a quoted cell past the limit",
       header + Rows(4) + "\"" + too_long + "\n" + Rows(3) + "\"\n" + Rows(4), true},
      {"two gzip members", Gzip(header + Rows(30)) + Gzip(Rows(30))},
      {"ties", header + "t1,10.125,,0.0625,10.125,,0.0625\nt2,0.5,,0.25,0.5,,0.25\n" +
                   "t3,2.5,3.5,,2.5,3.5,\n" + Rows(10)},
      {"empty lines", header + "\n\n" + Rows(5) + "\r\n\r\n\r" + Rows(5) + "\n"},
      {"ECSV, spaces", Ecsv("# delimiter: ' '\n",
                            "name V1 B-V1 V2 B-V2\n\"a b\" 10 0.5 11 0.3\nc \"\" 0.5 11 0.3\n"
                            "\"d\ne\" 10 0.5 11 0.3\nf 10 0.5 11\n")},
      {"ECSV, commas",
       Ecsv("# delimiter: ','\n", "name,V1,B-V1,V2,B-V2\n\"a,b\",10,0.5,11,0.3\nc,,0.5,11,0.3\n")},
      {"only a header", header},
      {"a fault in the header", "na\"me,V1,B-V1\n" + Rows(3)},
      {"empty", ""},
      {"gzip cut short", CutShort(Gzip(header + Rows(3000)))},
      {"ECSV, logicals",
       Ecsv("# delimiter: ','\n", "name,V1,B-V1,V2,B-V2,seen\n" + WithLogicals(Rows(40)))},
  };
}

struct OptionSet {
  const char* name;
  BatchSettings settings;
  std::size_t listed;
};

const OptionSet kOptionSets[] = {
    {"stop", {.on_error = OnError::kStop}, kListedBadRows},
    {"skip", {.on_error = OnError::kSkip}, kListedBadRows},
    {"mark", {.on_error = OnError::kMark}, kListedBadRows},
    {"mark to TSV", {.on_error = OnError::kMark, .to = TableFormat::kTsv}, kListedBadRows},
    {"skip quietly to ECSV", {.on_error = OnError::kSkip, .to = TableFormat::kEcsv}, 0},
};

std::string Tabbed(std::string text) {
  for (char& c : text) {
    if (c == ',') c = '\t';
  }
  return text;
}

// The cells of Rows(count)'s rows, a logical after them: in a typed table a ragged row is a
// row with its last cells null.
std::vector<std::vector<std::string>> TypedRows(int count) {
  std::vector<std::vector<std::string>> rows;
  std::istringstream lines(Rows(count));
  for (std::string line; std::getline(lines, line);) {
    std::vector<std::string>& cells = rows.emplace_back();
    std::istringstream split(line);
    for (std::string cell; std::getline(split, cell, ',');) cells.push_back(cell);
    cells.resize(7);
    cells.push_back(rows.size() % 2 == 0 ? "T" : "F");
  }
  return rows;
}

std::vector<std::vector<std::string>> ManyBadTypedRows() {
  std::vector<std::vector<std::string>> rows;
  for (int k = 0; k < 150; ++k)
    rows.push_back({"bad" + std::to_string(k), "", "", "0.5", "11", "", "0.3", "T"});
  rows.push_back({"ok", "10", "", "0.5", "11", "", "0.3", "F"});
  return rows;
}

std::string Votable(const std::vector<std::vector<std::string>>& rows,
                    const std::string& after_rows = "") {
  std::string text =
      "<?xml version=\"1.0\"?>\n<VOTABLE><RESOURCE><TABLE>"
      "<FIELD name=\"name\" datatype=\"char\" arraysize=\"*\"/>";
  for (const char* name : {"V1", "B1", "B-V1", "V2", "B2", "B-V2"}) {
    text += std::string("<FIELD name=\"") + name + "\" datatype=\"double\"/>";
  }
  text += "<FIELD name=\"seen\" datatype=\"boolean\"/>\n<DATA><TABLEDATA>\n";
  for (const std::vector<std::string>& row : rows) {
    text += "<TR>";
    for (const std::string& cell : row) text += cell.empty() ? "<TD/>" : "<TD>" + cell + "</TD>";
    text += "</TR>\n";
  }
  return text + after_rows + "</TABLEDATA></DATA></TABLE></RESOURCE></VOTABLE>\n";
}

// The rows as a FITS binary table, its bytes; an empty cell is NaN (a null) in a number's
// column, a null logical in the last.
std::string Fits(const std::vector<std::vector<std::string>>& rows) {
  std::vector<std::string> names;
  std::vector<double> doubles[4];
  std::vector<float> floats[2];
  std::vector<char> seen;
  std::vector<std::int64_t> counts;
  const double nan = std::numeric_limits<double>::quiet_NaN();
  auto number = [nan](const std::string& text) { return text.empty() ? nan : std::stod(text); };
  for (const std::vector<std::string>& row : rows) {
    names.push_back(row[0]);
    doubles[0].push_back(number(row[1]));
    floats[0].push_back(static_cast<float>(number(row[2])));
    doubles[1].push_back(number(row[3]));
    doubles[2].push_back(number(row[4]));
    floats[1].push_back(static_cast<float>(number(row[5])));
    doubles[3].push_back(number(row[6]));
    seen.push_back(counts.size() % 5 == 4 ? '\0' : row[7][0]);
    counts.push_back(counts.size() % 4 == 3 ? -1 : static_cast<std::int64_t>(counts.size()));
  }
  const std::filesystem::path folder = test_support::CreateTestFolder("parallel-fits");
  test::WriteFitsFixture(folder / "t.fits", static_cast<long>(rows.size()),
                         {{"name", "12A", "", {}, names},
                          {"V1", "1D", "mag", {}, doubles[0]},
                          {"B1", "1E", "mag", {}, floats[0]},
                          {"B-V1", "1D", "mag", {}, doubles[1]},
                          {"V2", "1D", "mag", {}, doubles[2]},
                          {"B2", "1E", "mag", {}, floats[1]},
                          {"B-V2", "1D", "mag", {}, doubles[3]},
                          {"seen", "1L", "", {}, seen},
                          {"count", "1J", "", {"TNULL# = -1"}, counts}});
  std::ifstream file(folder / "t.fits", std::ios::binary);
  std::string bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  file.close();
  std::filesystem::remove_all(folder);
  return bytes;
}

// Named apart from the inputs, which are made only when a case runs (the FITS files through
// cfitsio), in the same order.
constexpr const char* kHostileTableNames[] = {
    "TSV, rows of every kind",
    "TSV, VizieR's preamble, units and dashes",
    "TSV, dashes without units",
    "TSV, a second line that is not units",
    "TSV, CRLF ends and lone CRs",
    "TSV, no final newline",
    "TSV, quoted cells",
    "TSV, 150 bad rows",
    "TSV, a line past the limit",
    "TSV, a line of too many cells",
    "TSV, only the names",
    "TSV, the names only after a line end",
    "TSV gzipped, cut short",
    "VOTable, rows of every kind",
    "VOTable, 150 bad rows",
    "VOTable, a fault after many rows",
    "VOTable, cut short",
    "FITS, rows of every kind",
    "FITS, 150 bad rows",
    "FITS, cut short",
    "FITS, rows of several ranges",
};

std::vector<HostileInput> HostileTables() {
  const std::string names = Tabbed(kHeader) + "\n";
  const std::string units = "\tmag\tmag\tmag\tmag\tmag\tmag\n";
  const std::string dashes = "----\t--\t--\t----\t--\t--\t----\n";
  const std::optional<TableFormat> tsv = TableFormat::kTsv;
  std::string vizier =
      "#RESOURCE=yCat_1\n#Title: stars\n#Column\tname\t(A12)\tName\n#Column\tV1\t(F6.2)\tV\n"
      "#Column\tB-V1\t(F5.2)\tB-V\n#Column\tV2\t(F6.2)\tV\n\n" +
      names + units + dashes;
  for (int k = 0; k < 40; ++k) {
    vizier += "v" + std::to_string(k) + "\t" + (k % 4 == 1 ? "      " : " 10.25") +
              "\t\t  0.50\t 11.00\t\t0.3\n";
    if (k % 9 == 0) vizier += "#a comment between rows\n\n";
  }
  vizier += "#END\n";
  std::string crlf = Tabbed(kHeader) + "\r\n" + Tabbed(Rows(20, "\r\n"));
  crlf += "a\rb\t10\t\t0.5\t11\t\t0.3\r\n" + Tabbed(Rows(5, "\r\n")) + "x\t1\r\r\n" +
          Tabbed(Rows(5, "\r")) + "\n" + Tabbed(Rows(5, "\r\n"));
  std::string many_bad = names;
  for (int k = 0; k < 150; ++k) many_bad += "bad" + std::to_string(k) + "\t\t\t0.5\t11\t\t0.3\n";
  many_bad += "ok\t10\t\t0.5\t11\t\t0.3\n";
  const std::vector<std::vector<std::string>> typed = TypedRows(90);
  const std::string votable = Votable(typed);
  const std::string fits = Fits(typed);
  std::vector<HostileInput> inputs = {
      {"TSV, rows of every kind", names + Tabbed(Rows(60)), false, tsv},
      {"TSV, VizieR's preamble, units and dashes", vizier, false, tsv},
      {"TSV, dashes without units", names + dashes + Tabbed(Rows(20)), false, tsv},
      {"TSV, a second line that is not units", names + Tabbed(Rows(20)), false, tsv},
      {"TSV, CRLF ends and lone CRs", crlf, false, tsv},
      {"TSV, no final newline", names + Tabbed(Rows(20)) + "last\t10\t\t0.5\t11\t\t0.3", false,
       tsv},
      {"TSV, quoted cells",
       names + Tabbed(Rows(5)) +
           "\"a\"\"b\"\t10\t\t0.5\t11\t\t0.3\n\"c\td\"\t10\t\t0.5\n\"e\"f\t1\n" + Tabbed(Rows(5)),
       false, tsv},
      {"TSV, 150 bad rows", many_bad, false, tsv},
      {"TSV, a line past the limit",
       names + Tabbed(Rows(4)) + std::string(kMaxTsvLineBytes + 5, 'y') + "\t1\n" + Tabbed(Rows(4)),
       true, tsv},
      {"TSV, a line of too many cells",
       names + Tabbed(Rows(10)) + "x" + std::string(kMaxTsvCells + 3, '\t') + "\n" +
           Tabbed(Rows(4)),
       false, tsv},
      {"TSV, only the names", names, false, tsv},
      {"TSV, the names only after a line end", "\n#c\n\n" + names + Tabbed(Rows(6)), false, tsv},
      {"TSV gzipped, cut short", CutShort(Gzip(names + Tabbed(Rows(3000)))), false, tsv},
      {"VOTable, rows of every kind", votable},
      {"VOTable, 150 bad rows", Votable(ManyBadTypedRows())},
      {"VOTable, a fault after many rows", Votable(typed, "<TR><TD>x</TD></TD></TR>\n")},
      {"VOTable, cut short", CutShort(votable)},
      {"FITS, rows of every kind", fits},
      {"FITS, 150 bad rows", Fits(ManyBadTypedRows())},
      {"FITS, cut short", CutShort(fits)},
      // More rows than one range of values holds (kFitsBytesPerRowRange), so that the reader
      // hands on ranges that start inside what it read at once.
      {"FITS, rows of several ranges", Fits(TypedRows(1500))},
  };
  return inputs;
}

void ExpectEveryCutReadsAsInOrder(const HostileInput& input) {
  for (const OptionSet& options : kOptionSets) {
    if (input.past_the_limit && options.settings.on_error != OnError::kMark) continue;
    const RunResult in_order =
        RunCatalogue(input.bytes, options.settings, options.listed, input.from);
    for (const std::size_t chunk : {1, 7, 100, 65536}) {
      if (input.past_the_limit && (chunk == 7 || chunk == 100)) continue;
      for (const int workers : {1, 3}) {
        BatchSettings settings = options.settings;
        settings.jobs = workers;
        settings.chunk_bytes = chunk;
        ASSERT_EQ(RunCatalogue(input.bytes, settings, options.listed, input.from), in_order)
            << input.name << ", " << options.name << ", chunks of " << chunk << " bytes, "
            << workers << " workers";
      }
    }
  }
}

std::string TestName(const char* text) {
  std::string name;
  for (const char c : std::string(text)) {
    if (std::isalnum(static_cast<unsigned char>(c))) name += c;
  }
  return name;
}

// One case for each input, so that each has a time limit of its own (the sanitizers' build
// is slow at this).
class ParallelRunOfHostileInput : public ::testing::TestWithParam<std::size_t> {};

TEST_P(ParallelRunOfHostileInput, GivesTheRowsMessagesAndStatusOfTheRunInOrderForEveryCut) {
  static const std::vector<HostileInput> inputs = HostileInputs();
  ExpectEveryCutReadsAsInOrder(inputs.at(GetParam()));
}

INSTANTIATE_TEST_SUITE_P(EveryInput, ParallelRunOfHostileInput,
                         ::testing::Range(std::size_t{0}, HostileInputs().size()),
                         [](const ::testing::TestParamInfo<std::size_t>& input) {
                           return TestName(HostileInputs()[input.param].name);
                         });

// The same over the other formats: TSV cut between lines once its header is read, a binary
// table's rows handed on in chunks as its reader gives them.
class ParallelRunOfHostileTable : public ::testing::TestWithParam<std::size_t> {};

TEST_P(ParallelRunOfHostileTable, GivesTheRowsMessagesAndStatusOfTheRunInOrderForEveryCut) {
  static const std::vector<HostileInput> inputs = HostileTables();
  ASSERT_EQ(inputs.size(), std::size(kHostileTableNames));
  ASSERT_STREQ(inputs.at(GetParam()).name, kHostileTableNames[GetParam()]);
  ExpectEveryCutReadsAsInOrder(inputs.at(GetParam()));
}

INSTANTIATE_TEST_SUITE_P(EveryFormat, ParallelRunOfHostileTable,
                         ::testing::Range(std::size_t{0}, std::size(kHostileTableNames)),
                         [](const ::testing::TestParamInfo<std::size_t>& input) {
                           return TestName(kHostileTableNames[input.param]);
                         });

// Each format is read by the workers, in many chunks, and not only in order on one thread.
TEST(ParallelRun, EveryFormatIsReadInChunksByTheWorkers) {
  for (const HostileInput& input : HostileTables()) {
    if (std::string_view(input.name).find("rows of every kind") == std::string_view::npos) continue;
    const RunResult in_order =
        RunCatalogue(input.bytes, {.on_error = OnError::kSkip}, kListedBadRows, input.from);
    const RunResult parallel =
        RunCatalogue(input.bytes, {.on_error = OnError::kSkip, .jobs = 3, .chunk_bytes = 100},
                     kListedBadRows, input.from);
    EXPECT_EQ(parallel, in_order) << input.name;
    EXPECT_GT(parallel.chunks, std::size_t{5}) << input.name;
    EXPECT_EQ(in_order.chunks, std::size_t{0}) << input.name;
  }
}

// The pool gives the chunks back in the order they were handed on, though a later one is read
// first: the first chunk's worker is held until the two after it are read, and while it is
// held nothing is given back.
TEST(RowChunkPool, GivesTheChunksBackInTheOrderHandedOnWhenLaterOnesAreReadFirst) {
  std::atomic<int> later_read = 0;
  std::atomic<bool> released = false;
  RowChunkPool pool(3, 4, [&](RowChunk& chunk) {
    if (chunk.first_line != 1) {
      ++later_read;
      return;
    }
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!released && std::chrono::steady_clock::now() < give_up) std::this_thread::yield();
  });
  for (const long first_line : {1L, 2L, 3L}) {
    std::unique_ptr<RowChunk> chunk = pool.Free();
    ASSERT_TRUE(chunk);
    chunk->first_line = first_line;
    pool.HandOn(std::move(chunk));
  }
  std::vector<long> order;
  while (later_read < 2) std::this_thread::yield();
  const auto held_until = std::chrono::steady_clock::now() + std::chrono::milliseconds(200);
  while (std::chrono::steady_clock::now() < held_until) {
    if (std::unique_ptr<RowChunk> chunk = pool.TakeBack(false)) order.push_back(chunk->first_line);
  }
  EXPECT_TRUE(order.empty()) << "a chunk given back while the first was being read";
  released = true;
  while (std::unique_ptr<RowChunk> chunk = pool.TakeBack(true)) order.push_back(chunk->first_line);
  EXPECT_EQ(order, (std::vector<long>{1, 2, 3}));
}

#ifndef _WIN32
// The program with --jobs over an input of many chunks of the default size, to a file: the
// same file, messages and status as with --jobs 1; a FITS file read by its reader from the
// file itself, range by range.
TEST(ParallelRun, TheProgramWritesTheSameFileForEveryJobCount) {
  const std::filesystem::path folder = test_support::CreateTestFolder("parallel");
  {
    std::ofstream catalogue(folder / "in.csv", std::ios::binary);
    catalogue << kHeader << '\n';
    for (int k = 0; k < 20; ++k) catalogue << Rows(3000) << "\"q\nq\",10,,0.5,11,,0.3\n";
    std::ofstream(folder / "in.fits", std::ios::binary) << Fits(TypedRows(60000));
  }
  for (const char* input : {"in.csv", "in.fits"}) {
    std::string reference;
    for (const char* jobs : {"1", "2", "5"}) {
      const std::string out = (folder / (std::string("out") + jobs + ".csv")).string();
      const std::string err = out + ".err";
      const std::string command = std::string(RIMAG_CLI_PATH) + " batch --on-error=mark --jobs " +
                                  jobs + " '" + (folder / input).string() + "' -o '" + out +
                                  "' 2> '" + err + "'";
      const int status = std::system(command.c_str());
      ASSERT_TRUE(WIFEXITED(status));
      EXPECT_EQ(WEXITSTATUS(status), kBatchExitRowsLeftOutOrMarked) << input;
      std::ifstream out_file(out, std::ios::binary);
      std::ifstream err_file(err, std::ios::binary);
      std::ostringstream both;
      both << out_file.rdbuf() << "---\n" << err_file.rdbuf();
      if (reference.empty()) {
        reference = both.str();
        EXPECT_GT(reference.size(), std::size_t{2} << 20) << input;
      } else {
        EXPECT_EQ(both.str(), reference) << input << ", --jobs " << jobs;
      }
    }
  }
  std::filesystem::remove_all(folder);
}
#endif

}  // namespace
}  // namespace rimag::cli
