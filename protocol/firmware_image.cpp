/*
 * Checks and reads firmware images and decides whether a unit may take one. ReadWholeFile supplies
 * the bytes and FirmwarePayload strips the marker; FirmwareVersionInName gets the image's version
 * from its file name, which FirmwareMismatch then sets against the version the unit reports.
 */
#include "protocol/firmware_image.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <fstream>
#include <iterator>

#include "protocol/device_config_block.h"

// The result is a view into `image`, so those bytes must outlive it. It is never empty: 5 bytes
// give a payload of 1, and 4 or fewer are refused.
std::optional<std::span<const std::uint8_t>> FirmwarePayload(std::span<const std::uint8_t> image) {
  if (image.size() <= kFirmwareMarkerSize) return std::nullopt;
  if (!std::equal(std::begin(kFirmwareMarker), std::end(kFirmwareMarker), image.begin(),
                  [](char m, std::uint8_t b) { return static_cast<std::uint8_t>(m) == b; }))
    return std::nullopt;
  return image.subspan(kFirmwareMarkerSize);
}

// An empty file gives an empty vector, not nullopt; FirmwarePayload is what turns it down.
std::optional<std::vector<std::uint8_t>> ReadWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return std::nullopt;
  return bytes;
}

std::string FirmwareVersion::Text() const { return std::to_string(major) + "." + std::to_string(minor); }

FirmwareVersion VersionOf(const DeviceEntry& unit) { return {unit.fwMajor, unit.fwMinor}; }

namespace {

// The cast matters: std::isdigit is undefined for a negative char other than EOF.
bool IsDigit(char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; }

// A number of 1 to 3 digits, 0..255.
std::optional<int> VersionNumber(std::string_view digits) {
  int value = 0;
  // Leading zeros are accepted, so "007" is 7, while "256" has the right length but fails the
  // range test below.
  if (digits.empty() || digits.size() > 3 || !std::all_of(digits.begin(), digits.end(), IsDigit)) return std::nullopt;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (error != std::errc() || end != digits.data() + digits.size() || value > 255) return std::nullopt;
  return value;
}

}  // namespace

// Splits at the first dot, so "1.4.2" leaves "4.2" as the minor part, which fails as it is not all
// digits.
std::optional<FirmwareVersion> ParseFirmwareVersion(std::string_view text) {
  const std::size_t dot = text.find('.');
  if (dot == std::string_view::npos) return std::nullopt;
  const auto major = VersionNumber(text.substr(0, dot));
  const auto minor = VersionNumber(text.substr(dot + 1));
  if (!major || !minor) return std::nullopt;
  return FirmwareVersion{*major, *minor};
}

std::optional<FirmwareVersion> FirmwareVersionInName(std::string_view fileName) {
  if (const std::size_t slash = fileName.find_last_of("/\\"); slash != std::string_view::npos)
    fileName.remove_prefix(slash + 1);
  if (const std::size_t dot = fileName.rfind('.'); dot != std::string_view::npos && dot > 0) {
    // An extension is letters after the last dot: "ln48R_2.10" has none.
    const std::string_view extension = fileName.substr(dot + 1);
    if (!extension.empty() && std::none_of(extension.begin(), extension.end(), IsDigit))
      fileName = fileName.substr(0, dot);
  }
  // Runs of digits and dots, the last one that is exactly "M.N".
  std::optional<FirmwareVersion> found;
  // For "ln48R_2.10" the runs are "48", which has no dot, and "2.10", which is taken. A later
  // match overwrites an earlier one.
  for (std::size_t i = 0; i < fileName.size();) {
    if (!IsDigit(fileName[i])) {
      ++i;
      continue;
    }
    std::size_t end = i;
    while (end < fileName.size() && (IsDigit(fileName[end]) || fileName[end] == '.')) ++end;
    std::string_view run = fileName.substr(i, end - i);
    if (std::count(run.begin(), run.end(), '.') == 1 && run.back() != '.')
      if (const auto version = ParseFirmwareVersion(run)) found = version;
    // Skips the whole run, so a refused "1.4.2" is not looked at again from its "4.2".
    i = end;
  }
  return found;
}

std::optional<std::string> FirmwareMismatch(const DeviceEntry& unit, std::optional<FirmwareVersion> image) {
  const std::uint8_t kind = unit.Config().deviceKind();
  if (!IsLN48Kind(kind))
    return "it reports " + OtherKindText(kind) + ", which the image is for";
  // Only a strictly newer unit is refused; the same version may be sent again. An unknown image
  // version skips this test, but not the kind test above.
  if (image && VersionOf(unit) > *image)
    return "its firmware " + VersionOf(unit).Text() + " is newer than the image's " + image->Text();
  return std::nullopt;
}
