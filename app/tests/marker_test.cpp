// The marker rule of the real, installed rimag, in a Debian root of its own: the package test
// makes that root, installs the package into it and runs this under an X server, with the
// root's folder in RIMAG_TEST_ROOT. The marker tried is that root's /ms_dos.txt; nothing
// outside the root is created or removed. RIMAG_TEST_WINDOW_MANAGER names the window manager
// the package test started on that server, if any: the program then asks it about the frame of
// its window before the marker is looked for, and the question must show nothing.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QProcess>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <system_error>

#include "app/tests/x_window.h"

namespace {

namespace fs = std::filesystem;
using rimag::test::WaitForWindow;
using rimag::test::XConnection;

struct MarkerCase {
  const char* name;
  void (*make)(const fs::path& marker);
  bool ends_the_program;
};

void MakeEmptyFile(const fs::path& marker) {
  std::ofstream{marker};
}
void MakeFileWithText(const fs::path& marker) {
  std::ofstream{marker} << "C:\\>\r\n";
}
void MakeDirectory(const fs::path& marker) {
  fs::create_directory(marker);
}
void MakeDanglingLink(const fs::path& marker) {
  fs::create_symlink("/nowhere/ms_dos.txt", marker);
}
void MakeLinkToFile(const fs::path& marker) {
  MakeEmptyFile(marker.parent_path() / "ms_dos_target.txt");
  fs::create_symlink("/ms_dos_target.txt", marker);  // as the program in the root sees it
}

void PrintTo(const MarkerCase& marker_case, std::ostream* out) {
  *out << marker_case.name;
}

const MarkerCase kCases[] = {
    {"EmptyFile", MakeEmptyFile, true},        {"FileWithText", MakeFileWithText, true},
    {"LinkToAFile", MakeLinkToFile, true},     {"Directory", MakeDirectory, false},
    {"DanglingLink", MakeDanglingLink, false},
};

// Removes what a case made in the root, whatever the test's outcome.
class MarkerInRoot {
 public:
  explicit MarkerInRoot(const fs::path& root) : root_(root) {}
  ~MarkerInRoot() {
    std::error_code ignored;
    fs::remove(root_ / "ms_dos.txt", ignored);
    fs::remove(root_ / "ms_dos_target.txt", ignored);
  }
  fs::path path() const { return root_ / "ms_dos.txt"; }

 private:
  fs::path root_;
};

class InstalledProgram : public ::testing::TestWithParam<MarkerCase> {
 protected:
  void SetUp() override {
    const char* root = std::getenv("RIMAG_TEST_ROOT");
    ASSERT_NE(root, nullptr) << "RIMAG_TEST_ROOT names no Debian root";
    root_ = root;
    ASSERT_TRUE(fs::is_regular_file(root_ / "usr/bin/rimag")) << "rimag is not installed there";
    ASSERT_FALSE(fs::exists(fs::symlink_status(root_ / "ms_dos.txt")))
        << "the root has a /ms_dos.txt already";
    const char* window_manager = std::getenv("RIMAG_TEST_WINDOW_MANAGER");
    asks_about_the_frame_ = window_manager != nullptr && std::string(window_manager) != "none";
    if (asks_about_the_frame_) {
      XConnection x;
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
      while (!x.RunningWindowManager() && std::chrono::steady_clock::now() < deadline) {
        x.ReadEvents(std::chrono::milliseconds(20));
      }
      ASSERT_TRUE(x.WindowManagerSupports("_NET_REQUEST_FRAME_EXTENTS"))
          << window_manager << " is not running, or does not offer to tell its frame";
      ASSERT_TRUE(x.WaitForQuiet(std::chrono::milliseconds(300), std::chrono::seconds(20)))
          << window_manager << " keeps changing its windows";
    }
  }

  // rimag started in the root, on the X server of $DISPLAY.
  void Start(QProcess& program) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
    environment.remove(QStringLiteral("XAUTHORITY"));
    program.setProcessEnvironment(environment);
    program.start(QStringLiteral("chroot"),
                  {QString::fromStdString(root_.string()), QStringLiteral("/usr/bin/rimag")});
    ASSERT_TRUE(program.waitForStarted());
  }

  fs::path root_;
  bool asks_about_the_frame_ = false;
};

TEST_P(InstalledProgram, EndsBeforeAnyWindowOnlyForAnOrdinaryFile) {
  const MarkerCase& marker_case = GetParam();
  MarkerInRoot marker(root_);
  marker_case.make(marker.path());
  XConnection x;
  ASSERT_TRUE(x.ok());
  x.WatchTopLevelMaps();
  QProcess program;
  Start(program);

  if (marker_case.ends_the_program) {
    const bool finished = program.waitForFinished(20000);
    if (!finished) {
      program.kill();
      program.waitForFinished();
    }
    const std::string errors = program.readAllStandardError().toStdString();
    ASSERT_TRUE(finished) << "rimag is still running";
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit) << errors;
    EXPECT_EQ(program.exitCode(), 0) << errors;
    EXPECT_EQ(errors.find("rimag:"), std::string::npos) << errors;  // no message of its own
    EXPECT_FALSE(x.TopLevelWasMapped()) << "a window was shown before rimag ended";
    if (asks_about_the_frame_) {
      const xcb_atom_t request = x.Atom("_NET_REQUEST_FRAME_EXTENTS");
      const auto& events = x.TopLevelEvents();
      EXPECT_TRUE(std::any_of(events.begin(), events.end(), [request](const auto& event) {
        return event.type == XCB_CLIENT_MESSAGE && event.message_type == request;
      })) << "rimag ended without asking about its frame";
    }
  } else {
    const auto window = WaitForWindow(x, program, std::chrono::seconds(30));
    const bool running = program.state() == QProcess::Running;
    if (!window) {
      program.kill();
      program.waitForFinished();
    }
    ASSERT_TRUE(window.has_value()) << program.readAllStandardError().toStdString();
    EXPECT_TRUE(running);
    EXPECT_TRUE(x.TopLevelWasMapped());  // the watch that finds no window in the cases above
    x.AskToClose(window->id);
    ASSERT_TRUE(program.waitForFinished(10000));
    EXPECT_EQ(program.exitCode(), 0) << program.readAllStandardError().toStdString();
  }
}

INSTANTIATE_TEST_SUITE_P(MarkerKinds, InstalledProgram, ::testing::ValuesIn(kCases),
                         [](const auto& case_info) { return std::string(case_info.param.name); });

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  QCoreApplication application(argc, argv);
  return RUN_ALL_TESTS();
}
