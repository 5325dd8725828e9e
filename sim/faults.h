// Turns a unit's proper reply into the datagrams its fault settings ask for.
#pragma once

#include <string_view>
#include <vector>

#include "sim/unit.h"

namespace sim {

// The datagrams to send, in order, for one reply to a request with
// `requestTag`: flood datagrams first, then the reply as the fault shapes it
// (and the proper reply after it when thenAnswer is set), each repeated.
std::vector<Bytes> ShapeReply(const UnitDefinition& def, std::string_view requestTag, const Bytes& reply);

// One datagram that carries no request or reply tag (and no zero byte).
Bytes UntaggedDatagram(std::size_t index);

}  // namespace sim
