// rimag-cli batch over FITS tables: ASCII tables read as CSV's cells are, the first table of
// either kind or the one asked for (never another), and magnitudes held as text.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "batch/batch_command.h"
#include "batch/exit_status.h"
#include "fits_fixture.h"
#include "test_support/test_folder.h"

namespace rimag::cli {
namespace {

namespace fs = std::filesystem;

class BatchFits : public ::testing::Test {
 protected:
  void SetUp() override { folder_ = test_support::CreateTestFolder("rimag-batch-fits"); }
  void TearDown() override { fs::remove_all(folder_); }

  // A quiet run over `input` (in the test's folder) into out.csv: its status, the results
  // computed (each line of the output after the `inputs` input columns and B_out and BV_out,
  // which are cells as given) and the messages.
  struct Run {
    int status;
    std::string results;
    std::string messages;
  };
  Run Batch(const std::string& input, std::size_t inputs, int hdu = -1) {
    std::ostringstream messages;
    BatchOptions options{(folder_ / input).string(), (folder_ / "out.csv").string(), OnError::kStop,
                         true};
    options.hdu = hdu;
    const int status = RunBatchCommand(options, messages);
    std::string results;
    {
      // Closed before it is removed: Windows removes no file that is open.
      std::ifstream out(folder_ / "out.csv");
      for (std::string line; std::getline(out, line);) {
        std::size_t at = 0;
        for (std::size_t commas = 0; commas < inputs + 2; ++commas) at = line.find(',', at) + 1;
        results += line.substr(at) + '\n';
      }
    }
    fs::remove(folder_ / "out.csv");
    return {status, results, messages.str()};
  }

  void WriteFile(const std::string& name, const std::string& text) {
    std::ofstream(folder_ / name, std::ios::binary) << text;
  }

  fs::path folder_;
};

// An ASCII table (VizieR's FITS download) and a binary table whose magnitudes are text (5A,
// " 8.08", as VizieR's III/223 gives them) give the results that the same digits give in CSV:
// the digits in the file are the digits used, blanks trimmed, FORTRAN's D exponent read.
TEST_F(BatchFits, AsciiTablesAndTextMagnitudesGiveTheResultsOfTheirDigitsAsCsv) {
  WriteFile("stars.csv", "Vmag,B-V\n8.08,0.5\n-1.46,0.00\n11.234567890123,1.5\n");
  const Run csv = Batch("stars.csv", 2);
  ASSERT_EQ(csv.status, kBatchExitDone) << csv.messages;

  test::WriteAsciiFitsFixture(folder_ / "ascii.fits",
                              {{"Vmag", "F16.12", {}, {" 8.08", "-1.46", "11.234567890123"}},
                               {"B-V", "D8.2", {}, {"5.0D-1", "0.00", "1.5D0"}}});
  test::WriteFitsFixture(
      folder_ / "text.fits", 3,
      {{"Vmag", "16A", "mag", {}, std::vector<std::string>{" 8.08", "-1.46", "11.234567890123"}},
       {"B-V", "5A", "mag", {}, std::vector<std::string>{" 0.50", "0.00", "1.5"}}});
  for (const auto& [input, hdu] :
       {std::pair{"ascii.fits", -1}, std::pair{"ascii.fits", 1}, std::pair{"text.fits", -1}}) {
    const Run fits = Batch(input, 2, hdu);
    EXPECT_EQ(fits.status, kBatchExitDone) << input << ": " << fits.messages;
    EXPECT_EQ(fits.results, csv.results) << input << " --hdu " << hdu;
  }
}

// Without --hdu the first table of either kind is read, ASCII or binary; one without the
// magnitude columns is refused naming its extension, never passed over for another table.
TEST_F(BatchFits, ATableWithoutMagnitudesIsRefusedNamingItsExtension) {
  const auto path = folder_ / "two.fits";
  test::WriteAsciiFitsFixture(path, {{"RAdeg", "F8.4", {}, {"101.2872"}}});
  test::WriteFitsFixture(path, 1,
                         {{"Vmag", "1D", "mag", {}, std::vector<double>{-1.46}},
                          {"B-V", "1D", "mag", {}, std::vector<double>{0.0}}},
                         true);
  const std::string refused = "rimag-cli batch: extension 1 of " + path.string() +
                              " (an ASCII table): the header has neither a V column";
  for (const int hdu : {-1, 1}) {
    const Run run = Batch("two.fits", 0, hdu);
    EXPECT_EQ(run.status, kExitCannotRun) << hdu;
    EXPECT_TRUE(run.messages.starts_with(refused)) << hdu << ": " << run.messages;
  }
  const Run second = Batch("two.fits", 2, 2);
  EXPECT_EQ(second.status, kBatchExitDone) << second.messages;
  EXPECT_EQ(second.results, "R,I,Rc,IcVI,U,Ic236\n-1.5,-1.511,-1.46,-1.46,-1.38,-1.46\n");
}

}  // namespace
}  // namespace rimag::cli
