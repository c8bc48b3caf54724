// rimag-cli batch over VOTables: the messages of faults of the whole document and of a row,
// what is not rows refused within a bounded memory, and characters beyond U+FFFF carried
// through to a VOTable output.
#include <gtest/gtest.h>

#ifdef __linux__
#include <zlib.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "batch/batch_command.h"
#include "batch/exit_status.h"
#include "table_test_support.h"
#include "test_support/test_folder.h"

namespace rimag::cli {
namespace {

namespace fs = std::filesystem;

std::string ReadFile(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

void WriteFile(const fs::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

const std::string kDeclaration = "<?xml version=\"1.0\"?>\n";
const std::string kFields =
    "<FIELD name=\"V\" datatype=\"double\"/><FIELD name=\"B-V\" datatype=\"double\"/>";
const std::string kTable = "<TABLE>" + kFields +
                           "<DATA><TABLEDATA><TR><TD>9.1</TD><TD>0.5</TD></TR></TABLEDATA></DATA>"
                           "</TABLE>";

class BatchVotable : public ::testing::Test {
 protected:
  void SetUp() override { folder_ = test_support::CreateTestFolder("rimag-batch-votable"); }
  void TearDown() override { fs::remove_all(folder_); }

  // The messages of a quiet run over `document`, without the warnings about the columns.
  std::string Messages(const std::string& document, int table = 0) {
    WriteFile(folder_ / "in.vot", document);
    std::ostringstream messages;
    BatchOptions options{(folder_ / "in.vot").string(), (folder_ / "out.csv").string(),
                         OnError::kStop, true};
    options.table = table;
    EXPECT_EQ(RunBatchCommand(options, messages), kExitCannotRun) << messages.str();
    std::string kept;
    std::istringstream lines(messages.str());
    for (std::string line; std::getline(lines, line);) {
      if (line.find(": warning: ") == std::string::npos) kept += line + '\n';
    }
    return kept;
  }

  // A quiet run over `document` into out.<ending> in `to`: its status, with its output and
  // messages.
  int Convert(const std::string& document, TableFormat to, const std::string& ending,
              std::string& output, std::string& messages) {
    WriteFile(folder_ / "in.vot", document);
    std::ostringstream said;
    BatchOptions options{(folder_ / "in.vot").string(), (folder_ / ("out." + ending)).string(),
                         OnError::kStop, true};
    options.to = to;
    const int status = RunBatchCommand(options, said);
    output = ReadFile(folder_ / ("out." + ending));
    messages = said.str();
    return status;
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
    EXPECT_EQ(Messages(c.document, c.table), "rimag-cli batch: " + c.message + "\n");
  }
}

// VizieR's character magnitudes (III/223: Vmag as char[5], " 8.08"): a string column holding
// numbers is read as text numbers, blanks and all, in TABLEDATA and BINARY, and gives the
// results that the same digits give as doubles; an array of strings is no magnitude.
TEST_F(BatchVotable, CharacterMagnitudesAreReadAsTextNumbers) {
  auto run = [this](const std::string& fields, const std::string& data, int& status) {
    std::string out;
    std::string messages;
    status = Convert(kDeclaration + "<VOTABLE><RESOURCE><TABLE>" + fields + "<DATA>" + data +
                         "</DATA></TABLE></RESOURCE></VOTABLE>",
                     TableFormat::kCsv, "csv", out, messages);
    // The results computed, after the two input columns and B_out and BV_out, which are the
    // cells as given (" 0.50" as in CSV).
    std::string results;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);) {
      std::size_t at = 0;
      for (int commas = 0; commas < 4; ++commas) at = line.find(',', at) + 1;
      results += line.substr(at) + '\n';
    }
    return status == 0 ? results : messages;
  };
  const std::string rows =
      "<TR><TD> 8.08</TD><TD> 0.50</TD></TR><TR><TD>-1.46</TD><TD>0.00</TD></TR>";
  int status = -1;
  const std::string as_doubles = run(kFields, "<TABLEDATA>" + rows + "</TABLEDATA>", status);
  ASSERT_EQ(status, 0) << as_doubles;
  const std::string chars =
      "<FIELD name=\"Vmag\" datatype=\"char\" arraysize=\"5\"/>"
      "<FIELD name=\"B-V\" datatype=\"char\" arraysize=\"5\"/>";
  EXPECT_EQ(run(chars, "<TABLEDATA>" + rows + "</TABLEDATA>", status), as_doubles);
  EXPECT_EQ(status, 0);
  const std::string binary = test::Base64(std::string(" 8.08 0.50-1.460.00\0", 20));
  EXPECT_EQ(
      run(chars, "<BINARY><STREAM encoding=\"base64\">" + binary + "</STREAM></BINARY>", status),
      as_doubles);
  EXPECT_EQ(status, 0);
  const std::string array =
      "<FIELD name=\"Vmag\" datatype=\"char\" arraysize=\"5x2\"/>"
      "<FIELD name=\"B-V\" datatype=\"char\" arraysize=\"5\"/>";
  const std::string refused = run(array, "<TABLEDATA></TABLEDATA>", status);
  EXPECT_EQ(status, kExitCannotRun);
  EXPECT_NE(refused.find("the column \"Vmag\" of type char holds an array"), std::string::npos)
      << refused;
}

// What an input FIELD holds reaches a typed output as its readers expect: a logical column in
// ECSV as True and False (a null empty), never VOTable's T and F; a DESCRIPTION in FITS as
// TCOMMn, HEASARC's column description.
TEST_F(BatchVotable, FieldsReachTypedOutputsAsTheirReadersExpect) {
  const struct {
    std::string fields;
    std::string rows;
    TableFormat to;
    std::string ending;
    std::vector<std::string> present;
    std::string absent;
  } cases[] = {
      {kFields + "<FIELD name=\"flag\" datatype=\"boolean\"/>",
       "<TR><TD>9.1</TD><TD>0.5</TD><TD>T</TD></TR><TR><TD>9.2</TD><TD>0.5</TD><TD>f</TD></TR>"
       "<TR><TD>9.3</TD><TD>0.5</TD><TD>?</TD></TR>",
       TableFormat::kEcsv,
       "ecsv",
       {"# - {name: flag, datatype: bool}", "\n9.1,0.5,True,", "\n9.2,0.5,False,", "\n9.3,0.5,,"},
       ",T,"},
      {"<FIELD name=\"V\" datatype=\"double\"><DESCRIPTION>Johnson V magnitude</DESCRIPTION>"
       "</FIELD><FIELD name=\"B-V\" datatype=\"double\"/>",
       "<TR><TD>9.1</TD><TD>0.5</TD></TR>",
       TableFormat::kFits,
       "fits",
       {"TCOMM1  = 'Johnson V magnitude'"},
       "TCOMM2"},
  };
  for (const auto& c : cases) {
    std::string out;
    std::string messages;
    const int status =
        Convert(kDeclaration + "<VOTABLE><RESOURCE><TABLE>" + c.fields + "<DATA><TABLEDATA>" +
                    c.rows + "</TABLEDATA></DATA></TABLE></RESOURCE></VOTABLE>",
                c.to, c.ending, out, messages);
    ASSERT_EQ(status, 0) << messages;
    for (const std::string& text : c.present) {
      EXPECT_NE(out.find(text), std::string::npos) << text << " in " << c.ending;
    }
    EXPECT_EQ(out.find(c.absent), std::string::npos) << c.absent << " in " << c.ending;
  }
}

// A unicodeChar cell beyond U+FFFF, stored as a UTF-16 surrogate pair in BINARY2, reaches a
// VOTable output as its one character; a lone surrogate is a fault of its row and column.
TEST_F(BatchVotable, ACharacterBeyondUFFFFReachesTheOutputWhole) {
  auto cell = [](std::string& bytes, std::initializer_list<std::uint16_t> units) {
    const auto count = static_cast<std::uint32_t>(units.size());
    for (int shift = 24; shift >= 0; shift -= 8) bytes += static_cast<char>(count >> shift);
    for (const std::uint16_t unit : units) {
      bytes += static_cast<char>(unit >> 8);
      bytes += static_cast<char>(unit & 0xFF);
    }
  };
  const std::string v_and_bv("\x40\x22\x33\x33\x33\x33\x33\x33\x3F\xE0\x00\x00\x00\x00\x00\x00",
                             16);  // 9.1 and 0.5 as big-endian doubles
  auto document = [&](std::initializer_list<std::uint16_t> units) {
    std::string bytes = std::string(1, '\0') + v_and_bv;
    cell(bytes, units);
    return kDeclaration + "<VOTABLE><RESOURCE><TABLE>" + kFields +
           "<FIELD name=\"name\" datatype=\"unicodeChar\" arraysize=\"*\"/><DATA><BINARY2>"
           "<STREAM encoding=\"base64\">" +
           test::Base64(bytes) + "</STREAM></BINARY2></DATA></TABLE></RESOURCE></VOTABLE>\n";
  };
  std::string written;
  std::string messages;
  ASSERT_EQ(Convert(document({0x61, 0xD83D, 0xDE00, 0x62}), TableFormat::kVotable, "vot", written,
                    messages),
            0)
      << messages;
  EXPECT_NE(written.find("<TD>a\xF0\x9F\x98\x80"
                         "b</TD>"),
            std::string::npos)
      << written;
  EXPECT_EQ(written.find("\xEF\xBF\xBD"), std::string::npos) << written;  // no U+FFFD

  EXPECT_EQ(Messages(document({0x61, 0xDE00})),
            "rimag-cli batch: row 1: column name (unicodeChar) holds the UTF-16 surrogate U+DE00 "
            "without its other half, which is no character: the file's writer cut a character "
            "in two\n");
}

#if defined(__linux__) && !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_UNDEFINED__)
// Writes the pieces `write` puts, gzipped: a few kilobytes on disk for what takes hundreds of
// megabytes once inflated, never held whole.
using Put = std::function<void(const std::string&)>;
void WriteGzip(const fs::path& path, const std::function<void(const Put&)>& write) {
  gzFile file = gzopen(path.string().c_str(), "wb1");
  ASSERT_NE(file, nullptr);
  write([file](const std::string& piece) {
    if (!piece.empty()) gzwrite(file, piece.data(), static_cast<unsigned>(piece.size()));
  });
  ASSERT_EQ(gzclose(file), Z_OK);
}

// rimag-cli run with its address space limited, as a child; its exit status and messages.
struct LimitedRun {
  int status = -1;
  std::string out;
  std::string err;
};

LimitedRun RunLimited(const fs::path& input, const fs::path& folder, rlim_t address_space) {
  const fs::path out = folder / "out.csv";
  const fs::path err = folder / "err.txt";
  const pid_t child = fork();
  if (child == 0) {
    const rlimit limit{address_space, address_space};
    setrlimit(RLIMIT_AS, &limit);
    const int out_fd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int err_fd = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(out_fd, STDOUT_FILENO);
    dup2(err_fd, STDERR_FILENO);
    execl(RIMAG_CLI_PATH, "rimag-cli", "batch", "--quiet", input.c_str(), nullptr);
    _exit(127);
  }
  int status = 0;
  waitpid(child, &status, 0);
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, ReadFile(out), ReadFile(err)};
}

// What is not rows takes no memory of its own beyond named limits: each shape below took
// hundreds of megabytes (20 million nested elements 2.8 GB, 400 FIELDs of 1 MB attributes
// 800 MB, 200,000 entities 238 MB) and is now refused, in a quarter of a gigabyte of address
// space, with exit 2 and a message naming its limit. An ordinary file reads in the same space.
TEST_F(BatchVotable, WhatIsNotRowsIsRefusedWithinBoundedMemory) {
  constexpr rlim_t kAddressSpace = rlim_t{256} << 20;
  const std::string rest = "<RESOURCE>" + kTable + "</RESOURCE></VOTABLE>\n";
  const struct {
    const char* name;
    std::function<void(const Put&)> write;
    std::string message;
  } cases[] = {
      {"nested.vot.gz",
       [&](const Put& put) {
         put(kDeclaration + "<VOTABLE>");
         std::string levels;
         for (int k = 0; k < 100000; ++k) levels += "<a>";
         for (int k = 0; k < 200; ++k) put(levels);
       },
       "elements are nested more than 1024 deep, the most read (a VOTable needs a few), at "
       "line 2, column 3079"},
      {"attributes.vot.gz",
       [&](const Put& put) {
         put(kDeclaration + "<VOTABLE><RESOURCE><TABLE>");
         const std::string description(1000000, 'd');
         for (int k = 0; k < 400; ++k) {
           put("<FIELD name=\"c" + std::to_string(k) + "\" datatype=\"double\" description=\"" +
               description + "\"/>");
         }
         put(kFields + "<DATA><TABLEDATA/></DATA></TABLE></RESOURCE></VOTABLE>\n");
       },
       "the FIELDs' attributes take more than 16 MiB, the most kept for a table (each attribute "
       "counts its name, its value and 64 bytes), at FIELD 17"},
      {"entities.vot.gz",
       [&](const Put& put) {
         put(kDeclaration + "<!DOCTYPE VOTABLE [\n");
         const std::string value(1000, 'e');
         for (int k = 0; k < 200000; ++k) {
           put("<!ENTITY e" + std::to_string(k) + " \"" + value + "\">\n");
         }
         put("]>\n<VOTABLE>" + rest);
       },
       "the DTD (<!DOCTYPE ...>) is longer than 1 MiB, the most read, at line "},
      {"ordinary.vot.gz",
       [&](const Put& put) {
         std::string text = kDeclaration + "<!DOCTYPE VOTABLE [<!ENTITY v \"9.1\">]>\n<VOTABLE>";
         for (int k = 0; k < 100; ++k) text += "<RESOURCE>";
         text += "<TABLE>" + kFields;
         for (int k = 0; k < 100; ++k) {
           text += "<FIELD name=\"c" + std::to_string(k) +
                   "\" datatype=\"double\" "
                   "description=\"" +
                   std::string(10000, 'd') + "\"/>";
         }
         text += "<DATA><TABLEDATA>";
         for (int row = 0; row < 1000; ++row) {
           text += "<TR><TD>&v;</TD><TD>0.5</TD>";
           for (int k = 0; k < 100; ++k) text += "<TD>1</TD>";
           text += "</TR>";
         }
         text += "</TABLEDATA></DATA></TABLE>";
         for (int k = 0; k < 100; ++k) text += "</RESOURCE>";
         put(text + "</VOTABLE>\n");
       },
       ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WriteGzip(folder_ / c.name, c.write);
    const LimitedRun run = RunLimited(folder_ / c.name, folder_, kAddressSpace);
    if (c.message.empty()) {
      EXPECT_EQ(run.status, 0) << run.err;
      EXPECT_EQ(std::count(run.out.begin(), run.out.end(), '\n'), 1001);
      EXPECT_NE(run.out.find("\n9.1,0.5,1,"), std::string::npos);  // V from the entity
    } else {
      EXPECT_EQ(run.status, kExitCannotRun);
      EXPECT_TRUE(run.err.starts_with("rimag-cli batch: " + c.message)) << run.err;
      EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    }
  }
}
#endif

}  // namespace
}  // namespace rimag::cli
