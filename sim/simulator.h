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
Fd OpenUnitSocket();

class Simulator {
public:
  Simulator(Fd udp, std::optional<ControlDir> control);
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

  void Receive();
  void Send(const sockaddr_in& to, const Bytes& bytes);
  // A line report, sent from the unit's own address as a unit sends it.
  void SendReport(const Unit& unit, const std::string& to, const Bytes& datagram);
  void SendDue(Clock::time_point now);
  void UnitsChanged();

  Fd udp_;
  std::optional<ControlDir> control_;
  FirmwareServer firmware_;
  std::vector<Unit> units_;
  std::vector<Clock::time_point> nextScps_;
  std::multimap<Clock::time_point, PendingSend> pending_;
};

}  // namespace sim
