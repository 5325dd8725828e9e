// Whether the host's firewall lets UDP datagrams in for this program: the
// search's replies and the pin status reports. Windows asks the
// firewall's own interface (Windows 7 and later); elsewhere the question
// does not apply.
#pragma once

#include <string>

namespace platform {

struct FirewallAnswer {
  enum class State {
    NotApplicable,  // not Windows
    Unknown,        // the firewall could not be asked, or did not say
    Off,            // off for every current network profile
    Allowed,        // on, and inbound UDP for this program is allowed
    Blocked,        // on, and inbound UDP for this program is not allowed
  } state = State::NotApplicable;
  std::string why;  // what the answer rests on, in words
};

FirewallAnswer InboundUdpForThisProgram();

}  // namespace platform
