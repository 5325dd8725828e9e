/*
 * Finds the listed units that hold a localIp under another MAC and words the refusal of a write
 * that would put one more unit on that address. AddressHolders does the matching; AddressTaken
 * drops the exempt MACs from its result, and HolderMacs reduces it to distinct MAC texts. The
 * holders are the list's own entry pointers, not copies, so they last only as long as the entries
 * behind the list.
 */
#include "cli/units/shared_address.h"

#include <algorithm>

#include <CLI/CLI.hpp>

#include "cli/units/mac_text.h"
#include "protocol/exchange_socket.h"

std::vector<const DeviceEntry*> AddressHolders(std::span<const ListedUnit> listed, const MacAddress& mac,
                                               const Ipv4& address) {
  std::vector<const DeviceEntry*> holders;
  if (address == Ipv4{}) return holders;
  for (const ListedUnit& u : listed)
    if (u.entry->macAddress != mac && u.entry->Config().localIp() == address) holders.push_back(u.entry);
  return holders;
}

std::string HoldersText(std::span<const DeviceEntry* const> holders) {
  std::string text;
  for (const DeviceEntry* h : holders)
    text += (text.empty() ? "unit " : ", unit ") + FormatMac(h->macAddress) + " (through " +
            FormatIpv4(h->hostIp) + ")";
  return text;
}

std::optional<std::string> AddressTaken(std::span<const ListedUnit> listed, const MacAddress& mac,
                                        const Ipv4& address, std::span<const MacAddress> exempt) {
  std::vector<const DeviceEntry*> holders = AddressHolders(listed, mac, address);
  // Matched by MAC alone, so an exempt unit listed in two places loses both rows.
  std::erase_if(holders, [&](const DeviceEntry* h) { return std::ranges::find(exempt, h->macAddress) != exempt.end(); });
  if (holders.empty()) return std::nullopt;
  return "localIp " + FormatIpv4(address) + " is held by " + HoldersText(holders) +
         ", which answered the search; give --allow-duplicate-address to write it anyway";
}

std::vector<std::string> HolderMacs(std::span<const ListedUnit> listed, const DeviceEntry& unit) {
  std::vector<std::string> macs;
  // AddressHolders gives one entry per row, so a MAC heard in two places with this localIp in both
  // records comes back twice; the mark names it once.
  for (const DeviceEntry* h : AddressHolders(listed, unit.macAddress, unit.Config().localIp()))
    if (std::ranges::find(macs, FormatMac(h->macAddress)) == macs.end()) macs.push_back(FormatMac(h->macAddress));
  return macs;
}

std::string CommaJoined(std::span<const std::string> items) {
  std::string text;
  for (const std::string& item : items) text += (text.empty() ? "" : ", ") + item;
  return text;
}

void AddAllowDuplicateAddressOption(CLI::App& command, bool& allow) {
  command.add_flag("--allow-duplicate-address", allow,
                   "write a localIp that another unit answering the search holds already");
}
