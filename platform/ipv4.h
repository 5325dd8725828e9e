// An IPv4 address: its four bytes, first number first. That is the order
// the units' records hold an address in and the order of the network, so a
// socket address takes the bytes as they are (InAddr) and an address the
// system gives becomes one the same way (FromInAddr); arithmetic on masks
// goes through the number (Number).
#pragma once

#include <array>
#include <bit>
#include <cstdint>

using Ipv4 = std::array<std::uint8_t, 4>;
static_assert(sizeof(Ipv4) == sizeof(std::uint32_t));

// The bytes as the 32-bit value of a socket address (in_addr.s_addr).
constexpr std::uint32_t InAddr(const Ipv4& ip) { return std::bit_cast<std::uint32_t>(ip); }
constexpr Ipv4 FromInAddr(std::uint32_t value) { return std::bit_cast<Ipv4>(value); }

// The address as a number, the first byte highest (192.168.0.1 is
// 0xC0A80001), for comparing and masking.
constexpr std::uint32_t Number(const Ipv4& ip) {
  return std::uint32_t{ip[0]} << 24 | std::uint32_t{ip[1]} << 16 | std::uint32_t{ip[2]} << 8 | ip[3];
}
constexpr Ipv4 FromNumber(std::uint32_t n) {
  return {static_cast<std::uint8_t>(n >> 24), static_cast<std::uint8_t>(n >> 16), static_cast<std::uint8_t>(n >> 8),
          static_cast<std::uint8_t>(n)};
}

// The prefix length of a mask of ones then zeros (255.255.255.0: 24); -1
// for any other mask.
constexpr int PrefixLength(const Ipv4& mask) {
  const std::uint32_t m = Number(mask);
  int bits = 0;
  while (bits < 32 && (m & (0x80000000u >> bits))) ++bits;
  return (bits == 32 || (m << bits) == 0) ? bits : -1;
}
// The address with the mask's zero bits cleared: its subnet.
constexpr Ipv4 Masked(const Ipv4& ip, const Ipv4& mask) { return FromNumber(Number(ip) & Number(mask)); }
// True for 127.0.0.0/8.
constexpr bool IsLoopback(const Ipv4& ip) { return ip[0] == 127; }

// The limited broadcast address, where every unit request goes.
inline constexpr Ipv4 kBroadcastAddress{255, 255, 255, 255};
