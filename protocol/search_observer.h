// What a search of every interface tells whoever watches it closely (ln48r
// doctor): the interfaces it searched, each request as it goes out and each
// datagram as it is taken, with what the reply rule made of it. Calls come
// on the search's own thread and must return at once. A search without an
// observer classifies nothing more than it needs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "protocol/host_interfaces.h"

// What one datagram taken from an interface's socket was.
enum class HeardKind {
  Untagged,   // no "IAMI" tag in it
  NewUnit,    // a unit recorded by this interface
  Known,      // a unit this interface had recorded already
  OtherKind,  // a reply of another kind of unit
  Short,      // a reply shorter than a record
  Full,       // a unit the full list had no room for
};

class SearchObserver {
public:
  virtual ~SearchObserver() = default;

  // The interfaces the search opened a socket on, in walk order; the
  // `interface` of the calls below is a position in it. Called once, before
  // the first request.
  virtual void OnInterfaces(std::span<const HostInterface> searched) { (void)searched; }
  // A request went out on the interface (`sent`), or failed to (which ends
  // that interface's search).
  virtual void OnRequest(std::size_t interface, bool sent) {
    (void)interface;
    (void)sent;
  }
  // A datagram taken from the interface's socket; `tagged` is the part from
  // the tag on (empty when untagged).
  virtual void OnDatagram(std::size_t interface, HeardKind kind, std::span<const std::uint8_t> tagged) {
    (void)interface;
    (void)kind;
    (void)tagged;
  }
};
