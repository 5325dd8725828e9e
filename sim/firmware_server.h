// The units' firmware port: TCP 5055 on each unit's own address, behaving as
// the unit's tcp setting says, and the streams it reads.
#pragma once

#include <poll.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "platform/handles.h"
#include "sim/unit.h"

namespace sim {

// Where a finished (or broken) stream goes: the unit's MAC, the length field,
// the payload bytes received, whether all of them came, and how it ended.
using FirmwareSink = std::function<void(const MacAddress& mac, std::uint32_t declaredLength, const Bytes& payload,
                                        bool complete, const char* end)>;

class FirmwareServer {
public:
  explicit FirmwareServer(FirmwareSink sink) : sink_(std::move(sink)) {}

  // Makes the listeners match the units' addresses and tcp settings.
  void Sync(const std::vector<Unit>& units);
  // Adds the descriptors to wait on; `Handle` takes the poll results back.
  void AddPollFds(std::vector<pollfd>& fds) const;
  void Handle(const std::vector<pollfd>& fds);

private:
  struct Listener {
    MacAddress mac{};
    Ipv4 ip{};
    TcpMode mode = TcpMode::Accept;
    int resetAfter = 0;
    platform::Fd fd;
    platform::Fd filler;  // NeverAccept: the connection that takes the only backlog slot
  };
  struct Stream {
    MacAddress mac{};
    TcpMode mode = TcpMode::Accept;
    int resetAfter = 0;
    platform::Fd fd;
    std::uint8_t header[4] = {};
    std::size_t total = 0;  // bytes read, length field included
    Bytes payload;
    bool saved = false;
    bool stalled = false;  // Stall: no longer read (nor polled)
  };

  void Accept(Listener& l);
  // Reads what is there; false when the stream is over.
  bool Read(Stream& s);
  void Finish(Stream& s, const char* end);

  FirmwareSink sink_;
  std::vector<Listener> listeners_;
  std::vector<std::unique_ptr<Stream>> streams_;
};

}  // namespace sim
