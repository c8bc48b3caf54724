/*
 * Names a temporary file in two steps: a pattern that fits the length limit, then that pattern
 * with its end drawn at random.
 */
#include "files/temporary_name.h"

#include <cstddef>
#include <random>

namespace rimag::cli {

namespace {

constexpr std::size_t kLongestName = 255;
constexpr std::size_t kUniqueLetters = 6;

}  // namespace

std::string TemporaryNamePattern(std::string_view file_name) {
  constexpr std::string_view kMark = ".rimag-XXXXXX";
  std::string_view kept = file_name;
  // 255 - 1 - 13 leaves 241 bytes.
  const std::size_t room = kLongestName - 1 - kMark.size();  // 1 for the leading full stop
  if (kept.size() > room) {
    kept = kept.substr(0, room);
    // Not in the middle of a UTF-8 character.
    while (!kept.empty() && (static_cast<unsigned char>(file_name[kept.size()]) & 0xC0) == 0x80) {
      // A continuation byte just past the cut means a split character, so the cut moves back.
      kept.remove_suffix(1);
    }
  }
  return "." + std::string(kept) + std::string(kMark);
}

std::string UniqueName(std::string pattern) {
  static std::random_device entropy;
  constexpr char kLetters[] = "0123456789abcdefghijklmnopqrstuvwxyz";
  // The pattern must have at least six characters.
  for (std::size_t k = pattern.size() - kUniqueLetters; k < pattern.size(); ++k) {
    pattern[k] = kLetters[entropy() % 36];
  }
  return pattern;
}

}  // namespace rimag::cli
