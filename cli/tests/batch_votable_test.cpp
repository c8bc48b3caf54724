// rimag-cli batch over VOTables: the messages of faults of the whole document and of a row.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "cli/batch/batch_command.h"
#include "cli/exit_status.h"
#include "test_support/test_folder.h"

namespace rimag::cli {
namespace {

namespace fs = std::filesystem;

// Binary mode keeps the line ends as given on every system. The temporary stream closes at the end
// of the statement, so the file is complete before it is read, and an earlier document of the same
// name is overwritten.
void WriteFile(const fs::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

const std::string kDeclaration = "<?xml version=\"1.0\"?>\n";
const std::string kFields =
    "<FIELD name=\"V\" datatype=\"double\"/><FIELD name=\"B-V\" datatype=\"double\"/>";
// Built from kFields, which therefore has to be defined above it: globals of one file are
// initialised in order.
const std::string kTable = "<TABLE>" + kFields +
                           "<DATA><TABLEDATA><TR><TD>9.1</TD><TD>0.5</TD></TR></TABLEDATA></DATA>"
                           "</TABLE>";

// Gives each test a folder of its own, removed afterwards with the input and any output in it.
class BatchVotable : public ::testing::Test {
 protected:
  void SetUp() override { folder_ = test_support::CreateTestFolder("rimag-batch-votable"); }
  void TearDown() override { fs::remove_all(folder_); }

  // The messages of a quiet run over `document`, without the warnings about the columns.
  std::string Messages(const std::string& document, int table = 0) {
    WriteFile(folder_ / "in.vot", document);
    std::ostringstream messages;
    // The members are set by position, so their order in BatchOptions matters here.
    BatchOptions options{(folder_ / "in.vot").string(), (folder_ / "out.csv").string(),
                         OnError::kStop, true};
    options.table = table;
    // An ASSERT macro cannot be used in a function that returns a value, so a wrong status is
    // recorded and the messages are still returned.
    EXPECT_EQ(RunBatchCommand(options, messages), kExitCannotRun) << messages.str();
    std::string kept;
    std::istringstream lines(messages.str());
    for (std::string line; std::getline(lines, line);) {
      if (line.find(": warning: ") == std::string::npos) kept += line + '\n';
    }
    return kept;
  }

  fs::path folder_;
};

// A fault of the whole document is said as such, with no row in front; one inside a row names
// the row.
TEST_F(BatchVotable, FaultsOfTheDocumentNameNoRowAndFaultsOfARowDo) {
  const std::string head = kDeclaration + "<VOTABLE><RESOURCE><TABLE>" + kFields + "<DATA>";
  const std::string two_rows = "<TR><TD>9.1</TD><TD>0.5</TD></TR><TR><TD>9.2</TD><TD>0.6</TD></TR>";
  const struct {
    std::string document;
    int table;
    std::string message;
  } cases[] = {
      {kDeclaration + "<VOTABLE/>\n", 0, "the document holds no TABLE"},
      {kDeclaration + "<VOTABLE><RESOURCE>" + kTable + kTable + "</RESOURCE></VOTABLE>", 5,
       "the document holds 2 TABLEs, counted from 0: there is no TABLE 5"},
      {kDeclaration + "<VOTABLE><RESOURCE><TABLE><FIELD name=\"V\" datatype=\"real\"/>", 0,
       "FIELD V has the datatype \"real\", which is not a VOTable datatype, at line 2, column 27"},
      {head + "<FITS><STREAM encoding=\"base64\"/></FITS>", 0,
       "the table's data are in FITS inside the VOTable, which is not read, at line 2, column 105"},
      {kDeclaration + "<VOTABLE><RESOURCE><TABLE>" + kFields + "</TABL>", 0,
       "the XML is not well-formed at line 2, column 101: mismatched tag"},
      {head + "<TABLEDATA>" + two_rows, 0,
       "the document is cut short: it ends at line 2, column 182 with 5 elements still open"},
      {head + "<TABLEDATA>" + two_rows + "<TR><TD>9.3</TD><TD>0.", 0,
       "row 3: the document is cut short: it ends at line 2, column 204 with 7 elements still "
       "open"},
      {head + "<TABLEDATA>" + two_rows + "<TR><TD>9.3</TD><TD>0.7</TR>", 0,
       "row 3: the XML is not well-formed at line 2, column 207: mismatched tag"},
  };
  for (const auto& c : cases) {
    // The whole remaining text is compared, so an additional message fails the case as well.
    EXPECT_EQ(Messages(c.document, c.table), "rimag-cli batch: " + c.message + "\n");
  }
}

}  // namespace
}  // namespace rimag::cli
