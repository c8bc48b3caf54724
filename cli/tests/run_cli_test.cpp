#include "cli/run_cli.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#ifndef _WIN32
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace rimag::cli {
namespace {

struct CliRun {
  int status;
  std::string out;
  std::string err;
};

CliRun RunWith(std::vector<const char*> args) {
  args.insert(args.begin(), "rimag-cli");
  std::ostringstream out;
  std::ostringstream err;
  const int status = RunCli(static_cast<int>(args.size()), args.data(), out, err);
  return {status, out.str(), err.str()};
}

TEST(RimagCli, FieldsFormatPrintsTheTwentyFiveFields) {
  const CliRun run = RunWith(
      {"--v1", "10.5", "--bv1", "0.3", "--v2", "10", "--b2=", "--bv2=-0.2", "--format", "fields"});
  EXPECT_EQ(run.status, kExitSuccess);
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.out,
            "Text1=10.5\nText2=10.8\nText3=0.3\nText4=10.3076\nText5=10.15164\n"
            "Text6=10\nText7=9.8\nText8=-0.2\nText9=10.0616\nText10=10.14724\n"
            "Text11=9.469\nText12=9.436\nText13=9.425\nText14=9.397\n"
            "Text15=10.092\nText16=10.272\nText17=10.2\nText18=10.2\nText19=9.447\n"
            "Text20=10.35\nText21=10.1\nText22=9.465\nText23=10.862\nText24=8.88\n"
            "Text25=8.718\n");
}

TEST(RimagCli, GridShowsTheWindowsRowsAlignedByDisplayWidth) {
  const CliRun run = RunWith({"--v1", "10", "--v2", "10"});
  EXPECT_EQ(run.status, kExitSuccess);
  EXPECT_EQ(run.out,
            "               Star 1  Star 2  合成等級\n"
            "V              10      10      9.247\n"
            "B              10      10      9.247\n"
            "B-V            0       0\n"
            "R              9.96    9.96    9.207\n"
            "I              9.949   9.949   9.196\n"
            "Rc             10      10      9.247\n"
            "Ic (B-V=V-Ic)  10      10      9.247\n"
            "U              10.08   10.08   9.327\n"
            "Ic (2.36)      10      10\n");
}

// Texts that are no numbers still show in the grid: emoji take two columns, combining and
// zero-width characters none, so the columns after them stay in line.
TEST(RimagCli, GridAlignsEmojiCombiningAndZeroWidthCharacters) {
  const CliRun run =
      RunWith({"--v1", "\xF0\x9F\x8C\x9F\xF0\x9F\x8C\x9F\xF0\x9F\x8C\x9F\xF0\x9F\x8C\x9F", "--v2",
               "e\xCC\x81\xE2\x80\x8B"
               "9"});
  EXPECT_EQ(run.status, kExitRunTimeFailure);
  EXPECT_EQ(run.out,
            "               Star 1    Star 2  合成等級\n"
            "V              \xF0\x9F\x8C\x9F\xF0\x9F\x8C\x9F\xF0\x9F\x8C\x9F\xF0\x9F\x8C\x9F  "
            "e\xCC\x81\xE2\x80\x8B"
            "9\n"
            "B\n"
            "B-V            0         0\n"
            "R\n"
            "I\n"
            "Rc\n"
            "Ic (B-V=V-Ic)\n"
            "U\n"
            "Ic (2.36)\n");
}

// No text can forge a line of its own or move the cursor: control characters are escaped in
// fields and grid output, and so is the backslash, so that an escape reads back one way.
TEST(RimagCli, ControlCharactersAreEscapedInFieldsAndGrid) {
  const struct {
    const char* text;
    const char* shown;
  } cases[] = {
      {"a\nText2=forged", "a\\nText2=forged"},
      {"1\r\t2", "1\\r\\t2"},  // line ends and tabs count as blanks only at the ends
      {"\x1B[2J\x7F\x01", "\\x1b[2J\\x7f\\x01"},
      {"\xC2\x9B"
       "31m",
       "\\xc2\\x9b31m"},     // U+009B, the one-byte CSI of C1
      {"a\\nb", "a\\\\nb"},  // a backslash already in the text is doubled
      {"\xC3\xA9\xC2\xA0\xFF", "\xC3\xA9\xC2\xA0\xFF"},  // é, U+00A0 and a stray byte unchanged
  };
  for (const auto& c : cases) {
    const CliRun fields = RunWith({"--v1", c.text, "--format", "fields"});
    EXPECT_EQ(fields.status, kExitRunTimeFailure);
    EXPECT_TRUE(fields.out.starts_with("Text1=" + std::string(c.shown) + "\nText2=\n"))
        << fields.out;
    EXPECT_EQ(std::count(fields.out.begin(), fields.out.end(), '\n'), 25) << c.text;

    const CliRun grid = RunWith({"--v1", c.text});
    EXPECT_NE(grid.out.find("\nV              " + std::string(c.shown)), std::string::npos)
        << grid.out;
    EXPECT_EQ(std::count(grid.out.begin(), grid.out.end(), '\n'), 10) << c.text;
  }
}

// The message about a text that is no number, and about an argument not expected, escape the
// text as the fields output does: U+009B, the one-byte CSI, included.
TEST(RimagCli, TextsInMessagesAreEscapedAsInTheFields) {
  const CliRun csi = RunWith({"--v1",
                              "\xC2\x9B"
                              "2J",
                              "--format", "fields"});
  EXPECT_EQ(csi.status, kExitRunTimeFailure);
  EXPECT_EQ(csi.err,
            "rimag-cli: not a number in Text1 (Star 1, V): \"\\xc2\\x9b2J\"; the fields written "
            "before it keep their new values\n");
  EXPECT_TRUE(csi.out.starts_with("Text1=\\xc2\\x9b2J\n"));

  const CliRun extra = RunWith({"x\nrimag-cli: forged\x1b[2J"});
  EXPECT_EQ(extra.status, kExitCannotRun);
  EXPECT_TRUE(extra.err.starts_with(
      "rimag-cli: the argument \"x\\nrimag-cli: forged\\x1b[2J\" was not expected\n"))
      << extra.err;
  EXPECT_EQ(extra.err.find('\x1b'), std::string::npos);
}

TEST(RimagCli, JsonIsOneObjectKeyedByField) {
  const CliRun run = RunWith({"--v1", "a\"\\b\x01", "--format", "json"});
  EXPECT_EQ(run.status, kExitRunTimeFailure);
  EXPECT_TRUE(run.out.starts_with("{\n  \"Text1\": \"a\\\"\\\\b\\u0001\",\n")) << run.out;
  EXPECT_NE(run.out.find("  \"Text25\": \"\"\n}\n"), std::string::npos);
  EXPECT_EQ(RunWith({"--b1", "\xFF", "--format", "json"}).out.find("\xFF"), std::string::npos);
}

TEST(RimagCli, AFailureNamesTheFieldAndStillPrintsTheFields) {
  const CliRun overflow = RunWith({"--v1", "1E308", "--format", "fields"});
  EXPECT_EQ(overflow.status, kExitRunTimeFailure);
  EXPECT_EQ(overflow.err,
            "rimag-cli: overflow in Text17 (Star 1, Ic B-V=V-Ic); the fields written before it "
            "keep their new values\n");
  EXPECT_NE(overflow.out.find("Text15=1e+308\nText16=\nText17=\n"), std::string::npos);

  const CliRun not_a_number = RunWith({"--b2", "12,3", "--format", "fields"});
  EXPECT_EQ(not_a_number.status, kExitRunTimeFailure);
  EXPECT_NE(not_a_number.err.find("not a number in Text7 (Star 2, B): \"12,3\""),
            std::string::npos);
  EXPECT_NE(not_a_number.out.find("Text4=-0.04\n"), std::string::npos);
}

// Every usage error is one line that names what was wrong and, where one is near, what was
// meant, then where the options are listed: no screen of help to scroll back through.
TEST(RimagCli, UsageErrorsAreOneLineAndThePointerToHelp) {
  constexpr const char* kPairHelp = "See rimag-cli --help for the options.\n";
  constexpr const char* kBatchHelp = "See rimag-cli batch --help for the options.\n";
  const struct {
    std::vector<const char*> args;
    std::string message;
    const char* help;
  } cases[] = {
      // A misspelt option of batch, with its value, given as one argument or two.
      {{"batch", "in.csv", "--on-eror=mark"},
       "unknown option \"--on-eror\"; did you mean --on-error?",
       kBatchHelp},
      {{"batch", "--on-eror", "mark", "in.csv"},
       "unknown option \"--on-eror\"; did you mean --on-error?",
       kBatchHelp},
      {{"batch", "--on-eror=", "in.csv"},
       "unknown option \"--on-eror\"; did you mean --on-error?",
       kBatchHelp},
      {{"batch", "--outptu", "x.csv"},
       "unknown option \"--outptu\"; did you mean --output?",
       kBatchHelp},
      {{"batch", "--empty"},
       "unknown option \"--empty\"; did you mean --empty-as-initial?",
       kBatchHelp},
      // ... of one pair; a batch option given to one pair, misspelt or not.
      {{"-format", "json"}, "unknown option \"-format\"; did you mean --format?", kPairHelp},
      {{"--v3", "1"}, "unknown option \"--v3\"; did you mean --v1?", kPairHelp},
      {{"--fromat", "json"}, "unknown option \"--fromat\"; did you mean --format?", kPairHelp},
      {{"--on-eror=mark"},
       "unknown option \"--on-eror\"; did you mean rimag-cli batch --on-error?",
       kPairHelp},
      {{"--quiet"},
       "\"--quiet\" is an option of batch; did you mean rimag-cli batch --quiet?",
       kPairHelp},
      // Nothing near: a one-letter option, the start of several names, nothing alike.
      {{"-x"}, "unknown option \"-x\"", kPairHelp},
      {{"--b"}, "unknown option \"--b\"", kPairHelp},
      {{"batch", "--colour", "V=x"}, "unknown option \"--colour\"", kBatchHelp},
      // A catalogue without batch: the command to run instead, with every argument given.
      {{"stars.csv"},
       "\"stars.csv\" is not an option; to run over a catalogue: rimag-cli batch stars.csv",
       kBatchHelp},
      {{"stars.csv", "-o", "out.fits", "--on-error=mark"},
       "\"stars.csv\" is not an option; to run over a catalogue: rimag-cli batch stars.csv -o "
       "out.fits --on-error=mark",
       kBatchHelp},
      {{"--v1", "1", "data/Mes étoiles.fits.gz"},
       "\"data/Mes étoiles.fits.gz\" is not an option; to run over a catalogue: rimag-cli batch "
       "--v1 1 \"data/Mes étoiles.fits.gz\"",
       kBatchHelp},
      {{"-"}, "\"-\" is not an option; to run over a catalogue: rimag-cli batch -", kBatchHelp},
      // Other arguments not expected; the subcommand misspelt.
      {{"extra"}, "the argument \"extra\" was not expected", kPairHelp},
      {{"10.5"}, "the argument \"10.5\" was not expected", kPairHelp},
      {{"bacth", "in.csv"},
       "\"in.csv\" is not an option; to run over a catalogue: rimag-cli batch in.csv",
       kBatchHelp},
      {{"bacth"}, "the argument \"bacth\" was not expected; did you mean batch?", kPairHelp},
      {{"batch", "in.csv", "two", "three"},
       "the arguments \"two\" \"three\" were not expected",
       kBatchHelp},
      // Values that cannot be used.
      {{"--format", "xml"}, "--format: must be grid, fields or json", kPairHelp},
      {{"--v1"}, "--v1: 1 required TEXT missing", kPairHelp},
      {{"batch", "--to=xls"}, "--to: must be csv, tsv, ecsv, votable or fits", kBatchHelp},
  };
  for (const auto& c : cases) {
    const CliRun run = RunWith(c.args);
    EXPECT_EQ(run.status, kExitCannotRun) << c.message;
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "rimag-cli: " + c.message + "\n" + c.help);
  }
  // Unexpected arguments are named in the order given.
  EXPECT_NE(RunWith({"one", "two", "three"}).err.find("\"one\" \"two\" \"three\""),
            std::string::npos);

  const CliRun help = RunWith({"--help"});
  EXPECT_EQ(help.status, kExitSuccess);
  EXPECT_NE(help.out.find("Example pair"), std::string::npos);
}

// The long options a --help lists ("--on-error", ...), from its lines of options.
std::vector<std::string> LongOptionsListed(const std::string& help) {
  std::vector<std::string> names;
  std::istringstream lines(help);
  for (std::string line; std::getline(lines, line);) {
    const std::size_t start = line.find_first_not_of(' ');
    if (start == std::string::npos || line[start] != '-') continue;
    const std::string tag = line.substr(start, line.find(' ', start) - start);  // "-o,--output"
    std::istringstream parts(tag);
    for (std::string name; std::getline(parts, name, ',');) {
      if (name.starts_with("--")) names.push_back(name);
    }
  }
  return names;
}

// An argument with one dash that spells a long option is refused, naming the option meant,
// for every long option of either command: CLI11 alone reads "-on-error=mark" as -o with the
// value "n-error=mark", and "-quiet" as -q and more letters.
TEST(RimagCli, ALongOptionWithOneDashIsRefusedNamingTheOptionMeant) {
  for (const bool in_batch : {false, true}) {
    const std::vector<const char*> command =
        in_batch ? std::vector<const char*>{"batch", "--help"} : std::vector<const char*>{"--help"};
    const std::vector<std::string> names = LongOptionsListed(RunWith(command).out);
    ASSERT_GE(names.size(), in_batch ? 16u : 9u);
    for (const std::string& name : names) {
      for (const std::string& given : {name.substr(1), name.substr(1) + "=x"}) {
        std::vector<const char*> args;
        if (in_batch) args = {"batch", "in.csv"};
        args.push_back(given.c_str());
        const CliRun run = RunWith(args);
        EXPECT_EQ(run.status, kExitCannotRun) << given;
        EXPECT_EQ(run.out, "") << given;
        EXPECT_EQ(run.err, "rimag-cli: unknown option \"" + name.substr(1) + "\"; did you mean " +
                               name + "?\nSee rimag-cli" + (in_batch ? " batch" : "") +
                               " --help for the options.\n");
      }
    }
  }
  // A slip as well as the dash; what is no long option's: short options, a value glued to one,
  // a negative number, a name after "--".
  const struct {
    std::vector<const char*> args;
    std::string err_start;
  } cases[] = {
      {{"batch", "in.csv", "-on-eror=mark"},
       "rimag-cli: unknown option \"-on-eror\"; did you mean --on-error?\n"},
      {{"batch", "-colum", "V=x", "in.csv"},
       "rimag-cli: unknown option \"-colum\"; did you mean --column?\n"},
      {{"batch", "in.csv", "-q", "-o", "out.csv"}, "rimag-cli batch: cannot open the input"},
      {{"batch", "in.csv", "-oout.csv"}, "rimag-cli batch: cannot open the input"},
      {{"batch", "-x", "in.csv"}, "rimag-cli: unknown option \"-x\"\n"},
      {{"batch", "--", "-quiet"}, "rimag-cli batch: cannot open the input \"-quiet\""},
  };
  for (const auto& c : cases) {
    const CliRun run = RunWith(c.args);
    EXPECT_EQ(run.status, kExitCannotRun) << c.err_start;
    EXPECT_TRUE(run.err.starts_with(c.err_start)) << c.err_start << "\n" << run.err;
  }
  const CliRun negative = RunWith({"--v1", "-3", "--format", "json"});
  EXPECT_EQ(negative.status, kExitSuccess) << negative.err;
  EXPECT_NE(negative.out.find("\"Text1\": \"-3\""), std::string::npos) << negative.out;
}

// The version of the project, the one the package and the manual pages carry, from the
// command or from batch.
TEST(RimagCli, VersionPrintsTheProgramAndItsVersion) {
  for (const std::vector<const char*>& args :
       {std::vector<const char*>{"--version"}, std::vector<const char*>{"batch", "--version"},
        std::vector<const char*>{"batch", "in.csv", "--version"}}) {
    const CliRun run = RunWith(args);
    EXPECT_EQ(run.status, kExitSuccess) << args.back();
    EXPECT_EQ(run.out, "rimag-cli " RIMAG_EXPECTED_VERSION "\n");
    EXPECT_EQ(run.err, "");
  }
}

#ifndef _WIN32
TEST(RimagCli, TheProgramExitsWithTheStatusItReports) {
  const std::string command = std::string(RIMAG_CLI_PATH) + " --v1 1E308 --format fields 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string output;
  std::array<char, 256> chunk;
  while (const std::size_t n = std::fread(chunk.data(), 1, chunk.size(), pipe)) {
    output.append(chunk.data(), n);
  }
  const int status = pclose(pipe);
  EXPECT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), kExitRunTimeFailure);
  EXPECT_NE(output.find("overflow in Text17"), std::string::npos);
}

// Results that cannot be written are a failure with its reason, in every format: standard
// output redirected as `redirect` gives `reason`.
void ExpectOutputFailure(const std::string& redirect, const std::string& reason) {
  for (const char* format : {"grid", "fields", "json"}) {
    // Standard error is read through the pipe; standard output is what the case makes it.
    const std::string shell = "sh -c '" + std::string(RIMAG_CLI_PATH) + " --v1 1 --format " +
                              format + " 2>&3 " + redirect + "' 3>&1";
    FILE* pipe = popen(shell.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string messages;
    std::array<char, 256> chunk;
    while (const std::size_t n = std::fread(chunk.data(), 1, chunk.size(), pipe)) {
      messages.append(chunk.data(), n);
    }
    const int status = pclose(pipe);
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), kExitCannotRun) << redirect << ' ' << format;
    EXPECT_EQ(messages, "rimag-cli: the output cannot be written: " + reason + "\n")
        << redirect << ' ' << format;
  }
}

TEST(RimagCli, AClosedStandardOutputIsExitTwo) {
  ExpectOutputFailure(">&-", "Bad file descriptor");
}

TEST(RimagCli, AFullDiskIsExitTwo) {
  if (access("/dev/full", W_OK) != 0) GTEST_SKIP() << "this system has no writable /dev/full";
  ExpectOutputFailure(">/dev/full", "No space left on device");
}
#endif

}  // namespace
}  // namespace rimag::cli
