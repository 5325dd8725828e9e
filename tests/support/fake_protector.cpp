#include "tests/support/fake_protector.h"

#include <algorithm>

namespace ln48r::test {

namespace {

constexpr std::uint8_t kMarker[] = {'S', 'E', 'A', 'L'};

std::optional<Bytes> Seal(const Bytes& plain) {
  Bytes sealed(std::begin(kMarker), std::end(kMarker));
  for (auto b : plain) sealed.push_back(static_cast<std::uint8_t>(~b));
  return sealed;
}

std::optional<Bytes> Unseal(const Bytes& sealed) {
  if (sealed.size() < std::size(kMarker) || !std::equal(std::begin(kMarker), std::end(kMarker), sealed.begin()))
    return std::nullopt;
  Bytes plain;
  for (std::size_t i = std::size(kMarker); i < sealed.size(); ++i) plain.push_back(static_cast<std::uint8_t>(~sealed[i]));
  return plain;
}

}  // namespace

const PasswordProtector& FakeProtector() {
  static const PasswordProtector fake{Seal, Unseal};
  return fake;
}

}  // namespace ln48r::test
