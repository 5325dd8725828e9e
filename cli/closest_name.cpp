/*
 * Finds the known name nearest to a typed one by edit distance. Both are folded first, so case,
 * blanks, hyphens and underscores cost nothing: "local_ip" and "LocalIP" are at distance 0.
 */
#include "cli/closest_name.h"

#include <algorithm>
#include <cstdint>
#include <cctype>
#include <string>
#include <vector>

std::string Folded(std::string_view text) {
  std::string out;
  for (char c : text)
    if (c != ' ' && c != '-' && c != '_') out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

namespace {

// Levenshtein distance, one row at a time.
std::size_t Distance(const std::string& a, const std::string& b) {
  std::vector<std::size_t> row(b.size() + 1);
  for (std::size_t j = 0; j < row.size(); ++j) row[j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    // Keeps the previous row's value to the left, which row[0] = i and later row[j] overwrite; a
    // replaced letter is counted from it.
    std::size_t diagonal = row[0];
    row[0] = i;
    for (std::size_t j = 1; j <= b.size(); ++j) {
      const std::size_t above = row[j];
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0u : 1u)});
      diagonal = above;
    }
  }
  return row.back();
}

}  // namespace

std::optional<std::string_view> ClosestName(std::string_view typed, std::span<const std::string_view> known,
                                            bool closeOnly) {
  const std::string folded = Folded(typed);
  std::optional<std::string_view> best;
  // The bound itself is excluded: seven folded letters give 7 / 3 + 2 = 4, so at most 3 edits
  // pass. Without closeOnly any distance does, and only an empty `known` gives nothing.
  std::size_t bestDistance = closeOnly ? folded.size() / 3 + 2 : SIZE_MAX;
  for (std::string_view name : known) {
    const std::size_t d = Distance(folded, Folded(name));
    // Strictly less, so of equally near names the first in `known` wins.
    if (d < bestDistance) {
      bestDistance = d;
      best = name;
    }
  }
  return best;
}
