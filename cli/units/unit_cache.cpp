/*
 * Keeps a text list of unit MACs on disk and merges newly found ones into it. RememberUnits asks
 * UnitCachePath for the place, reads the old list, appends what is new, trims the front and swaps
 * the result in through a rename. A failed write ends in a trace line, not in a result for the
 * caller.
 */
#include "cli/units/unit_cache.h"

#include <cstdlib>
#include <fstream>
#include <string>
#include <system_error>
#include <unordered_set>
#include <vector>

#include "cli/units/mac_text.h"
#include "diagnostics/debug_trace.h"
#include "platform/user_folders.h"

namespace {

// A few networks' worth: the file stays small for a completion to read.
constexpr std::size_t kMaxRemembered = 4096;

}  // namespace

std::optional<std::filesystem::path> UnitCachePath() {
#ifdef _WIN32
  return std::nullopt;
#else
  const std::optional<std::filesystem::path> cache = XdgFolder("XDG_CACHE_HOME", ".cache");
  if (!cache) return std::nullopt;
  return *cache / "ln48r" / "units";
#endif
}

void RememberUnits(std::span<const DeviceEntry> units) {
  const std::optional<std::filesystem::path> path = UnitCachePath();
  if (!path || units.empty()) return;
  // The MACs known so far, then the new ones: the newest kept when too many.
  std::vector<std::string> macs;
  std::unordered_set<std::string> seen;
  {
    std::ifstream in(*path);
    // Parsing and formatting again drops lines that are no MAC and gives each address one
    // spelling, so that seen catches repeats.
    for (std::string line; macs.size() < kMaxRemembered && std::getline(in, line);)
      if (const auto mac = ParseMac(line); mac && seen.insert(FormatMac(*mac)).second) macs.push_back(FormatMac(*mac));
  }
  for (const DeviceEntry& unit : units) {
    std::string mac = FormatMac(unit.macAddress);
    if (seen.insert(mac).second) macs.push_back(std::move(mac));
  }
  // A known MAC keeps its old position, so age counts from when it was first added: 4,096 held
  // plus 10 new ones drop the first 10.
  if (macs.size() > kMaxRemembered) macs.erase(macs.begin(), macs.end() - kMaxRemembered);
  std::string text;
  for (const std::string& mac : macs) text += mac + "\n";
  std::error_code error;
  std::filesystem::create_directories(path->parent_path(), error);
  const std::filesystem::path temporary = path->string() + ".new";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out << text;
    // Buffered text may fail only on its way out, so it is flushed before the stream is tested; an
    // error here keeps the rename from replacing the old list.
    out.flush();
    if (!out) error = std::make_error_code(std::errc::io_error);
  }
  if (!error) std::filesystem::rename(temporary, *path, error);
  if (error) {
    std::filesystem::remove(temporary, error);
    DebugTrace(L"unit cache: cannot write %S\n", path->string().c_str());
  }
}
