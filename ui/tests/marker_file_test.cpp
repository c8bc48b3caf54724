#include "ui/marker_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <unistd.h>

namespace rimag::ui {
namespace {

namespace fs = std::filesystem;

class MarkerFile : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = fs::temp_directory_path() /
              ("rimag-marker-" + std::to_string(getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(folder_);
    fs::create_directories(folder_);
  }
  void TearDown() override { fs::remove_all(folder_); }
  fs::path folder_;
};

TEST_F(MarkerFile, OnlyARegularFileCounts) {
  const fs::path marker = folder_ / "ms_dos.txt";
  EXPECT_FALSE(MarkerFileCounts(marker));  // absent

  std::ofstream(marker).close();  // empty: only its presence counts
  EXPECT_TRUE(MarkerFileCounts(marker));
  fs::remove(marker);

  fs::create_directory(marker);
  EXPECT_FALSE(MarkerFileCounts(marker));
  fs::remove(marker);

  const fs::path target = folder_ / "target.txt";
  std::ofstream(target) << "never read";
  fs::create_symlink(target, marker);
  EXPECT_TRUE(MarkerFileCounts(marker));  // a link to a regular file counts
  fs::remove(marker);

  fs::create_directory(folder_ / "folder");
  fs::create_directory_symlink(folder_ / "folder", marker);
  EXPECT_FALSE(MarkerFileCounts(marker));
  fs::remove(marker);

  fs::create_symlink(folder_ / "nowhere", marker);
  EXPECT_FALSE(MarkerFileCounts(marker));  // a dangling link
}

TEST(DefaultMarkerPath, IsTheRootStandingForDriveC) {
#ifdef _WIN32
  EXPECT_EQ(DefaultMarkerPath(), fs::path(L"c:\\ms_dos.txt"));
#else
  EXPECT_EQ(DefaultMarkerPath(), fs::path("/ms_dos.txt"));
#endif
}

}  // namespace
}  // namespace rimag::ui
