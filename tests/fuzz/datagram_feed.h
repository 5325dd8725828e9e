// Shared by the reply-rule fuzz targets: turns one fuzz input into the run
// of datagrams an exchange socket would receive, and hands each to the reply
// rule the way the exchange's receive step does.
//
// Input layout: byte 0 picks the scenario (table fill, target unit, ...);
// then datagrams, each a 2-byte big-endian length and that many bytes (a
// length beyond the end of the input takes the rest). The seed corpora are
// real replies written in this layout.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstdio>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "protocol/exchange_socket.h"

// Stops the run with a message; libFuzzer reports it as a crash with the input.
#define FUZZ_CHECK(cond)                                                        \
  do {                                                                          \
    if (!(cond)) {                                                              \
      std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #cond); \
      std::abort();                                                             \
    }                                                                           \
  } while (0)

class DatagramFeed {
public:
  explicit DatagramFeed(std::span<const std::uint8_t> input)
      : selector_(input.empty() ? 0 : input[0]), rest_(input.empty() ? input : input.subspan(1)) {}

  std::uint8_t selector() const { return selector_; }

  // The next datagram, or nothing at the end of the input.
  std::optional<std::span<const std::uint8_t>> Next() {
    if (rest_.size() < 2) return std::nullopt;
    const std::size_t length = std::size_t{rest_[0]} << 8 | rest_[1];
    rest_ = rest_.subspan(2);
    const std::size_t take = length < rest_.size() ? length : rest_.size();
    const auto datagram = rest_.first(take);
    rest_ = rest_.subspan(take);
    return datagram;
  }

private:
  std::uint8_t selector_;
  std::span<const std::uint8_t> rest_;
};

// One receive of `datagram`: at most 2047 bytes are taken, copied into a heap
// block of exactly that size (so a read past the received bytes is an
// AddressSanitizer report, not a quiet zero), and the tag is searched as the
// exchange socket searches it. The tag search is checked against a plain
// text search of the bytes before the first zero byte.
class ReceivedDatagram {
public:
  ReceivedDatagram(std::span<const std::uint8_t> datagram, const char (&tag)[5])
      : bytes_(datagram.begin(), datagram.begin() + static_cast<std::ptrdiff_t>(
                                                        datagram.size() < kMaxDatagram ? datagram.size() : kMaxDatagram)) {
    const std::optional<std::size_t> found = FindTag(bytes_, tag);
    std::size_t textLength = 0;
    while (textLength < bytes_.size() && bytes_[textLength] != 0) ++textLength;
    const std::string_view text(reinterpret_cast<const char*>(bytes_.data()), textLength);
    const std::size_t expected = text.find(std::string_view(tag, 4));
    FUZZ_CHECK(found.has_value() == (expected != std::string_view::npos));
    if (found) {
      FUZZ_CHECK(*found == expected);
      tagged_ = std::span<const std::uint8_t>(bytes_).subspan(*found);
    }
  }

  // From the tag to the end of the received bytes; nothing for an untagged datagram.
  std::optional<std::span<const std::uint8_t>> tagged() const { return tagged_; }

private:
  std::vector<std::uint8_t> bytes_;
  std::optional<std::span<const std::uint8_t>> tagged_;
};
