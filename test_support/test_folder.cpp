#include "test_support/test_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <stdexcept>

namespace rimag::test_support {

std::filesystem::path CreateTestFolder(std::string_view prefix) {
  std::string test = ::testing::UnitTest::GetInstance()->current_test_info()->name();
  // A parameterised test's name holds a slash before its parameter's name.
  std::replace(test.begin(), test.end(), '/', '-');
  std::random_device random;
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() /
        (std::string(prefix) + "-" + std::to_string(random()) + "-" + test);
    // False when the name is taken: then another one is tried, and the folder there is left
    // alone.
    if (std::filesystem::create_directory(folder)) return folder;
  }
  throw std::runtime_error("no new folder could be made for the test " + test);
}

std::vector<std::string> SortedEntryNames(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace rimag::test_support
