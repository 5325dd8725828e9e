/*
 * Checks a record's local address, mask and gateway and words each finding as text with the value
 * in it. NewAddressWarnings runs AddressWarnings on both records. It then drops the texts they
 * share, so the wording is also the key for comparing.
 */
#include "cli/plans/address_warnings.h"

#include <algorithm>
#include <cstdint>

namespace {

// Ones, then zeros.
bool Contiguous(std::uint32_t mask) { return (~mask & (~mask + 1)) == 0; }

std::string Named(const rec::Field& f, const Ipv4& ip) { return std::string(f.name) + " " + FormatIpv4(ip); }

}  // namespace

std::vector<std::string> AddressWarnings(DeviceConfigBlock config) {
  std::vector<std::string> warnings;
  const Ipv4 local = config.Ip(rec::kLocalIp);
  const Ipv4 maskIp = config.Ip(rec::kSubnetMask);
  const Ipv4 gateway = config.Ip(rec::kGateway);
  const std::uint32_t ip = Number(local), mask = Number(maskIp);
  const bool contiguous = Contiguous(mask);

  if (ip == 0xFFFFFFFFu) warnings.push_back(Named(rec::kLocalIp, local) + " is the broadcast address");
  else if (contiguous && mask != 0 && mask != 0xFFFFFFFFu && (ip | mask) == 0xFFFFFFFFu)
    warnings.push_back(Named(rec::kLocalIp, local) + " is the broadcast address of its subnet");
  if (local[0] == 127) warnings.push_back(Named(rec::kLocalIp, local) + " is a loopback address");
  if (local[0] >= 224 && local[0] <= 239) warnings.push_back(Named(rec::kLocalIp, local) + " is a multicast address");
  if (!contiguous)
    warnings.push_back(Named(rec::kSubnetMask, maskIp) + " is not a contiguous mask (ones, then zeros)");
  else if (Number(gateway) != 0 && (Number(gateway) & mask) != (ip & mask))
    warnings.push_back(Named(rec::kGateway, gateway) + " is outside the unit's subnet (" + FormatIpv4(local) + " with mask " +
                       FormatIpv4(maskIp) + ")");
  return warnings;
}

std::vector<std::string> NewAddressWarnings(DeviceConfigBlock before, DeviceConfigBlock after) {
  const std::vector<std::string> had = AddressWarnings(before);
  std::vector<std::string> brought = AddressWarnings(after);
  std::erase_if(brought, [&](const std::string& w) { return std::find(had.begin(), had.end(), w) != had.end(); });
  return brought;
}
