/*
 * Decides which datagrams a simulated unit sends for one request, including deliberately bad ones.
 * ShapeReply puts untagged noise first, then the altered reply, the true one or both. Faulty
 * builds the altered reply as a new buffer, and an empty one means that nothing is sent for it.
 */
#include "sim/faults.h"

#include <cstdio>

namespace sim {

namespace {

Bytes Faulty(const UnitDefinition& def, const Bytes& reply) {
  const std::size_t arg = static_cast<std::size_t>(def.faultArg);
  switch (def.fault) {
    case ReplyFault::None: return reply;
    case ReplyFault::Silent: return {};
    case ReplyFault::Short: {
      // Without an argument one byte is cut, so 191 bytes go out as 190. A length beyond the reply
      // is clamped, which also covers the wrapped value an empty reply gives.
      const std::size_t length = arg > 0 ? arg : reply.size() - 1;
      return Bytes(reply.begin(), reply.begin() + static_cast<std::ptrdiff_t>(std::min(length, reply.size())));
    }
    case ReplyFault::Ln46: {
      Bytes out = reply;
      if (out.size() > rec::kDeviceKind.offset) out[rec::kDeviceKind.offset] = 1;
      return out;
    }
    case ReplyFault::OtherMac: {
      Bytes out = reply;
      // Inverting all bits gives a different byte whatever it was: 0x05 becomes 0xFA.
      if (out.size() >= 10) out[9] = static_cast<std::uint8_t>(~out[9]);
      return out;
    }
    case ReplyFault::Prefix: {
      Bytes out(arg > 0 ? arg : 2, 'x');
      out.insert(out.end(), reply.begin(), reply.end());
      return out;
    }
    case ReplyFault::ZeroPrefix: {
      // The zero comes before the tag, so a search that treats the datagram as a C string ends
      // without reaching it.
      Bytes out{'Z', 0};
      out.insert(out.end(), reply.begin(), reply.end());
      return out;
    }
    case ReplyFault::Oversize: {
      Bytes out = reply;
      // Only the missing bytes are added: by default a 191-byte reply gains 109. A length at or
      // below the reply's size changes nothing.
      const std::size_t length = arg > 0 ? arg : 300;
      for (std::size_t i = out.size(); i < length; ++i) out.push_back(PatternByte(i));
      return out;
    }
  }
  return reply;
}

}  // namespace

Bytes UntaggedDatagram(std::size_t index) {
  char text[32];
  // The count leaves out the terminating zero, so "noise 3" is seven bytes.
  const int n = std::snprintf(text, sizeof text, "noise %zu", index);
  return Bytes(text, text + n);
}

std::vector<Bytes> ShapeReply(const UnitDefinition& def, std::string_view requestTag, const Bytes& reply) {
  std::vector<Bytes> out;
  for (int i = 0; i < def.flood; ++i) out.push_back(UntaggedDatagram(static_cast<std::size_t>(i)));
  std::vector<Bytes> replies;
  if (def.fault != ReplyFault::None && def.FaultAppliesTo(requestTag)) {
    // A silent fault is dropped here rather than sent as an empty datagram; with thenAnswer the
    // true reply still follows.
    if (Bytes faulty = Faulty(def, reply); !faulty.empty()) replies.push_back(std::move(faulty));
    if (def.thenAnswer) replies.push_back(reply);
  } else {
    replies.push_back(reply);
  }
  // Copies of one reply stay together: with repeat 2, a faulty F and a true T go out as F F T T. A
  // repeat of 0 leaves only the noise.
  for (const Bytes& d : replies)
    for (int r = 0; r < def.repeat; ++r) out.push_back(d);
  return out;
}

}  // namespace sim
