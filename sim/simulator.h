// The sim's event loop: one UDP socket on port 5053 shared by every unit,
// the units' firmware ports, delayed replies, "SCPS" pushes and the control
// directory, all on one thread.
#pragma once

#include <netinet/in.h>

#include <chrono>
#include <csignal>
#include <map>
#include <optional>
#include <vector>

#include "sim/control_dir.h"
#include "sim/firmware_server.h"
#include "sim/unit.h"
#include "sim/unit_definition.h"

namespace sim {

// A datagram a test sends as a barrier: "MARK" and any token. The sim logs
// it in received.jsonl in the order it arrived and answers nothing, so once
// a marker is in the log, so is every datagram that reached the sim before it.
inline constexpr char kMarkerTag[] = "MARK";

// UDP 0.0.0.0:5053 with broadcast permission and the destination address of
// each datagram reported (IP_PKTINFO). Empty when it cannot be bound.
platform::Fd OpenUnitSocket();

class Simulator {
public:
  Simulator(platform::Fd udp, std::optional<ControlDir> control);
  Simulator(const Simulator&) = delete;  // the firmware sink holds `this`
  Simulator& operator=(const Simulator&) = delete;

  // Makes the setup's units the ones played (unchanged units keep their
  // records), sends its pushes and reports the generation as applied.
  void Apply(const SimSetup& setup);
  // Runs until `stop` becomes non-zero.
  int Run(const volatile std::sig_atomic_t& stop);

private:
  using Clock = std::chrono::steady_clock;
  struct PendingSend {
    sockaddr_in to;
    Bytes bytes;
  };
  // Datagrams sent as fast as the sim can until `until`: a unit's line
  // reports (a push with forMs) or untagged datagrams to a requester (floodMs).
  struct Flood {
    std::size_t unit;  // index in units_; a new units file ends every flood
    sockaddr_in to;
    Bytes report;  // empty: untagged datagrams from port 5053, not from the unit's address
    Clock::time_point until;
    std::size_t sent = 0;
  };

  void Receive();
  void Send(const sockaddr_in& to, const Bytes& bytes);
  // A line report, sent from the unit's own address as a unit sends it.
  bool SendReport(const Unit& unit, const sockaddr_in& to, const Bytes& datagram, int flags = 0);
  bool SendReport(const Unit& unit, const std::string& to, const Bytes& datagram);
  // Starts (or restarts) a flood of untagged datagrams to `to`.
  void StartFlood(std::size_t unit, const sockaddr_in& to, Clock::time_point until);
  void SendFloods(Clock::time_point now);
  void SendDue(Clock::time_point now);
  void UnitsChanged();

  platform::Fd udp_;
  std::optional<ControlDir> control_;
  FirmwareServer firmware_;
  std::vector<Unit> units_;
  std::vector<Clock::time_point> nextScps_;
  std::multimap<Clock::time_point, PendingSend> pending_;
  std::vector<Flood> floods_;
};

}  // namespace sim
