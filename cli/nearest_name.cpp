/*
 * Finds the known name to suggest for a mistyped one, in two passes. NearestName first takes the
 * smallest EditDistance within a limit that grows with the name's length, and only when that finds
 * nothing looks for a single name that begins with the given text.
 */
#include "cli/nearest_name.h"

#include <algorithm>
#include <vector>

namespace rimag::cli {

namespace {

std::string_view WithoutLeadingDashes(std::string_view name) {
  return name.substr(std::min(name.find_first_not_of('-'), name.size()));
}

}  // namespace

std::size_t EditDistance(std::string_view from, std::string_view to) {
  // Three rows of the dynamic programme: the one before the previous is needed for the swaps.
  std::vector<std::size_t> before_previous(to.size() + 1);
  std::vector<std::size_t> previous(to.size() + 1);
  std::vector<std::size_t> current(to.size() + 1);
  for (std::size_t j = 0; j <= to.size(); ++j) previous[j] = j;
  for (std::size_t i = 1; i <= from.size(); ++i) {
    current[0] = i;
    for (std::size_t j = 1; j <= to.size(); ++j) {
      const std::size_t substitution = from[i - 1] == to[j - 1] ? 0 : 1;
      current[j] = std::min({previous[j] + 1, current[j - 1] + 1, previous[j - 1] + substitution});
      // A swap of neighbours costs one edit from two rows back: "on" to "no" is before_previous[0]
      // + 1 = 1, where substitutions alone give 2.
      if (i > 1 && j > 1 && from[i - 1] == to[j - 2] && from[i - 2] == to[j - 1]) {
        current[j] = std::min(current[j], before_previous[j - 2] + 1);
      }
    }
    std::swap(before_previous, previous);
    std::swap(previous, current);
  }
  return previous[to.size()];
}

std::optional<std::string> NearestName(std::string_view given, std::span<const std::string> known) {
  const std::string_view core = WithoutLeadingDashes(given);
  const std::size_t allowed = std::min<std::size_t>(2, (core.size() + 1) / 3);
  std::optional<std::string> nearest;
  // Starting one above the limit lets a single strict comparison both enforce the limit and keep
  // the first of equally near names.
  std::size_t nearest_distance = allowed + 1;
  for (const std::string& name : known) {
    const std::size_t distance = EditDistance(given, name);
    if (distance < nearest_distance) {
      nearest = name;
      nearest_distance = distance;
    }
  }
  if (nearest || core.size() < 3) return nearest;
  std::optional<std::string> started;
  for (const std::string& name : known) {
    if (!name.starts_with(given)) continue;
    if (started) return std::nullopt;  // the start of two names: either may be meant
    started = name;
  }
  return started;
}

}  // namespace rimag::cli
