/*
 * Seals bytes by writing four marker bytes and then the complement of each input byte; unsealing
 * checks the marker and complements the rest again, so a round trip gives back the input.
 */
#include "tests/support/fake_protector.h"

#include <algorithm>

namespace ln48r::test {

namespace {

constexpr std::uint8_t kSealMark[] = {'S', 'E', 'A', 'L'};

std::optional<Bytes> Seal(const Bytes& plain) {
  Bytes sealed(std::begin(kSealMark), std::end(kSealMark));
  for (auto b : plain) sealed.push_back(static_cast<std::uint8_t>(~b));
  return sealed;
}

std::optional<Bytes> Unseal(const Bytes& sealed) {
  // The size test comes first because std::equal reads four bytes of `sealed` without a bound of
  // its own.
  if (sealed.size() < std::size(kSealMark) || !std::equal(std::begin(kSealMark), std::end(kSealMark), sealed.begin()))
    return std::nullopt;
  Bytes plain;
  for (std::size_t i = std::size(kSealMark); i < sealed.size(); ++i) plain.push_back(static_cast<std::uint8_t>(~sealed[i]));
  return plain;
}

}  // namespace

const PasswordProtector& FakeProtector() {
  static const PasswordProtector fake{Seal, Unseal};
  return fake;
}

}  // namespace ln48r::test
