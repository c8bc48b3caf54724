/*
 * Checks MarkerFileCounts and DefaultMarkerPath against real files. A fixture gives each of its
 * tests a folder and deletes it afterwards; one marker name in it stands in turn for a file, a
 * directory or a link. The attribute cases are built for Windows and the symbolic link cases for
 * other systems. The test that uses the real path on drive C runs on request only.
 */
#include "ui/marker_file.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "test_support/test_folder.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace rimag::ui {
namespace {

namespace fs = std::filesystem;

class MarkerFile : public ::testing::Test {
 protected:
  void SetUp() override { folder_ = test_support::CreateTestFolder("rimag-marker"); }
  void TearDown() override { fs::remove_all(folder_); }
  fs::path folder_;
};

TEST_F(MarkerFile, AnOrdinaryFileCountsAndADirectoryDoesNot) {
  const fs::path marker = folder_ / "ms_dos.txt";
  EXPECT_FALSE(MarkerFileCounts(marker));  // absent

  std::ofstream(marker).close();  // empty: only its presence counts
  EXPECT_TRUE(MarkerFileCounts(marker));
  // The name has to be free before a directory can take it.
  fs::remove(marker);

  fs::create_directory(marker);
  EXPECT_FALSE(MarkerFileCounts(marker));
}

#ifdef _WIN32

// Hidden and system files do not count; a read-only file is still an ordinary file.
TEST_F(MarkerFile, HiddenAndSystemFilesDoNotCount) {
  const fs::path marker = folder_ / "ms_dos.txt";
  std::ofstream(marker).close();
  const struct {
    DWORD attributes;
    bool counts;
  } cases[] = {
      {FILE_ATTRIBUTE_HIDDEN, false},
      {FILE_ATTRIBUTE_SYSTEM, false},
      {FILE_ATTRIBUTE_READONLY, true},
      {FILE_ATTRIBUTE_NORMAL, true},
  };
  for (const auto& c : cases) {
    // SetFileAttributesW replaces the attributes rather than adding to them, so no case carries
    // over to the next.
    ASSERT_TRUE(SetFileAttributesW(marker.c_str(), c.attributes));
    EXPECT_EQ(MarkerFileCounts(marker), c.counts) << "attributes " << c.attributes;
  }
  // Leaves the file plain for TearDown, since Windows by default refuses to delete a read-only
  // file.
  SetFileAttributesW(marker.c_str(), FILE_ATTRIBUTE_NORMAL);
}

// The real c:\ms_dos.txt, only where the test command asks for it (in a throw-away Wine prefix),
// never on a user's drive C:.
TEST(DefaultMarkerPath, TheRealMarkerOnDriveC) {
  if (std::getenv("RIMAG_TEST_REAL_MARKER") == nullptr) {
    GTEST_SKIP() << "set RIMAG_TEST_REAL_MARKER=1 to use c:\\ms_dos.txt";
  }
  const fs::path marker = DefaultMarkerPath();
  ASSERT_EQ(marker, fs::path(L"c:\\ms_dos.txt"));
  // Nothing has been created up to here; past this check, what the removals below delete was made
  // by this test.
  ASSERT_FALSE(fs::exists(marker)) << "c:\\ms_dos.txt exists already; it is left alone";

  std::ofstream(marker).close();
  EXPECT_TRUE(MarkerFileCounts(marker)) << "a regular file";
  ASSERT_TRUE(SetFileAttributesW(marker.c_str(), FILE_ATTRIBUTE_HIDDEN));
  EXPECT_FALSE(MarkerFileCounts(marker)) << "a hidden file";
  SetFileAttributesW(marker.c_str(), FILE_ATTRIBUTE_NORMAL);
  fs::remove(marker);

  fs::create_directory(marker);
  EXPECT_FALSE(MarkerFileCounts(marker)) << "a directory";
  fs::remove(marker);
}

#else

TEST_F(MarkerFile, SymbolicLinksCountByWhatTheyPointTo) {
  const fs::path marker = folder_ / "ms_dos.txt";
  const fs::path target = folder_ / "target.txt";
  std::ofstream(target) << "never read";
  fs::create_symlink(target, marker);
  EXPECT_TRUE(MarkerFileCounts(marker));  // a link to a regular file counts
  // Removes the link only; target.txt stays.
  fs::remove(marker);

  fs::create_directory(folder_ / "folder");
  fs::create_directory_symlink(folder_ / "folder", marker);
  EXPECT_FALSE(MarkerFileCounts(marker));
  fs::remove(marker);

  // The lookup follows the link and finds nothing, which has to give false and not an exception.
  fs::create_symlink(folder_ / "nowhere", marker);
  EXPECT_FALSE(MarkerFileCounts(marker));  // a dangling link
}

TEST(DefaultMarkerPath, IsTheRootStandingForDriveC) {
  EXPECT_EQ(DefaultMarkerPath(), fs::path("/ms_dos.txt"));
}

#endif

}  // namespace
}  // namespace rimag::ui
