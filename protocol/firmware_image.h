// Firmware image files: the four ASCII characters "S334", then the data
// that goes to the unit. The marker itself is never sent.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

constexpr char kFirmwareMarker[4] = {'S', '3', '3', '4'};
constexpr std::size_t kFirmwareMarkerSize = sizeof kFirmwareMarker;

// The payload of an image (the bytes after the marker), or nothing when the
// image has 4 bytes or less or does not start with the marker.
std::optional<std::span<const std::uint8_t>> FirmwarePayload(std::span<const std::uint8_t> image);

// Reads a whole file; nothing when it cannot be opened or read.
std::optional<std::vector<std::uint8_t>> ReadWholeFile(const std::string& path);
