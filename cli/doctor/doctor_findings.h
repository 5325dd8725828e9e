// ln48r doctor's diagnosis: what one closely watched search saw, per
// interface and per reply, and the findings drawn from it, each in plain
// words with what to do. The codes are stable (docs/cli.md lists them).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/firewall.h"
#include "protocol/port_check.h"
#include "protocol/record_fields.h"

// One row of the diagnosis: an IPv4 address of the host, or an adapter
// without one (address 0).
struct DoctorInterface {
  std::string name{};         // the adapter's name; empty when unknown
  Ipv4 address{};             // 0.0.0.0 for an adapter without one
  Ipv4 mask{};                // 0.0.0.0 when unknown
  std::string notUsed{};      // why it was not searched; empty when it was
  int requestsSent = 0;
  int requestsFailed = 0;
  int datagrams = 0;  // every datagram taken: the five counts below together
  int units = 0;      // distinct units recorded through it
  int repeats = 0;    // further replies of units already recorded
  int otherKind = 0;  // replies of another kind of unit
  int tooShort = 0;   // replies shorter than a record
  int untagged = 0;   // datagrams without the reply's tag
  std::optional<PortState> port5053{};  // checked on the searched interfaces
};

// A reply heard through interface `interface` (a position in the rows).
struct HeardReply {
  MacAddress mac{};
  Ipv4 ip{};
  std::size_t interface = 0;
  std::vector<std::uint8_t> record{};  // the unit's record (units only)
};

struct DoctorObservations {
  std::vector<DoctorInterface> interfaces{};
  std::vector<HeardReply> units{};              // each unit as each interface recorded it
  std::vector<HeardReply> otherKind{};          // each other-kind MAC once per interface
  bool emptyPasswordProbe = false;              // one request went out with the empty password too
  std::vector<HeardReply> emptyPasswordOnly{};  // units that answered that request only
  std::optional<std::int32_t> searchFailure{};  // the search's result when it was not kResultOk
  bool stopped = false;                         // the search was stopped: silence proves nothing
  platform::FirewallAnswer firewall{};
};

struct Finding {
  std::string code;
  std::string text;
  std::string advice;
};

// The findings, most basic first; none when nothing looks wrong.
std::vector<Finding> Diagnose(const DoctorObservations& seen);

// "10.1.2.3", "-" for 0; "eth0 10.1.2.3" where the name is known.
std::string InterfaceText(const DoctorInterface& row);
// The interface's address with its subnet: "10.0.1.1/24", a mask that is
// not ones then zeros as it is ("10.0.1.1/255.0.255.0"); "-" without one.
std::string AddressWithPrefix(const DoctorInterface& row);
