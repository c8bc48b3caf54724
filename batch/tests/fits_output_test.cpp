// rimag-cli batch's FITS output: text columns as wide as their input declares or their cells
// need, a table written in place into the output's own temporary file, and a progress line that
// goes on to the end.
#include <gtest/gtest.h>

#include <fitsio.h>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "terminal_run.h"
#endif

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "batch/batch_command.h"
#include "batch/batch_run.h"
#include "batch/typed_output.h"
#include "calc/escaped_text.h"
#include "fits_fixture.h"
#include "test_support/test_folder.h"

namespace rimag::cli {
namespace {

namespace fs = std::filesystem;

void WriteFile(const fs::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

std::string ReadFile(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// A FITS table as cfitsio reads it back: each column's TFORM by its name, and the texts of its
// text columns, row by row.
struct FitsTable {
  std::map<std::string, std::string> forms;
  std::map<std::string, std::vector<std::string>> texts;
  long rows = 0;
};

FitsTable ReadFitsTable(const fs::path& path) {
  FitsTable table;
  fitsfile* file = nullptr;
  int status = 0;
  int type = 0;
  if (fits_open_diskfile(&file, path.string().c_str(), READONLY, &status) != 0) {
    ADD_FAILURE() << "cannot open " << path;
    return table;
  }
  fits_movabs_hdu(file, 2, &type, &status);
  int columns = 0;
  fits_get_num_cols(file, &columns, &status);
  fits_get_num_rows(file, &table.rows, &status);
  for (int n = 1; n <= columns && status == 0; ++n) {
    const std::string index = std::to_string(n);
    char name[FLEN_VALUE] = {};
    char form[FLEN_VALUE] = {};
    fits_read_key_str(file, ("TTYPE" + index).c_str(), name, nullptr, &status);
    fits_read_key_str(file, ("TFORM" + index).c_str(), form, nullptr, &status);
    table.forms[name] = form;
    if (std::string(form).find('A') == std::string::npos) continue;
    int code = 0;
    long width = 0;
    long repeat = 0;
    fits_get_coltype(file, n, &code, &repeat, &width, &status);
    std::vector<std::string>& texts = table.texts[name];
    std::vector<char> text(static_cast<std::size_t>(repeat) + 1);
    for (long row = 1; row <= table.rows && status == 0; ++row) {
      std::fill(text.begin(), text.end(), '\0');  // an empty cell is null, and left as it is
      char* place = text.data();
      int null = 0;
      fits_read_col(file, TSTRING, n, row, 1, 1, nullptr, &place, &null, &status);
      // cfitsio gives an empty text as one blank; other trailing blanks it drops itself, unless
      // a zero byte follows them.
      const std::string read = text.data();
      texts.push_back(read == " " ? std::string() : read);
    }
  }
  EXPECT_EQ(status, 0) << "cfitsio status " << status << " reading " << path;
  fits_close_file(file, &status);
  return table;
}

class FitsOutput : public ::testing::Test {
 protected:
  void SetUp() override { folder_ = test_support::CreateTestFolder("rimag-fits-output"); }
  void TearDown() override { fs::remove_all(folder_); }

  // Runs rimag-cli batch over `input` (written to a file of that name) into out.fits, and reads
  // the table back.
  FitsTable Run(const std::string& name, const std::string& input,
                OnError on_error = OnError::kStop) {
    WriteFile(folder_ / name, input);
    std::ostringstream messages;
    BatchOptions options{(folder_ / name).string(), (folder_ / "out.fits").string(), on_error};
    const int status = RunBatchCommand(options, messages);
    messages_ = messages.str();
    EXPECT_TRUE(status == kBatchExitDone || status == kBatchExitRowsLeftOutOrMarked)
        << name << ": " << messages_;
    return ReadFitsTable(folder_ / "out.fits");
  }

  fs::path folder_;
  std::string messages_;
};

const std::string kVotableHead =
    "<?xml version=\"1.0\"?>\n<VOTABLE version=\"1.4\"><RESOURCE><TABLE>"
    "<FIELD name=\"fixed\" datatype=\"char\" arraysize=\"12\"/>"
    "<FIELD name=\"bounded\" datatype=\"char\" arraysize=\"7*\"/>"
    "<FIELD name=\"free\" datatype=\"char\" arraysize=\"*\"/>"
    "<FIELD name=\"wide\" datatype=\"unicodeChar\" arraysize=\"4\"/>"
    "<FIELD name=\"V\" datatype=\"double\"/><FIELD name=\"B-V\" datatype=\"double\"/>"
    "<DATA><TABLEDATA>";

// A text column is as wide as its input declares it (VizieR's TSV format, a VOTable arraysize),
// else as its longest cell: not a blanket 64 bytes.
TEST_F(FitsOutput, TextColumnsAreAsWideAsDeclaredOrAsTheirLongestCell) {
  const struct {
    std::string name;
    std::string input;
    std::map<std::string, std::string> forms;
  } cases[] = {
      {"stars.csv",
       "name,V,B-V\nHIP 1,9.1,0.48\nHD 123456,9.25,0.5\n",
       {{"name", "9A"}, {"V", "4A"}, {"B-V", "4A"}, {"R", "1D"}}},
      {"stars.ecsv",
       "# %ECSV 1.0\n# ---\n# datatype:\n# - {name: name, datatype: string}\n"
       "# - {name: V, datatype: float64}\n# - {name: B-V, datatype: float64}\n"
       "# schema: astropy-2.0\nname V B-V\n\"HIP 1\" 9.1 0.48\nHD_123456_A 9.2 0.5\n",
       {{"name", "11A"}, {"V", "1D"}}},
      {"stars.tsv",
       "#Column\tname\t(A12)\tthe star's name\n#Column\tVmag\t(F5.2)\tV\n"
       "#Column\tB-V\t(F5.2)\tB-V\nname\tVmag\tB-V\tnote\n"
       "HIP 1\t 9.10\t 0.48\tab\nHIP 2\t 9.20\t 0.50\tabcde\n",
       {{"name", "12A"}, {"Vmag", "1D"}, {"note", "5A"}}},
      {"stars.vot",
       kVotableHead + "<TR><TD>HIP 1</TD><TD>a</TD><TD>abc</TD><TD>xy</TD><TD>9.1</TD>"
                      "<TD>0.48</TD></TR></TABLEDATA></DATA></TABLE></RESOURCE></VOTABLE>\n",
       {{"fixed", "12A"}, {"bounded", "7A"}, {"free", "3A"}, {"wide", "12A"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const FitsTable table = Run(c.name, c.input);
    for (const auto& [column, form] : c.forms) EXPECT_EQ(table.forms.at(column), form) << column;
  }
}

// An 80-character cell is held whole, whether it comes among the first rows, which size the
// column, or after them, where it widens the column with the rows before it kept.
TEST_F(FitsOutput, ALongCellIsHeldWholeWhereverItComes) {
  const std::string eighty(80, 'A');
  for (const std::size_t at : {std::size_t{0}, kFitsSizingRows + 5}) {
    SCOPED_TRACE(at);
    std::string input = "name,V,B-V\n";
    std::vector<std::string> names;
    for (std::size_t row = 0; row < kFitsSizingRows + 10; ++row) {
      names.push_back(row == at ? eighty : "HIP " + std::to_string(row));
      input += names.back() + ",9.1,0.5\n";
    }
    const FitsTable table = Run("stars.csv", input);
    ASSERT_EQ(table.rows, static_cast<long>(names.size()));
    EXPECT_EQ(table.texts.at("name"), names);
    // Sized by it at once; widened a quarter beyond the first rows' width at least, so that a
    // few longer cells do not each move the table.
    const std::string form = table.forms.at("name");
    if (at == 0) {
      EXPECT_EQ(form, "80A");
    } else {
      EXPECT_GE(std::stol(form), 80) << form;
    }
  }
}

// The error column is made wide enough for any message of the run before the first is seen: a
// bad row after the first rows fits it as one among them does, and it is no wider than the
// longest message of the input's format needs.
TEST_F(FitsOutput, TheErrorColumnHoldsEveryMessageWithoutWidening) {
  const std::string long_cell(100, '7');
  const std::vector<std::string> bad_rows = {
      "HIP x\tabc" + long_cell + "\t0.5",  // not a number, its text cut in the message
      "HIP y\t\t0.5",                      // no V
      "HIP z\t1e999\t0.5",                 // an overflow
  };
  std::map<std::string, std::string> forms;
  for (const bool late : {false, true}) {
    SCOPED_TRACE(late);
    std::string input = "#Column\tname\t(A8)\tname\nname\tVmag\tB-V\n";
    const std::size_t good_rows = late ? kFitsSizingRows + 5 : 3;
    if (!late) {
      for (const std::string& row : bad_rows) input += row + "\n";
    }
    for (std::size_t row = 0; row < good_rows; ++row)
      input += "HIP " + std::to_string(row) + "\t9.1\t0.5\n";
    if (late) {
      for (const std::string& row : bad_rows) input += row + "\n";
    }
    const FitsTable table = Run("stars.tsv", input, OnError::kMark);
    forms[late ? "late" : "early"] = table.forms.at("error");
    std::size_t longest = 0;
    std::size_t marked = 0;
    for (const std::string& message : table.texts.at("error")) {
      longest = std::max(longest, message.size());
      if (message.empty()) continue;
      ++marked;
      // Each message whole, as the run listed it.
      EXPECT_NE(messages_.find("rimag-cli batch: " + message + "\n"), std::string::npos) << message;
    }
    EXPECT_EQ(marked, bad_rows.size());
    EXPECT_LE(longest, static_cast<std::size_t>(std::stol(table.forms.at("error"))));
  }
  EXPECT_EQ(forms["early"], forms["late"]);
  EXPECT_LT(std::stol(forms["early"]), 256) << forms["early"];
}

// A table written in place is still -o's temporary file until the run succeeds: a run that
// stops, or whose table cannot be made, leaves the file that was there as it was and nothing
// beside it.
TEST_F(FitsOutput, ARunThatFailsLeavesTheFileAsItWas) {
  std::string wide_header = "V,B-V";  // with the results, more columns than FITS holds
  for (int k = 0; k < 999; ++k) wide_header += ",c" + std::to_string(k);
  const struct {
    std::string input;
    int status;
  } cases[] = {
      {"V,B-V\n9.1,0.5\nx,0.5\n", kBatchExitStopped},
      {wide_header + "\n", kExitCannotRun},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.status);
    WriteFile(folder_ / "out.fits", "an earlier result\n");
    WriteFile(folder_ / "stars.csv", c.input);
    std::ostringstream messages;
    BatchOptions options{(folder_ / "stars.csv").string(), (folder_ / "out.fits").string()};
    EXPECT_EQ(RunBatchCommand(options, messages), c.status) << messages.str();
    EXPECT_EQ(ReadFile(folder_ / "out.fits"), "an earlier result\n");
    EXPECT_EQ(test_support::SortedEntryNames(folder_),
              (std::vector<std::string>{"out.fits", "stars.csv"}));
  }
}

#ifndef _WIN32

// The figures of /proc/PID/io of a child that has ended, read before it is reaped.
struct ChildRun {
  int status = -1;
  long long written = -1;  // wchar: the bytes it handed to write calls of any kind
};

ChildRun RunAndCount(const std::vector<std::string>& arguments, const std::string& temporary,
                     int out_fd, int err_fd) {
  const pid_t child = fork();
  if (child == 0) {
    setenv("TMPDIR", temporary.c_str(), 1);
    dup2(out_fd, STDOUT_FILENO);
    dup2(err_fd, STDERR_FILENO);
    std::vector<const char*> argv{"rimag-cli", "batch"};
    for (const std::string& argument : arguments) argv.push_back(argument.c_str());
    argv.push_back(nullptr);
    execv(RIMAG_CLI_PATH, const_cast<char* const*>(argv.data()));
    _exit(127);
  }
  ChildRun run;
  siginfo_t info{};
  waitid(P_PID, static_cast<id_t>(child), &info, WEXITED | WNOWAIT);
  std::istringstream io(ReadFile("/proc/" + std::to_string(child) + "/io"));
  for (std::string key; io >> key;) {
    long long value = 0;
    io >> value;
    if (key == "wchar:") run.written = value;
  }
  waitpid(child, &run.status, 0);
  return run;
}

// -o's file gets the table written in place, in its own temporary file: no table is written
// elsewhere first and copied (no temporary folder is even needed), and the bytes written are
// about the table's own. Standard output, which cannot be rewound, still gets its copy.
TEST_F(FitsOutput, AFileOutputIsWrittenInPlace) {
  // Names of one length: no column is widened, which would move the rows written before.
  std::string input = "name,V,B-V\n";
  for (int row = 10000; row < 60000; ++row) input += "HIP " + std::to_string(row) + ",9.1,0.5\n";
  WriteFile(folder_ / "stars.csv", input);
  const std::string no_folder = (folder_ / "no-such-folder").string();
  const int err_fd = open((folder_ / "err.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  const int out_fd = open((folder_ / "stdout.fits").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);

  const ChildRun to_file = RunAndCount(
      {(folder_ / "stars.csv").string(), "-o", (folder_ / "out.fits").string(), "--quiet"},
      no_folder, out_fd, err_fd);
  ASSERT_TRUE(WIFEXITED(to_file.status));
  EXPECT_EQ(WEXITSTATUS(to_file.status), 0) << ReadFile(folder_ / "err.txt");
  const auto size = static_cast<long long>(fs::file_size(folder_ / "out.fits"));
  EXPECT_EQ(ReadFitsTable(folder_ / "out.fits").rows, 50000);
  ASSERT_GT(to_file.written, 0);
  EXPECT_LT(to_file.written, size + size / 10) << "table " << size;

  const ChildRun to_stdout =
      RunAndCount({(folder_ / "stars.csv").string(), "--to", "fits", "--quiet"}, folder_.string(),
                  out_fd, err_fd);
  close(out_fd);
  close(err_fd);
  ASSERT_TRUE(WIFEXITED(to_stdout.status));
  EXPECT_EQ(WEXITSTATUS(to_stdout.status), 0) << ReadFile(folder_ / "err.txt");
  EXPECT_EQ(ReadFile(folder_ / "stdout.fits"), ReadFile(folder_ / "out.fits"));
  EXPECT_GT(to_stdout.written, 2 * size - size / 10) << "table " << size;
}

// The progress line on a terminal goes on after the input is read, through the FITS output's
// final phase: its copy to standard output, or its rows put on the disk for -o.
TEST_F(FitsOutput, TheProgressLineGoesOnThroughTheFinalPhase) {
  std::string input = "name,V,B-V\n";
  for (int row = 0; row < 20000; ++row) input += "HIP " + std::to_string(row) + ",9.1,0.5\n";
  WriteFile(folder_ / "stars.csv", input);
  const struct {
    bool to_file;
    std::string phase;
  } cases[] = {{true, ", writing to the disk "}, {false, ", writing the FITS table "}};
  const std::string stars = (folder_ / "stars.csv").string();
  const std::string out = (folder_ / "out.fits").string();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.phase);
    const test::TerminalRun run = c.to_file
                                      ? test::RunOnTerminal({"batch", stars, "-o", out})
                                      : test::RunOnTerminal({"batch", stars, "--to", "fits"}, out);
    const std::string& shown = run.shown;
    const int status = run.status;
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << EscapeControlCharacters(shown);
    // "\r20000 rows, 100%, 512000 rows/s, 0 bad, writing the FITS table 40%"
    EXPECT_NE(shown.find(" rows, 100%, "), std::string::npos) << EscapeControlCharacters(shown);
    const std::size_t phase = shown.find(c.phase);
    ASSERT_NE(phase, std::string::npos) << EscapeControlCharacters(shown);
    EXPECT_NE(shown.find("100%", phase), std::string::npos) << EscapeControlCharacters(shown);
    EXPECT_EQ(ReadFitsTable(out).rows, 20000);
  }
}

#endif

}  // namespace
}  // namespace rimag::cli
