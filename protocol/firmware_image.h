// Firmware image files: the four ASCII characters "S334", then the data
// that goes to the unit. The marker itself is never sent.
#pragma once

#include <compare>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "protocol/device_table.h"

constexpr char kFirmwareMarker[4] = {'S', '3', '3', '4'};
constexpr std::size_t kFirmwareMarkerSize = sizeof kFirmwareMarker;

// The payload of an image (the bytes after the marker), or nothing when the
// image has 4 bytes or less or does not start with the marker.
std::optional<std::span<const std::uint8_t>> FirmwarePayload(std::span<const std::uint8_t> image);

// Reads a whole file; nothing when it cannot be opened or read.
std::optional<std::vector<std::uint8_t>> ReadWholeFile(const std::string& path);

// A firmware version as units report it: major.minor, each 0..255,
// compared number by number (1.10 is newer than 1.9).
struct FirmwareVersion {
  int major = 0;
  int minor = 0;
  auto operator<=>(const FirmwareVersion&) const = default;
  std::string Text() const;
};
FirmwareVersion VersionOf(const DeviceEntry& unit);
// "2.10" -> 2.10; nothing for anything else.
std::optional<FirmwareVersion> ParseFirmwareVersion(std::string_view text);
// The version an image file's name states: the last "M.N" in the name
// without its extension that stands apart from other digits and dots, as
// in "ln48R_2.10.bin" or "ln48R-v1.4.bin". Nothing when the name states
// none, or states something longer ("1.4.2").
std::optional<FirmwareVersion> FirmwareVersionInName(std::string_view fileName);

// Why `unit` should not take an image of version `image` (nothing when its
// version is unknown): the unit is of a kind the image is not for, or its
// firmware is newer than the image's. Nothing when it may take it.
std::optional<std::string> FirmwareMismatch(const DeviceEntry& unit, std::optional<FirmwareVersion> image);
