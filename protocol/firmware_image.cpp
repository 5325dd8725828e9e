#include "protocol/firmware_image.h"

#include <algorithm>
#include <fstream>
#include <iterator>

std::optional<std::span<const std::uint8_t>> FirmwarePayload(std::span<const std::uint8_t> image) {
  if (image.size() <= kFirmwareMarkerSize) return std::nullopt;
  if (!std::equal(std::begin(kFirmwareMarker), std::end(kFirmwareMarker), image.begin(),
                  [](char m, std::uint8_t b) { return static_cast<std::uint8_t>(m) == b; }))
    return std::nullopt;
  return image.subspan(kFirmwareMarkerSize);
}

std::optional<std::vector<std::uint8_t>> ReadWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return std::nullopt;
  return bytes;
}
