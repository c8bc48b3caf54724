// rimag-cli batch -o as a program: what it writes into, what it refuses before reading, and what
// it leaves behind when a signal ends it. Everything happens inside a temporary folder of the
// test's own; the devices /dev/null and /dev/full are only opened for writing, and always by an
// ordinary user, who could not replace them even if the program tried.
#include <gtest/gtest.h>

#include "batch/batch_output.h"
#include "calc/escaped_text.h"
#include "files/temporary_name.h"
#include "test_support/test_folder.h"

#ifndef _WIN32
#include <acl/libacl.h>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <sys/acl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <regex>
#include <string>
#include <thread>
#include <vector>
#else
#include <windows.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#endif

namespace rimag::cli {
namespace {

TEST(TemporaryName, FitsTheLongestNameAndCutsNoCharacterInTwo) {
  EXPECT_EQ(TemporaryNamePattern("out.csv"), ".out.csv.rimag-XXXXXX");
  for (const std::size_t length : {241u, 242u, 250u, 255u}) {
    const std::string name(length, 'a');
    const std::string pattern = TemporaryNamePattern(name);
    EXPECT_LE(pattern.size(), 255u) << length;
    EXPECT_TRUE(pattern.ends_with(".rimag-XXXXXX"));
  }
  std::string accented;  // 127 times "é", two bytes each, and one more byte
  for (int k = 0; k < 127; ++k) accented += "\xC3\xA9";
  accented += 'a';
  const std::string pattern = TemporaryNamePattern(accented);
  EXPECT_LE(pattern.size(), 255u);
  const std::string kept = pattern.substr(1, pattern.size() - 1 - 13);
  EXPECT_EQ(kept.size() % 2, 0u);  // whole characters only
  EXPECT_EQ(accented.substr(0, kept.size()), kept);
}

#ifndef _WIN32

namespace fs = std::filesystem;

// Every input column present, so that no warning about a missing one is written.
const std::string kInput = "name,V1,B1,B-V1,V2,B2,B-V2\nA,10,,0,11,,0\nB,9.5,,0,12,,0\n";

std::string ReadFile(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

void WriteFile(const fs::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

// An ordinary user to run the program as when the tests run as the superuser, whom no
// permission stops; when they run as an ordinary user already, the program runs as that user.
struct OrdinaryUser {
  uid_t uid;
  gid_t gid;
};

std::optional<OrdinaryUser> FindOrdinaryUser() {
  if (geteuid() != 0) return OrdinaryUser{geteuid(), getegid()};
  const passwd* nobody = getpwnam("nobody");
  if (nobody == nullptr) return std::nullopt;
  return OrdinaryUser{nobody->pw_uid, nobody->pw_gid};
}

struct ProgramRun {
  int status = -1;  // as waitpid gives it
  std::string out;
  std::string err;
  std::size_t unread_input = 0;  // bytes of standard input the program left unread
  int exit_code() const { return WIFEXITED(status) ? WEXITSTATUS(status) : -1; }
};

class BatchOutputFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = test_support::CreateTestFolder("rimag-output");
    fs::create_directories(root_ / "work");
    fs::create_directories(root_ / "io");
    work_ = root_ / "work";
    // The ordinary user must reach the work folder and the input beside it.
    fs::permissions(root_, fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
    WriteFile(root_ / "input.csv", kInput);
    fs::permissions(root_ / "input.csv", fs::perms::owner_read | fs::perms::owner_write |
                                             fs::perms::group_read | fs::perms::others_read);
  }
  void TearDown() override { fs::remove_all(root_); }

  std::vector<std::string> Entries() const { return test_support::SortedEntryNames(work_); }

  // Runs rimag-cli batch with `arguments` in the work folder, the catalogue on standard input
  // (through a pipe of which the test keeps a reading end, to see what was left unread), and
  // standard output and error to files. `before_exec` runs in the child.
  ProgramRun Run(const std::vector<std::string>& arguments, bool as_ordinary_user = false,
                 const std::function<void()>& before_exec = {}) {
    std::optional<OrdinaryUser> user;
    if (as_ordinary_user) {
      user = FindOrdinaryUser();
      if (!user) ADD_FAILURE() << "no ordinary user to run the program as";
    }
    int input[2];
    if (pipe(input) != 0) return {};
    const int kept_reader = dup(input[0]);
    const fs::path out_path = root_ / "io" / "out.txt";
    const fs::path err_path = root_ / "io" / "err.txt";
    const int out_fd = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err_fd = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::vector<std::string> argv_text{"rimag-cli", "batch", "--quiet"};
    argv_text.insert(argv_text.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& text : argv_text) argv.push_back(text.data());
    argv.push_back(nullptr);
    const pid_t child = fork();
    if (child == 0) {
      dup2(input[0], STDIN_FILENO);
      dup2(out_fd, STDOUT_FILENO);
      dup2(err_fd, STDERR_FILENO);
      close(input[1]);
      if (user && geteuid() == 0 &&
          (setgroups(0, nullptr) != 0 || setgid(user->gid) != 0 || setuid(user->uid) != 0)) {
        _exit(126);
      }
      if (chdir(work_.c_str()) != 0) _exit(126);
      if (before_exec) before_exec();
      execv(RIMAG_CLI_PATH, argv.data());
      _exit(127);
    }
    close(input[0]);
    close(out_fd);
    close(err_fd);
    [[maybe_unused]] const ssize_t written = write(input[1], kInput.data(), kInput.size());
    close(input[1]);
    ProgramRun run;
    waitpid(child, &run.status, 0);
    fcntl(kept_reader, F_SETFL, O_NONBLOCK);
    char unread[4096];
    for (ssize_t got; (got = read(kept_reader, unread, sizeof unread)) > 0;) {
      run.unread_input += static_cast<std::size_t>(got);
    }
    close(kept_reader);
    run.out = ReadFile(out_path);
    run.err = ReadFile(err_path);
    return run;
  }

  // The rows the catalogue gives, as written to standard output.
  std::string ExpectedRows() {
    static const std::string rows = Run({}).out;
    return rows;
  }

  fs::path root_;
  fs::path work_;
};

// The command line says "no column" with an empty COLUMN or none, and names the added columns
// with a prefix.
TEST_F(BatchOutputFiles, NoColumnAndTheResultsPrefixAreReadFromTheCommandLine) {
  const ProgramRun run = Run({"--column", "B1=", "--column", "B2=none", "--results-prefix", "p_"});
  EXPECT_TRUE(WIFEXITED(run.status) && WEXITSTATUS(run.status) == 0) << run.err;
  EXPECT_TRUE(run.out.starts_with("name,V1,B1,B-V1,V2,B2,B-V2,p_star1_B,p_star1_BV,")) << run.out;
  const ProgramRun no_v = Run({"--column", "V1=none"});
  EXPECT_TRUE(WIFEXITED(no_v.status) && WEXITSTATUS(no_v.status) == 2) << no_v.err;
  EXPECT_NE(no_v.err.find("--column V1=none: every star needs its V1 column"), std::string::npos)
      << no_v.err;
}

TEST_F(BatchOutputFiles, StreamsAreWrittenIntoAndLeftInPlace) {
  ASSERT_TRUE(ExpectedRows().starts_with("name,V1,B1,B-V1,V2,B2,B-V2,star1_B"));

  // A FIFO: its reader gets the rows, and it stays a FIFO with nothing beside it.
  const fs::path fifo = work_ / "rows.fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  // The test holds both ends open while the program runs, so that nothing waits for the other
  // and the rows wait in the FIFO; once the test lets go of its writing end, what was written
  // reads to its end.
  const int reading = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  const int writing = open(fifo.c_str(), O_WRONLY);
  ASSERT_GE(reading, 0);
  ASSERT_GE(writing, 0);
  const ProgramRun into_fifo = Run({"-o", "rows.fifo"});
  close(writing);
  std::string from_fifo;
  char chunk[4096];
  for (ssize_t got; (got = read(reading, chunk, sizeof chunk)) > 0;) {
    from_fifo.append(chunk, static_cast<std::size_t>(got));
  }
  close(reading);
  EXPECT_EQ(into_fifo.exit_code(), 0) << into_fifo.err;
  EXPECT_EQ(from_fifo, ExpectedRows());
  EXPECT_TRUE(fs::is_fifo(fifo));
  EXPECT_EQ(Entries(), std::vector<std::string>{"rows.fifo"});

  // A character device.
  struct stat before {};
  ASSERT_EQ(stat("/dev/null", &before), 0);
  const ProgramRun into_null = Run({"-o", "/dev/null"}, true);
  struct stat after {};
  ASSERT_EQ(stat("/dev/null", &after), 0);
  EXPECT_TRUE(S_ISCHR(after.st_mode));
  EXPECT_EQ(after.st_rdev, before.st_rdev);
  EXPECT_EQ(into_null.exit_code(), 0) << into_null.err;

  // The link /dev/stdout: the rows go where standard output goes, through the descriptor,
  // into a file the user could neither write nor replace by its name.
  const ProgramRun into_stdout = Run({"-o", "/dev/stdout"}, true);
  EXPECT_EQ(into_stdout.exit_code(), 0) << into_stdout.err;
  EXPECT_EQ(into_stdout.out, ExpectedRows()) << into_stdout.err;
  EXPECT_TRUE(fs::is_symlink("/dev/stdout"));

  // "-" is standard output, as for the input.
  const ProgramRun dash = Run({"-o", "-"});
  EXPECT_EQ(dash.exit_code(), 0) << dash.err;
  EXPECT_EQ(dash.out, ExpectedRows());
  EXPECT_EQ(Entries(), std::vector<std::string>{"rows.fifo"});
}

TEST_F(BatchOutputFiles, ALinkIsFollowedAndItsTargetReplaced) {
  WriteFile(work_ / "real.csv", "an earlier result\n");
  fs::create_symlink("real.csv", work_ / "link.csv");
  fs::create_symlink("link.csv", work_ / "link-to-link.csv");
  fs::create_symlink("later.csv", work_ / "dangling.csv");
  const struct {
    const char* name;
    const char* target;
  } cases[] = {
      {"link.csv", "real.csv"},
      {"link-to-link.csv", "real.csv"},
      {"dangling.csv", "later.csv"},  // made where the link points
  };
  for (const auto& c : cases) {
    WriteFile(work_ / "real.csv", "an earlier result\n");
    const ProgramRun run = Run({"-o", c.name});
    EXPECT_EQ(run.exit_code(), 0) << c.name << ": " << run.err;
    EXPECT_TRUE(fs::is_symlink(work_ / c.name)) << c.name;
    EXPECT_EQ(ReadFile(work_ / c.target), ExpectedRows()) << c.name;
  }
  EXPECT_EQ(Entries(), (std::vector<std::string>{"dangling.csv", "later.csv", "link-to-link.csv",
                                                 "link.csv", "real.csv"}));
}

// Exit status 2 with the input not read at all, and nothing made in the folder.
void ExpectRefusedBeforeReading(const ProgramRun& run, const std::string& message,
                                const std::string& what) {
  EXPECT_EQ(run.exit_code(), 2) << what << ": " << run.err;
  EXPECT_EQ(run.unread_input, kInput.size()) << what;
  EXPECT_NE(run.err.find(message), std::string::npos) << what << ": " << run.err;
  EXPECT_EQ(run.out, "") << what;
}

TEST_F(BatchOutputFiles, WhatIsNeitherAFileNorAStreamIsRefusedBeforeReading) {
  fs::create_directories(work_ / "folder");
  WriteFile(work_ / "kept.csv", "kept\n");
  fs::create_symlink("loop-b", work_ / "loop-a");
  fs::create_symlink("loop-a", work_ / "loop-b");
  const int listening = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string socket_path = (work_ / "socket").string();
  ASSERT_LT(socket_path.size(), sizeof address.sun_path);
  std::strcpy(address.sun_path, socket_path.c_str());
  ASSERT_EQ(bind(listening, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
  const std::vector<std::string> before = Entries();

  const struct {
    std::vector<std::string> arguments;
    const char* message;
  } cases[] = {
      {{"-o", ""}, "the output name is empty"},
      {{"--output="}, "the output name is empty"},
      {{"-o", "folder"}, "the output \"folder\" is a folder"},
      {{"-o", "folder/"}, "is a folder"},
      {{"-o", "kept.csv/"}, "Not a directory"},  // a file, named as a folder
      {{"-o", "socket"}, "is neither an ordinary file nor a character device or FIFO"},
      {{"-o", "loop-a"}, "cannot follow the links of the output \"loop-a\""},
      {{"-o", "no-such-folder/out.csv"}, "cannot write to the folder"},
  };
  for (const auto& c : cases) {
    ExpectRefusedBeforeReading(Run(c.arguments), c.message, c.arguments.back());
    EXPECT_EQ(Entries(), before);
  }
  EXPECT_EQ(ReadFile(work_ / "kept.csv"), "kept\n");
  close(listening);
}

TEST_F(BatchOutputFiles, AFileTheUserMayNotWriteIsRefusedBeforeReading) {
  const auto user = FindOrdinaryUser();
  ASSERT_TRUE(user.has_value());
  // The user's own file made read-only, in a folder the user may write.
  const fs::path own = work_ / "read-only.csv";
  WriteFile(own, "kept\n");
  ASSERT_EQ(chown(own.c_str(), user->uid, user->gid), 0);
  ASSERT_EQ(chmod(own.c_str(), 0444), 0);
  ASSERT_EQ(chmod(work_.c_str(), 0777), 0);
  ExpectRefusedBeforeReading(Run({"-o", "read-only.csv"}, true), "may not be written", "read-only");
  EXPECT_EQ(ReadFile(own), "kept\n");
  EXPECT_EQ(Entries(), std::vector<std::string>{"read-only.csv"});
}

TEST_F(BatchOutputFiles, AnotherUsersFileIsRefusedWhereTheUserMayNotReplaceIt) {
  if (geteuid() != 0) GTEST_SKIP() << "needs the superuser, to own a file the user does not";
  // The superuser's file, not writable by others, in a folder anyone may write.
  const fs::path others = work_ / "others.csv";
  WriteFile(others, "kept\n");
  ASSERT_EQ(chmod(others.c_str(), 0644), 0);
  ASSERT_EQ(chmod(work_.c_str(), 0777), 0);
  ExpectRefusedBeforeReading(Run({"-o", "others.csv"}, true), "may not be written", "0644");
  EXPECT_EQ(ReadFile(others), "kept\n");

  // Writable by anyone, but in a sticky folder, where only its owner may replace it.
  ASSERT_EQ(chmod(others.c_str(), 0666), 0);
  ASSERT_EQ(chmod(work_.c_str(), 01777), 0);
  ExpectRefusedBeforeReading(Run({"-o", "others.csv"}, true), "belongs to another user", "sticky");
  EXPECT_EQ(ReadFile(others), "kept\n");

  // The same holds for the superuser, in a sticky folder of another user's.
  const auto user = FindOrdinaryUser();
  ASSERT_TRUE(user.has_value());
  ASSERT_EQ(chown(work_.c_str(), user->uid, user->gid), 0);
  ASSERT_EQ(chown(others.c_str(), user->uid, user->gid), 0);
  ExpectRefusedBeforeReading(Run({"-o", "others.csv"}), "belongs to another user",
                             "sticky, superuser");
  EXPECT_EQ(ReadFile(others), "kept\n");
  EXPECT_EQ(Entries(), std::vector<std::string>{"others.csv"});
}

TEST_F(BatchOutputFiles, AReplacedFileKeepsItsOwnerGroupAndPermissions) {
  if (geteuid() != 0) GTEST_SKIP() << "needs the superuser, to give the file away";
  const auto user = FindOrdinaryUser();
  ASSERT_TRUE(user.has_value());
  const fs::path file = work_ / "theirs.csv";
  WriteFile(file, "an earlier result\n");
  ASSERT_EQ(chown(file.c_str(), user->uid, user->gid), 0);
  ASSERT_EQ(chmod(file.c_str(), 0640), 0);
  const ProgramRun run = Run({"-o", "theirs.csv"});
  EXPECT_EQ(run.exit_code(), 0) << run.err;
  EXPECT_EQ(ReadFile(file), ExpectedRows());
  struct stat status {};
  ASSERT_EQ(stat(file.c_str(), &status), 0);
  EXPECT_EQ(status.st_uid, user->uid);
  EXPECT_EQ(status.st_gid, user->gid);
  EXPECT_EQ(status.st_mode & 07777, 0640u);
}

TEST_F(BatchOutputFiles, NamesOfUpTo255BytesWork) {
  std::string accented;
  for (int k = 0; k < 127; ++k) accented += "\xC3\xA9";
  accented += 'a';
  for (const std::string& name :
       {std::string(242, 'a'), std::string(250, 'b'), std::string(255, 'c'), accented}) {
    const ProgramRun run = Run({"-o", name});
    EXPECT_EQ(run.exit_code(), 0) << name.size() << ": " << run.err;
    EXPECT_EQ(ReadFile(work_ / name), ExpectedRows()) << name.size();
  }
  EXPECT_EQ(Entries().size(), 4u);  // no temporary file left
}

TEST_F(BatchOutputFiles, AFullDiskNamesTheOutputAndTheReason) {
  if (access("/dev/full", W_OK) != 0) GTEST_SKIP() << "this system has no writable /dev/full";
  const ProgramRun full = Run({"-o", "/dev/full"}, true);
  EXPECT_EQ(full.exit_code(), 2);
  EXPECT_NE(full.err.find("cannot write \"/dev/full\": No space left on device"), std::string::npos)
      << full.err;
}

TEST_F(BatchOutputFiles, TooLargeAFileNamesTheOutputAndTheReason) {
  // A file size limit, with SIGXFSZ ignored so that the write itself fails.
  WriteFile(work_ / "out.csv", "an earlier result\n");
  const ProgramRun too_large = Run({"-o", "out.csv"}, false, [] {
    signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{100, 100};
    setrlimit(RLIMIT_FSIZE, &limit);
  });
  EXPECT_EQ(too_large.exit_code(), 2);
  EXPECT_NE(too_large.err.find("cannot write \"out.csv\": File too large"), std::string::npos)
      << too_large.err;
  EXPECT_EQ(ReadFile(work_ / "out.csv"), "an earlier result\n");
  EXPECT_EQ(Entries(), std::vector<std::string>{"out.csv"});
}

// Memory that runs out in the middle of a run (here: an address-space limit, met while a long
// cell is read) ends it with a message that has the prefix of every batch message and names the
// input and the line, exit 2, and removes the temporary file; the file it was to replace stays
// as it was. The limit is raised step by step from one too small for the program to start to
// one that lets the run succeed, so that some step falls in the middle of the run whatever the
// program needs to start. (The sanitizers reserve far more address space than any such limit.)
TEST_F(BatchOutputFiles, RunningOutOfMemoryRemovesTheTemporaryFile) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_UNDEFINED__)
  GTEST_SKIP() << "under the sanitizers";
#else
  std::string catalogue = "name,V1,B1,B-V1,V2,B2,B-V2\n";
  for (int row = 0; row < 4; ++row) catalogue += std::string(1000000, 'a') + ",10,,0,11,,0\n";
  WriteFile(root_ / "long-cells.csv", catalogue);
  int out_of_memory_runs = 0;
  int out_of_memory_in_a_cell = 0;
  for (rlim_t limit = 1 << 20; limit <= rlim_t{512} << 20; limit += 256 << 10) {
    WriteFile(work_ / "out.csv", "an earlier result\n");
    const ProgramRun run = Run({"../long-cells.csv", "-o", "out.csv"}, false, [limit] {
      const rlimit address_space{limit, limit};
      setrlimit(RLIMIT_AS, &address_space);
    });
    SCOPED_TRACE(::testing::Message() << "address space limit " << limit << ": " << run.err);
    EXPECT_EQ(Entries(), std::vector<std::string>{"out.csv"});  // no temporary file left
    if (run.exit_code() == 0) break;
    EXPECT_EQ(ReadFile(work_ / "out.csv"), "an earlier result\n");
    // The message has the prefix of every batch message and names the input and the line.
    std::smatch line;
    if (std::regex_match(run.err, line,
                         std::regex("rimag-cli batch: out of memory at line ([0-9]+) of the "
                                    "input \"\\.\\./long-cells\\.csv\"; the run is stopped\n"))) {
      EXPECT_EQ(run.exit_code(), 2);
      ++out_of_memory_runs;
      if (std::stol(line[1]) >= 2) ++out_of_memory_in_a_cell;
    }
  }
  EXPECT_GT(out_of_memory_runs, 0);
  EXPECT_GT(out_of_memory_in_a_cell, 0);  // some run stopped inside a long cell
  EXPECT_NE(ReadFile(work_ / "out.csv"), "an earlier result\n");  // the last run succeeded
#endif
}

// An ECSV header nested deeper than its reader takes, in flow style as in block style, and
// far deeper than a reader going one call deeper per level could survive: status 2 with the
// line and the limit, and nothing left in the folder (no temporary file, no output).
TEST_F(BatchOutputFiles, AnEcsvHeaderNestedTooDeepStopsTheRunAndLeavesNothing) {
  const int levels = 100000;
  std::string block = "# %ECSV 1.0\n# ---\n# datatype:\n# - {name: V}\n# meta:\n";
  for (int k = 1; k <= 1000; ++k)
    block += "# " + std::string(static_cast<std::size_t>(k), ' ') + "a:\n";
  const struct {
    const char* shape;
    std::string header;
    const char* line;
  } cases[] = {
      {"flow",
       "# %ECSV 1.0\n# ---\n# datatype: " + std::string(levels, '[') + std::string(levels, ']') +
           "\n",
       "line 3"},
      {"block", block, "line 261"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.shape);
    WriteFile(root_ / "deep.ecsv", c.header + "V\n1\n");
    const ProgramRun run = Run({"../deep.ecsv", "-o", "out.csv"});
    EXPECT_EQ(run.exit_code(), 2) << run.status;
    EXPECT_EQ(run.err, std::string("rimag-cli batch: ") + c.line +
                           ": the ECSV header: mappings and sequences nested more than 256 "
                           "levels deep, the most this reader takes\n");
    EXPECT_EQ(Entries(), std::vector<std::string>{});
  }
}

// An ECSV header of 4 MB in two million lines of a lone '#' is held in about its own size: the
// run succeeds within a few megabytes more address space than a header of three lines needs
// (found by raising the limit a megabyte at a time), where a line held as a string of its own
// took some 200 MB. (The sanitizers reserve far more address space than any such limit.)
TEST_F(BatchOutputFiles, AnEcsvHeaderOfManyLinesCostsAboutItsSize) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_UNDEFINED__)
  GTEST_SKIP() << "under the sanitizers";
#else
  const std::string columns =
      "# ---\n# datatype:\n# - {name: V}\n# - {name: B-V}\n# delimiter: ','\n";
  const std::string table = "V,B-V\n9.1,0.5\n";
  WriteFile(root_ / "small.ecsv", "# %ECSV 1.0\n" + columns + table);
  std::string lines;
  for (int k = 0; k < 2000000; ++k) lines += "#\n";
  WriteFile(root_ / "many-lines.ecsv", "# %ECSV 1.0\n" + lines + columns + table);
  const auto run_within = [this](const char* input, rlim_t limit) {
    return Run({input, "-o", "out.csv"}, false, [limit] {
      const rlimit address_space{limit, limit};
      setrlimit(RLIMIT_AS, &address_space);
    });
  };
  rlim_t needed = 0;
  for (rlim_t limit = 1 << 20; limit <= rlim_t{512} << 20 && needed == 0; limit += 1 << 20) {
    if (run_within("../small.ecsv", limit).exit_code() == 0) needed = limit;
  }
  ASSERT_NE(needed, 0u) << "the small header never ran";
  const rlim_t room = rlim_t{16} << 20;
  const ProgramRun run = run_within("../many-lines.ecsv", needed + room);
  EXPECT_EQ(run.exit_code(), 0) << "within " << (needed + room) << " bytes: " << run.err;
  const std::string rows = ReadFile(work_ / "out.csv");
  ASSERT_EQ(run_within("../small.ecsv", needed).exit_code(), 0);
  EXPECT_EQ(rows, ReadFile(work_ / "out.csv"));  // the same table, whatever the header's length
#endif
}

// A system call that fails where the file is made or put in place: permissions that cannot be
// given to the new file stop the run before anything is read, and a folder the disk does not
// take after the rename is reported, so that no run that may not survive a power cut passes
// for done. (The sanitizers' run-time must come first among the loaded libraries.)
TEST_F(BatchOutputFiles, FailedPermissionsAndAFailedFolderSyncAreReported) {
#if !defined(RIMAG_FAILING_CALLS) || defined(__SANITIZE_ADDRESS__) || \
    defined(__SANITIZE_UNDEFINED__)
  GTEST_SKIP() << "needs LD_PRELOAD without the sanitizers";
#else
  const struct {
    const char* call;
    const char* message;
    bool replaced;
  } cases[] = {
      {"fchmod",
       "rimag-cli batch: cannot give the new file for \"out.csv\" its permissions: Operation "
       "not permitted\n",
       false},
      {"fsync-folder",
       "rimag-cli batch: the rows are in \"out.csv\", but its folder could not be written to "
       "the disk: Input/output error\n",
       true},
      // Asked again and again, such a file would hold the run for ever.
      {"write-nothing", "rimag-cli batch: cannot write \"out.csv\": Input/output error\n", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.call);
    WriteFile(work_ / "out.csv", "an earlier result\n");
    const ProgramRun run = Run({"-o", "out.csv"}, false, [&c] {
      setenv("LD_PRELOAD", RIMAG_FAILING_CALLS, 1);
      setenv("RIMAG_FAILING_CALL", c.call, 1);
    });
    EXPECT_EQ(run.exit_code(), 2);
    EXPECT_EQ(run.err, c.message);
    EXPECT_EQ(ReadFile(work_ / "out.csv"), c.replaced ? ExpectedRows() : "an earlier result\n");
    EXPECT_EQ(Entries(), std::vector<std::string>{"out.csv"});
  }
#endif
}

// A run with its input left open, and a signal sent once it has its temporary file.
class InterruptedRun {
 public:
  InterruptedRun(const fs::path& folder, const std::function<void()>& before_exec)
      : folder_(folder) {
    int input[2];
    EXPECT_EQ(pipe(input), 0);
    child_ = fork();
    if (child_ == 0) {
      dup2(input[0], STDIN_FILENO);
      close(input[1]);
      const rlimit no_core{0, 0};
      setrlimit(RLIMIT_CORE, &no_core);
      before_exec();
      const std::string output = (folder_ / "out.csv").string();
      execl(RIMAG_CLI_PATH, "rimag-cli", "batch", "-o", output.c_str(), "--quiet", nullptr);
      _exit(127);
    }
    close(input[0]);
    input_ = input[1];
    const std::string rows = "V1,B-V1,V2,B-V2\n10,0,11,0\n";
    EXPECT_EQ(write(input_, rows.data(), rows.size()), static_cast<ssize_t>(rows.size()));
    for (int k = 0; k < 500 && Count() < 2; ++k) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(Count(), 2u) << "no temporary file appeared";
  }

  // Ends the input and gives the wait status.
  int Finish() {
    close(input_);
    int status = 0;
    waitpid(child_, &status, 0);
    return status;
  }

  // Sends `signal_number`, ends the input and gives the wait status.
  int SignalAndFinish(int signal_number) {
    kill(child_, signal_number);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    return Finish();
  }

 private:
  std::size_t Count() const {
    return static_cast<std::size_t>(
        std::distance(fs::directory_iterator(folder_), fs::directory_iterator()));
  }
  fs::path folder_;
  pid_t child_ = -1;
  int input_ = -1;
};

TEST_F(BatchOutputFiles, EverySignalThatEndsTheRunRemovesTheTemporaryFile) {
  for (const int signal_number :
       {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGXFSZ, SIGUSR1, SIGUSR2, SIGALRM}) {
    WriteFile(work_ / "out.csv", "an earlier result\n");
    InterruptedRun run(work_, [] {});
    const int status = run.SignalAndFinish(signal_number);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal_number)
        << strsignal(signal_number) << ", status " << status;
    EXPECT_EQ(ReadFile(work_ / "out.csv"), "an earlier result\n");
    EXPECT_EQ(Entries(), std::vector<std::string>{"out.csv"}) << strsignal(signal_number);
  }
}

TEST_F(BatchOutputFiles, ASignalIgnoredAtStartStaysIgnored) {
  // As under nohup, or a background job of a shell without job control.
  for (const int signal_number : {SIGHUP, SIGINT, SIGUSR1}) {
    WriteFile(work_ / "out.csv", "an earlier result\n");
    InterruptedRun run(work_, [signal_number] { signal(signal_number, SIG_IGN); });
    const int status = run.SignalAndFinish(signal_number);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << strsignal(signal_number) << ", status " << status;
    EXPECT_TRUE(ReadFile(work_ / "out.csv").starts_with("V1,B-V1,V2,B-V2,star1_B"));
    EXPECT_EQ(Entries(), std::vector<std::string>{"out.csv"});
  }
}

// The folder of the output, renamed while the rows are written: the rows land in the folder
// that was examined, under its new name, and no temporary file is left anywhere.
TEST_F(BatchOutputFiles, TheOutputFolderRenamedDuringTheRunStillGetsTheRows) {
  WriteFile(work_ / "out.csv", "an earlier result\n");
  InterruptedRun run(work_, [] {});
  const fs::path moved = root_ / "moved";
  fs::rename(work_, moved);
  const int status = run.Finish();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
  EXPECT_TRUE(ReadFile(moved / "out.csv").starts_with("V1,B-V1,V2,B-V2,star1_B"));
  EXPECT_EQ(test_support::SortedEntryNames(moved), std::vector<std::string>{"out.csv"});
  fs::rename(moved, work_);
}

// A signal that arrives just as the temporary file is made (sent from inside the call that makes
// it) still finds the file's name recorded, and removes it.
TEST_F(BatchOutputFiles, ASignalAsTheTemporaryFileIsMadeStillRemovesIt) {
#if !defined(RIMAG_FAILING_CALLS) || defined(__SANITIZE_ADDRESS__) || \
    defined(__SANITIZE_UNDEFINED__)
  GTEST_SKIP() << "needs LD_PRELOAD without the sanitizers";
#else
  WriteFile(work_ / "out.csv", "an earlier result\n");
  const ProgramRun run = Run({"-o", "out.csv"}, false, [] {
    setenv("LD_PRELOAD", RIMAG_FAILING_CALLS, 1);
    setenv("RIMAG_FAILING_CALL", "signal-after-create", 1);
  });
  EXPECT_TRUE(WIFSIGNALED(run.status) && WTERMSIG(run.status) == SIGTERM) << run.status;
  EXPECT_EQ(ReadFile(work_ / "out.csv"), "an earlier result\n");
  EXPECT_EQ(Entries(), std::vector<std::string>{"out.csv"});
#endif
}

// Another user's file that appears at the output's name, or takes the place of the file there,
// while the rows are written (made from inside the call that makes the temporary file, as that
// user's program would): its owner and permissions are not taken, it is not replaced, the run
// is exit 2, and the temporary file is removed.
TEST_F(BatchOutputFiles, AFileMadeOrSwappedInDuringTheRunIsLeftAlone) {
#if !defined(RIMAG_FAILING_CALLS) || defined(__SANITIZE_ADDRESS__) || \
    defined(__SANITIZE_UNDEFINED__)
  GTEST_SKIP() << "needs LD_PRELOAD without the sanitizers";
#else
  if (geteuid() != 0) GTEST_SKIP() << "needs the superuser, to make a file of another user's";
  const auto user = FindOrdinaryUser();
  ASSERT_TRUE(user.has_value());
  ASSERT_EQ(chmod(work_.c_str(), 01777), 0);
  const fs::path output = work_ / "out.csv";
  const struct {
    const char* call;
    bool existed;
    const char* message;
  } cases[] = {
      {"other-creates", false, "the output \"out.csv\" was made by someone else during the run"},
      {"other-replaces", true,
       "the output \"out.csv\" was replaced by another file during the run"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.call);
    fs::remove(output);
    if (c.existed) {
      WriteFile(output, "an earlier result\n");
      ASSERT_EQ(chmod(output.c_str(), 0600), 0);
    }
    const ProgramRun run = Run({"-o", "out.csv"}, false, [&c, &output, &user] {
      setenv("LD_PRELOAD", RIMAG_FAILING_CALLS, 1);
      setenv("RIMAG_FAILING_CALL", c.call, 1);
      setenv("RIMAG_RACE_FILE", output.c_str(), 1);
      setenv("RIMAG_RACE_UID", std::to_string(user->uid).c_str(), 1);
    });
    EXPECT_EQ(run.exit_code(), 2);
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    EXPECT_EQ(ReadFile(output), "theirs\n");
    struct stat status {};
    ASSERT_EQ(stat(output.c_str(), &status), 0);
    EXPECT_EQ(status.st_uid, user->uid);
    EXPECT_EQ(Entries(), std::vector<std::string>{"out.csv"});
  }
#endif
}

// A FITS table is written first into the temporary folder, which other users may write in too
// (as /tmp). A name the run frees there is taken at once by another user's link to a file
// elsewhere, as a watcher of that folder would plant it: no file is made where the link points,
// the run gives its table, and the run leaves nothing of its own there.
TEST_F(BatchOutputFiles, ALinkPlantedInTheTemporaryFolderIsNotFollowed) {
#if !defined(RIMAG_FAILING_CALLS) || defined(__SANITIZE_ADDRESS__) || \
    defined(__SANITIZE_UNDEFINED__)
  GTEST_SKIP() << "needs LD_PRELOAD without the sanitizers";
#else
  const fs::path shared = root_ / "shared-tmp";
  fs::create_directory(shared);
  ASSERT_EQ(chmod(shared.c_str(), 01777), 0);
  const fs::path victim = root_ / "victim.fits";
  for (const char* output : {"out.fits", "-"}) {
    SCOPED_TRACE(output);
    const ProgramRun run = Run({"--to", "fits", "-o", output}, false, [&shared, &victim] {
      setenv("LD_PRELOAD", RIMAG_FAILING_CALLS, 1);
      setenv("RIMAG_FAILING_CALL", "link-at-freed-name", 1);
      setenv("RIMAG_RACE_FOLDER", shared.c_str(), 1);
      setenv("RIMAG_RACE_FILE", victim.c_str(), 1);
      setenv("TMPDIR", shared.c_str(), 1);
    });
    EXPECT_EQ(run.exit_code(), 0) << run.err;
    EXPECT_FALSE(fs::exists(fs::symlink_status(victim)));
    const std::string table = output[0] == '-' ? run.out : ReadFile(work_ / output);
    EXPECT_TRUE(table.starts_with("SIMPLE  =")) << table.substr(0, 80);
    EXPECT_EQ(table.size() % 2880, 0u);
    for (const auto& entry : fs::directory_iterator(shared)) {
      EXPECT_TRUE(fs::is_symlink(entry.symlink_status())) << "left: " << entry.path();
    }
    fs::remove(victim);
  }
  EXPECT_EQ(Entries(), std::vector<std::string>{"out.fits"});
#endif
}

// A FITS table holds at most 999 columns: a run that would write more is refused before
// anything is written, in words that name the output and the limit, and leaves nothing behind.
TEST_F(BatchOutputFiles, AFitsOutputOfMoreThan999ColumnsIsRefusedBeforeWriting) {
  const fs::path temporary = root_ / "tmp";
  fs::create_directory(temporary);
  constexpr int kResultColumns = 8;
  for (const int columns : {999, 1000, 1002}) {
    SCOPED_TRACE(columns);
    std::string header = "V,B,B-V";  // every input column present: no warning
    std::string row = "9,,0.5";
    for (int k = 4; k <= columns - kResultColumns; ++k) {
      header += ",c" + std::to_string(k);
      row += ",1";
    }
    WriteFile(root_ / "wide.csv", header + "\n" + row + "\n");
    WriteFile(work_ / "out.fits", "an earlier result\n");
    const ProgramRun run = Run({(root_ / "wide.csv").string(), "--to", "fits", "-o", "out.fits"},
                               false, [&temporary] { setenv("TMPDIR", temporary.c_str(), 1); });
    const std::string written = ReadFile(work_ / "out.fits");
    if (columns <= 999) {
      EXPECT_EQ(run.exit_code(), 0) << run.err;
      EXPECT_NE(written.find("TFIELDS =                  999"), std::string::npos);
    } else {
      EXPECT_EQ(run.exit_code(), 2);
      EXPECT_EQ(run.err,
                "rimag-cli batch: cannot write \"out.fits\": a FITS table holds at most "
                "999 columns, and this one would have " +
                    std::to_string(columns) +
                    "; VOTable and ECSV have no such limit (--to votable, --to ecsv)\n");
      EXPECT_EQ(written, "an earlier result\n");
    }
    EXPECT_EQ(Entries(), std::vector<std::string>{"out.fits"});
    EXPECT_TRUE(fs::is_empty(temporary));
  }
}

// In a sticky folder that anyone may write (such as /tmp), a symbolic link of another user's is
// not followed, by the superuser neither, wherever it stands on the way: it is how a file
// elsewhere is made to be replaced. A link of the user's own or of the folder's owner is.
TEST_F(BatchOutputFiles, AnotherUsersLinkInAStickyFolderIsNotFollowed) {
  if (geteuid() != 0) GTEST_SKIP() << "needs the superuser, to own a link the user does not";
  const auto user = FindOrdinaryUser();
  ASSERT_TRUE(user.has_value());
  ASSERT_EQ(chmod(work_.c_str(), 01777), 0);
  const fs::path victim = root_ / "victim.csv";
  WriteFile(victim, "secret\n");
  ASSERT_EQ(chmod(victim.c_str(), 0600), 0);
  auto others_link = [&](const fs::path& target, const char* name) {
    fs::create_symlink(target, work_ / name);
    ASSERT_EQ(lchown((work_ / name).c_str(), user->uid, user->gid), 0);
  };
  others_link(victim, "out.csv");
  others_link(root_, "up");
  const struct {
    const char* output;
    const char* link;
  } cases[] = {{"out.csv", "\"out.csv\""}, {"up/victim.csv", "\"up\""}};
  for (const auto& c : cases) {
    ExpectRefusedBeforeReading(Run({"-o", c.output}),
                               std::string("leads through the symbolic link ") + c.link +
                                   ", another user's, in a sticky folder",
                               c.output);
    EXPECT_EQ(ReadFile(victim), "secret\n");
  }
  // The superuser's own link, the folder's owner's too, is followed.
  fs::create_symlink(victim, work_ / "own.csv");
  const ProgramRun own = Run({"-o", "own.csv"});
  EXPECT_EQ(own.exit_code(), 0) << own.err;
  EXPECT_EQ(ReadFile(victim), ExpectedRows());
  EXPECT_EQ(Entries(), (std::vector<std::string>{"out.csv", "own.csv", "up"}));
}

// A name that stands for a descriptor of the program (/dev/stdout, /dev/fd/N, /proc/self/fd/N)
// is written through, appending where it was opened to append, as -o - is: the file it refers
// to is never replaced, the lines written before and after the rows stay, and a file already
// deleted is not made again.
TEST_F(BatchOutputFiles, ADescriptorsNameIsWrittenThroughNotReplaced) {
  const std::string rows = ExpectedRows();
  const std::string cli = std::string(RIMAG_CLI_PATH) + " batch --quiet ../input.csv -o ";
  const struct {
    std::string script;
    const char* file;
    std::string expected;
  } cases[] = {
      {"printf 'earlier\\n' > log; " + cli + "/dev/stdout >> log", "log", "earlier\n" + rows},
      {"printf 'earlier\\n' > log; " + cli + "/proc/self/fd/1 >> log", "log", "earlier\n" + rows},
      {"printf 'earlier\\n' > log; " + cli + "/dev/stderr 2>> log", "log", "earlier\n" + rows},
      {"{ echo H; " + cli + "/dev/fd/1; echo F; } > log", "log", "H\n" + rows + "F\n"},
      {"exec 3> log; " + cli + "/dev/fd/3; echo F >&3", "log", rows + "F\n"},
      // Deleted before the run: nothing is made in its place.
      {"exec 3> gone; rm gone; " + cli + "/dev/fd/3 && : > log", "log", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.script);
    const std::string command = "cd '" + work_.string() + "' && { " + c.script + "; }";
    const int status = std::system(command.c_str());
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(ReadFile(work_ / c.file), c.expected);
    EXPECT_EQ(Entries(), std::vector<std::string>{"log"});
    fs::remove(work_ / c.file);
  }
  // A descriptor that is not open, or open only for reading, is refused before reading.
  ExpectRefusedBeforeReading(Run({"-o", "/dev/fd/9"}), "is the descriptor 9, which is not open",
                             "/dev/fd/9");
  ExpectRefusedBeforeReading(Run({"-o", "/dev/stdin"}),
                             "is the descriptor 0, which is open only for reading", "stdin");
}

// A replaced file keeps its access ACL: the users it names keep their access, and the group
// gains none. Where the ACL cannot be given (a file system without ACLs), the new file has the
// old mode bits with the group's own entry for the group bits, never the mask.
TEST_F(BatchOutputFiles, AReplacedFileKeepsItsAccessAcl) {
  const fs::path file = work_ / "shared.csv";
  const std::string acl_text = "u::rw-,u:65534:rw-,g::---,m::rw-,o::---";
  auto acl_of = [](const fs::path& path) {
    acl_t acl = acl_get_file(path.c_str(), ACL_TYPE_ACCESS);
    if (acl == nullptr) return std::string("no ACL: ") + std::strerror(errno);
    char* text = acl_to_any_text(acl, nullptr, ',', 0);
    std::string result = text != nullptr ? text : "";
    acl_free(text);
    acl_free(acl);
    return result;
  };
  WriteFile(file, "an earlier result\n");
  acl_t acl = acl_from_text(acl_text.c_str());
  ASSERT_NE(acl, nullptr);
  const int given = acl_set_file(file.c_str(), ACL_TYPE_ACCESS, acl);
  acl_free(acl);
  if (given != 0 && (errno == ENOTSUP || errno == EOPNOTSUPP)) {
    GTEST_SKIP() << "the test folder's file system has no ACLs";
  }
  ASSERT_EQ(given, 0) << std::strerror(errno);
  const std::string before = acl_of(file);

  const ProgramRun kept = Run({"-o", "shared.csv"});
  EXPECT_EQ(kept.exit_code(), 0) << kept.err;
  EXPECT_EQ(ReadFile(file), ExpectedRows());
  EXPECT_EQ(acl_of(file), before);
  struct stat status {};
  ASSERT_EQ(stat(file.c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 07777, 0660u);  // the mask, as the mode shows it with an ACL

#if defined(RIMAG_FAILING_CALLS) && !defined(__SANITIZE_ADDRESS__) && \
    !defined(__SANITIZE_UNDEFINED__)
  const ProgramRun without = Run({"-o", "shared.csv"}, false, [] {
    setenv("LD_PRELOAD", RIMAG_FAILING_CALLS, 1);
    setenv("RIMAG_FAILING_CALL", "acl_set_fd", 1);
  });
  EXPECT_EQ(without.exit_code(), 0) << without.err;
  ASSERT_EQ(stat(file.c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 07777, 0600u);  // the group's own ---, not the mask's rw-
#endif
  EXPECT_EQ(Entries(), std::vector<std::string>{"shared.csv"});
}

// Standard output and error on one terminal (a pseudo-terminal here): the rows are not mixed
// with a progress line. With the rows going elsewhere the progress line is shown.
TEST_F(BatchOutputFiles, NoProgressLineOnTheTerminalTheRowsGoTo) {
  auto run_on_terminal = [this](bool rows_to_terminal) {
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    EXPECT_GE(master, 0);
    EXPECT_EQ(grantpt(master), 0);
    EXPECT_EQ(unlockpt(master), 0);
    const std::string terminal = ptsname(master);
    const std::string input = (root_ / "input.csv").string();
    const std::string file = (root_ / "io" / "rows.csv").string();
    const pid_t child = fork();
    if (child == 0) {
      const int slave = open(terminal.c_str(), O_RDWR | O_NOCTTY);
      const int rows = rows_to_terminal ? slave : open(file.c_str(), O_WRONLY | O_CREAT, 0644);
      dup2(rows, STDOUT_FILENO);
      dup2(slave, STDERR_FILENO);
      execl(RIMAG_CLI_PATH, "rimag-cli", "batch", input.c_str(), nullptr);
      _exit(127);
    }
    int status = 0;
    waitpid(child, &status, 0);
    std::string shown;
    fcntl(master, F_SETFL, O_NONBLOCK);
    char chunk[4096];
    for (ssize_t got; (got = read(master, chunk, sizeof chunk)) > 0;) {
      shown.append(chunk, static_cast<std::size_t>(got));
    }
    close(master);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    return shown;
  };
  const std::string shared = run_on_terminal(true);
  EXPECT_NE(shared.find("name,V1,B1,B-V1,V2,B2,B-V2,star1_B"), std::string::npos) << shared;
  EXPECT_EQ(shared.find("rows/s"), std::string::npos) << shared;
  EXPECT_NE(run_on_terminal(false).find("rows/s"), std::string::npos);
}

#else

// Windows' text for the error `code`, as FormatMessage gives it, without its closing full stop.
std::string WindowsText(DWORD code) {
  char text[512] = {};
  FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0, text,
                 sizeof text, nullptr);
  std::string result = text;
  while (!result.empty() && std::strchr("\r\n .", result.back()) != nullptr) result.pop_back();
  return result;
}

// A file that another program holds open without sharing (a spreadsheet showing the last
// results, say) cannot be replaced; the message gives Windows' own reason, not the C library's
// catch-all "Permission denied", and the file stays as it was.
TEST(BatchOutputOnWindows, AFileHeldOpenIsNotReplacedAndWindowsSaysWhy) {
  const std::filesystem::path folder = std::filesystem::temp_directory_path() /
                                       ("rimag-held-" + std::to_string(std::random_device{}()));
  std::filesystem::create_directories(folder);
  const std::filesystem::path target = folder / "out.csv";
  std::ofstream(target, std::ios::binary) << "an earlier result\n";

  BatchOutput output;
  std::string error;
  ASSERT_TRUE(output.Open(target.string(), error)) << error;
  ASSERT_TRUE(output.Write("rows\n"));
  const HANDLE held = CreateFileW(target.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  EXPECT_FALSE(output.Commit());
  CloseHandle(held);

  // Named as every message names a file, its backslashes escaped.
  const std::string prefix = "cannot replace " + QuoteText(target.string(), kWholeText) + ": ";
  ASSERT_TRUE(output.error().starts_with(prefix)) << output.error();
  const std::string reason = output.error().substr(prefix.size());
  EXPECT_NE(reason, std::strerror(EACCES));
  EXPECT_TRUE(reason == WindowsText(ERROR_SHARING_VIOLATION) ||
              reason == WindowsText(ERROR_ACCESS_DENIED))
      << reason;
  std::ifstream kept(target, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "an earlier result\n");
  kept.close();
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder),
                          std::filesystem::directory_iterator()),
            1);  // no temporary file left
  std::filesystem::remove_all(folder);
}

#endif

}  // namespace
}  // namespace rimag::cli
