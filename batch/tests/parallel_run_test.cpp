// The catalogue run on several threads against the run in order: the input cut into chunks of
// 1 to 65536 bytes, read by one or three workers, gives the same rows, messages and status,
// byte for byte, over inputs chosen to catch a chunk cut where the reader would not stand
// between records.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "batch/catalogue_input.h"
#include "gzip_text.h"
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
  bool operator==(const RunResult&) const = default;
};

std::ostream& operator<<(std::ostream& out, const RunResult& result) {
  return out << "status " << result.status << "\n--- messages\n"
             << result.messages << "--- rows\n"
             << result.rows.substr(0, 4000);
}

RunResult RunCatalogue(const std::string& bytes, BatchSettings settings, std::size_t listed) {
  RunResult result;
  std::ostringstream messages;
  BatchRun run(
      std::move(settings),
      [&result](std::string_view piece) {
        result.rows.append(piece);
        return true;
      },
      messages, listed);
  CatalogueInput input(run, InputSettings{});
  // As the command reads: in pieces, here of an odd size so that they fall anywhere.
  constexpr std::size_t kRead = 4093;
  for (std::size_t at = 0; at < bytes.size(); at += kRead) {
    if (!input.Feed(std::string_view(bytes).substr(at, kRead))) break;
  }
  input.Finish(true);
  result.status = run.Finish(true);
  result.messages = messages.str();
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
  return "# %ECSV 1.0\n# ---\n" + delimiter_line +
         "# datatype:\n# - {name: name, datatype: string}\n# - {name: V1, datatype: float64}\n"
         "# - {name: B-V1, datatype: float64}\n# - {name: V2, datatype: float64}\n"
         "# - {name: B-V2, datatype: float64}\n" +
         table;
}

struct HostileInput {
  const char* name;
  std::string bytes;
  // A cell past the reader's limit, slow to read under the sanitizers: fewer runs.
  bool past_the_limit = false;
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

// One case for each input, so that each has a time limit of its own (the sanitizers' build
// is slow at this).
class ParallelRunOfHostileInput : public ::testing::TestWithParam<std::size_t> {};

TEST_P(ParallelRunOfHostileInput, GivesTheRowsMessagesAndStatusOfTheRunInOrderForEveryCut) {
  static const std::vector<HostileInput> inputs = HostileInputs();
  const HostileInput& input = inputs.at(GetParam());
  for (const OptionSet& options : kOptionSets) {
    if (input.past_the_limit && options.settings.on_error != OnError::kMark) continue;
    const RunResult in_order = RunCatalogue(input.bytes, options.settings, options.listed);
    for (const std::size_t chunk : {1, 7, 100, 65536}) {
      if (input.past_the_limit && (chunk == 7 || chunk == 100)) continue;
      for (const int workers : {1, 3}) {
        BatchSettings settings = options.settings;
        settings.jobs = workers;
        settings.chunk_bytes = chunk;
        ASSERT_EQ(RunCatalogue(input.bytes, settings, options.listed), in_order)
            << input.name << ", " << options.name << ", chunks of " << chunk << " bytes, "
            << workers << " workers";
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(EveryInput, ParallelRunOfHostileInput,
                         ::testing::Range(std::size_t{0}, HostileInputs().size()),
                         [](const ::testing::TestParamInfo<std::size_t>& input) {
                           std::string name;
                           for (const char c : std::string(HostileInputs()[input.param].name)) {
                             if (std::isalnum(static_cast<unsigned char>(c))) name += c;
                           }
                           return name;
                         });

#ifndef _WIN32
// The program with --jobs over an input of many chunks of the default size, to a file: the
// same file, messages and status as with --jobs 1.
TEST(ParallelRun, TheProgramWritesTheSameFileForEveryJobCount) {
  const std::filesystem::path folder = test_support::CreateTestFolder("parallel");
  {
    std::ofstream catalogue(folder / "in.csv", std::ios::binary);
    catalogue << kHeader << '\n';
    for (int k = 0; k < 20; ++k) catalogue << Rows(3000) << "\"q\nq\",10,,0.5,11,,0.3\n";
  }
  std::string reference;
  for (const char* jobs : {"1", "2", "5"}) {
    const std::string out = (folder / (std::string("out") + jobs + ".csv")).string();
    const std::string err = out + ".err";
    const std::string command = std::string(RIMAG_CLI_PATH) + " batch --on-error=mark --jobs " +
                                jobs + " '" + (folder / "in.csv").string() + "' -o '" + out +
                                "' 2> '" + err + "'";
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), kBatchExitRowsLeftOutOrMarked);
    std::ifstream out_file(out, std::ios::binary);
    std::ifstream err_file(err, std::ios::binary);
    std::ostringstream both;
    both << out_file.rdbuf() << "---\n" << err_file.rdbuf();
    if (reference.empty()) {
      reference = both.str();
      EXPECT_GT(reference.size(), std::size_t{2} << 20);
    } else {
      EXPECT_EQ(both.str(), reference) << "--jobs " << jobs;
    }
  }
  std::filesystem::remove_all(folder);
}
#endif

}  // namespace
}  // namespace rimag::cli
