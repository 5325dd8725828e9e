/*
 * Counts what a search hears by MAC: the first record of each is kept, and a later one that
 * differs marks its MAC as shared.
 */
#include "protocol/search_tally.h"

#include <algorithm>

void SearchTally::Hear(std::span<const std::uint8_t> tagged, const Ipv4& host) {
  DeviceEntry heard;
  heard.TakeRecord(tagged, host);
  const DeviceEntry* first = units_.Find(heard.macAddress);
  if (!first) {
    units_.Add(tagged, host);
    return;
  }
  // The lookup keeps a MAC heard with three different records from being listed twice, which would
  // inflate SharedMacs.
  if (!SameRecord(*first, heard) && std::ranges::find(shared_, heard.macAddress) == shared_.end())
    shared_.push_back(heard.macAddress);
}

void SearchTally::Clear() {
  units_.Clear();
  shared_.clear();
}
