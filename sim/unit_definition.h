// What the units file (or a --unit option) says about one simulated unit:
// its identity, its factory settings and the faults it is told to show.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "protocol/device_config_block.h"

namespace sim {

// A fault that changes the shape of the unit's replies.
enum class ReplyFault {
  None,
  Silent,      // no reply at all
  Short,       // reply cut to `arg` bytes (default: one byte less than a whole reply)
  Ln46,        // deviceKind (byte 48 of the reply) set to 1
  OtherMac,    // bytes 4..9 of the reply carry another MAC (last byte inverted)
  Prefix,      // `arg` (default 2) printable bytes 'x' before the tag
  ZeroPrefix,  // "Z" and a zero byte before the tag
  Oversize,    // reply padded to `arg` bytes from the tag (default 300)
};

// How the unit's firmware port (TCP 5055 on its address) behaves.
enum class TcpMode {
  Accept,       // accepts and reads the whole stream
  Refuse,       // no listener: the connection is refused
  NeverAccept,  // a listener whose only backlog slot is taken: connect() never completes
  Reset,        // accepts, then resets the connection after `tcpResetAfter` bytes
  Stall,        // accepts, then stops reading after `tcpResetAfter` bytes and keeps the connection
};

struct UnitDefinition {
  MacAddress mac{};
  Ipv4 ip{};
  std::string password;  // up to 8 characters, space padded in the record
  int deviceKind = 2;
  int fwMajor = 1;
  int fwMinor = 4;
  int recordLength = 191;  // 191..2047; bytes beyond 191 carry the pattern
  std::vector<std::pair<std::string, std::string>> fields;  // named record field -> value text

  ReplyFault fault = ReplyFault::None;
  int faultArg = 0;
  std::vector<std::string> faultOn;  // request tags the fault applies to; empty = all
  bool thenAnswer = false;           // after the faulty reply, send the proper one too
  int flood = 0;                     // untagged datagrams sent before each answer
  int floodMs = 0;                   // after each request: untagged datagrams to the sender, as fast as it goes, this long
  int delayMs = 0;                   // pause before each answer
  int repeat = 1;                    // copies of each reply datagram
  bool keepSettings = false;         // answers a settings write with its record unchanged

  TcpMode tcp = TcpMode::Accept;
  int tcpResetAfter = 0;  // stream bytes (length field included) read before the reset

  std::string scpsTo;       // host address for "SCPS" datagrams at an interval
  int scpsIntervalMs = 0;   // 0 = none
  std::string scpsChars = "0000";

  std::string jsonText;  // the unit's JSON text: an unchanged unit keeps its state on reload

  bool FaultAppliesTo(std::string_view tag) const;
};

// "SCPS" datagrams pushed once, when the units file that asks for them is
// applied, from the unit's address.
struct PushRequest {
  MacAddress mac{};
  std::string to;  // host address; port 5053
  std::string chars;
  std::vector<std::uint8_t> bytes;  // the whole datagram instead of "SCPS"+chars (a test's odd shapes)
  int count = 1;
  int forMs = 0;  // > 0: the datagram again and again, as fast as it goes, this long (count ignored)
};

struct SimSetup {
  long long generation = 0;
  std::vector<UnitDefinition> units;
  std::vector<PushRequest> push;
};

// Parses the units file's JSON. On failure returns nothing and says why.
std::optional<SimSetup> ParseSetup(const nlohmann::json& doc, std::string& error);
// Parses one unit of the units file.
std::optional<UnitDefinition> ParseUnit(const nlohmann::json& unit, std::string& error);
// Parses "--unit key=value,key=value,...": the keys of the units file's unit
// objects with scalar values; faultOn takes tags joined by '+'.
std::optional<UnitDefinition> ParseUnitOption(std::string_view text, std::string& error);

// Lower-case name of a fault, as the units file spells it.
std::string_view ReplyFaultName(ReplyFault f);

}  // namespace sim
