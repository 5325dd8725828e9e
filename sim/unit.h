// One simulated unit: its current record and how it answers each request.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "sim/unit_definition.h"

namespace sim {

using Bytes = std::vector<std::uint8_t>;

// The pattern of the bytes the tool does not interpret (90..153, 163..172,
// 187..190) and of the bytes beyond 191: never zero, different per offset.
constexpr std::uint8_t PatternByte(std::size_t offset) { return static_cast<std::uint8_t>(0x80 | (offset & 0x7F)); }

// The record a unit starts with and returns to on a factory reset.
Bytes FactoryRecord(const UnitDefinition& def);

// What a request asks of the sim beyond the reply.
enum class RequestEffect { None, RecordChanged, FirmwareAnnounced };

class Unit {
public:
  explicit Unit(UnitDefinition def);

  const UnitDefinition& definition() const { return definition_; }
  const Bytes& record() const { return record_; }
  MacAddress mac() const { return definition_.mac; }
  // The unit's current address (the record's localIp: a settings write may change it).
  Ipv4 ip() const;

  // Handles one datagram sent to port 5053. Returns the whole reply (tag
  // first, before any fault is applied) or an empty vector when this unit
  // does not answer; `effect` says what else happened.
  Bytes Handle(std::span<const std::uint8_t> datagram, RequestEffect& effect);

private:
  Bytes RecordReply(const char (&tag)[5]) const;

  UnitDefinition definition_;
  Bytes record_;
};

}  // namespace sim
