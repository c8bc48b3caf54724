// A folder of its own for each test, so that tests run side by side never see each other's files
// and nothing outside the folder is touched.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace rimag::test_support {

// Creates a new, empty folder in the system's temporary folder, named after `prefix`, the
// running test and a random number; never one that is there already. The test removes it with
// std::filesystem::remove_all when it is done.
std::filesystem::path CreateTestFolder(std::string_view prefix);

// The names of the entries of `folder`, sorted.
std::vector<std::string> SortedEntryNames(const std::filesystem::path& folder);

}  // namespace rimag::test_support
