/*
 * Plays all units from one loop on one thread. Run takes in a changed units file through Apply,
 * sends what is due, then waits in poll() for requests and firmware traffic. Receive offers a
 * request to every unit and either sends the shaped replies at once or queues them in pending_ by
 * due time. nextScps_ and floods_ refer to units by their index in units_, so Apply resets both
 * when it replaces that list.
 */
#include "sim/simulator.h"

#include <arpa/inet.h>
#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <unordered_map>

#include "platform/net.h"
#include "protocol/all_interface_search.h"
#include "protocol/result_codes.h"
#include "sim/faults.h"

namespace sim {

using namespace std::chrono_literals;

namespace {

sockaddr_in Address(const Ipv4& ip, std::uint16_t port) {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(port);
  std::memcpy(&a.sin_addr, ip.data(), 4);
  return a;
}

std::string Text(const sockaddr_in& a, bool withPort) {
  char ip[INET_ADDRSTRLEN] = {};
  inet_ntop(AF_INET, &a.sin_addr, ip, sizeof ip);
  return withPort ? std::string(ip) + ":" + std::to_string(ntohs(a.sin_port)) : std::string(ip);
}

// Chars "10 1" give the eight bytes SCPS10 1, with no length or terminator.
Bytes ScpsDatagram(const std::string& chars) {
  Bytes d(4 + chars.size());
  std::memcpy(d.data(), "SCPS", 4);
  std::copy(chars.begin(), chars.end(), d.begin() + 4);
  return d;
}

}  // namespace

Simulator::Simulator(platform::Fd udp, std::optional<ControlDir> control)
    : udp_(std::move(udp)), control_(std::move(control)),
      firmware_([this](const MacAddress& mac, std::uint32_t declared, const Bytes& payload, bool complete,
                       const char* end) {
        if (control_) control_->SaveFirmware(mac, declared, payload, complete, end);
        std::printf("ln48r-sim: firmware for %s: %zu of %u bytes (%s)\n", FormatMac(mac).c_str(), payload.size(),
                    declared, end);
        std::fflush(stdout);
      }) {}

void Simulator::Apply(const SimSetup& setup) {
  // By description text: a units file may hold a thousand units.
  std::unordered_multimap<std::string, std::size_t> current;
  // Indexes the old units by text. Equal texts may occur twice, hence the multimap: each new entry
  // claims one old unit, and erasing the match below keeps a moved-out unit from being claimed
  // again.
  for (std::size_t i = 0; i < units_.size(); ++i)
    if (!units_[i].definition().jsonText.empty()) current.emplace(units_[i].definition().jsonText, i);
  std::vector<Unit> next;
  for (const UnitDefinition& def : setup.units) {
    const auto kept = def.jsonText.empty() ? current.end() : current.find(def.jsonText);
    if (kept == current.end()) {
      next.emplace_back(def);
      continue;
    }
    next.push_back(std::move(units_[kept->second]));
    current.erase(kept);
  }
  units_ = std::move(next);
  // Kept parallel to units_. Interval reports fall due at once, for units that were kept as well.
  nextScps_.assign(units_.size(), Clock::now());
  // Floods hold indexes into the old list. Replies in pending_ hold address and bytes instead, so
  // they survive the change and still go out.
  floods_.clear();
  UnitsChanged();
  for (const PushRequest& p : setup.push) {
    const auto unit = std::find_if(units_.begin(), units_.end(), [&](const Unit& u) { return u.mac() == p.mac; });
    if (unit == units_.end()) {
      std::printf("ln48r-sim: push for %s, which is not a unit here: not sent\n", FormatMac(p.mac).c_str());
      continue;
    }
    const Bytes datagram = p.bytes.empty() ? ScpsDatagram(p.chars) : p.bytes;
    if (p.forMs > 0) {
      floods_.push_back({static_cast<std::size_t>(unit - units_.begin()), Address(*ParseIpv4(p.to), DevicePort),
                         datagram, Clock::now() + std::chrono::milliseconds(p.forMs)});
      continue;
    }
    for (int i = 0; i < p.count; ++i) SendReport(*unit, p.to, datagram);
  }
  // Written after the listeners, state.json and the counted pushes, so whoever sees the new
  // generation knows those steps are over; timed pushes only begin later.
  if (control_) control_->WriteApplied(setup.generation);
  std::printf("ln48r-sim: %zu unit(s), generation %lld\n", units_.size(), setup.generation);
  std::fflush(stdout);
}

void Simulator::UnitsChanged() {
  // A settings write can move a unit to another address, so its listener has to follow.
  firmware_.Sync(units_);
  if (control_) control_->WriteState(units_);
}

void Simulator::Send(const sockaddr_in& to, const Bytes& bytes) {
  sendto(udp_.get(), bytes.data(), bytes.size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
}

bool Simulator::SendReport(const Unit& unit, const std::string& to, const Bytes& bytes) {
  return SendReport(unit, Address(*ParseIpv4(to), DevicePort), bytes);
}

// Names the unit's address as the source through an IP_PKTINFO control message, since the shared
// socket is bound to the wildcard address. A datagram lost to a full buffer still counts as
// success; false means a failure that was printed.
bool Simulator::SendReport(const Unit& unit, const sockaddr_in& address, const Bytes& bytes, int flags) {
  char control[CMSG_SPACE(sizeof(in_pktinfo))] = {};
  iovec iov{const_cast<std::uint8_t*>(bytes.data()), bytes.size()};
  msghdr msg{};
  msg.msg_name = const_cast<sockaddr_in*>(&address);
  msg.msg_namelen = sizeof address;
  msg.msg_iov = &iov;
  msg.msg_iovlen = 1;
  msg.msg_control = control;
  msg.msg_controllen = sizeof control;
  cmsghdr* c = CMSG_FIRSTHDR(&msg);
  c->cmsg_level = IPPROTO_IP;
  c->cmsg_type = IP_PKTINFO;
  c->cmsg_len = CMSG_LEN(sizeof(in_pktinfo));
  in_pktinfo info{};
  std::memcpy(&info.ipi_spec_dst, unit.ip().data(), 4);
  std::memcpy(CMSG_DATA(c), &info, sizeof info);
  // Only an address of this namespace can be a source: say so, never send
  // the report from another address as if it were the unit's.
  if (sendmsg(udp_.get(), &msg, flags) >= 0) return true;
  // A full send buffer only slows a flood down.
  if (errno == EAGAIN) return true;
  std::printf("ln48r-sim: %s's report not sent from %s: %s\n", FormatMac(unit.mac()).c_str(),
              FormatIpv4(unit.ip()).c_str(), std::strerror(errno));
  return false;
}

// Keeps one untagged flood per requester address and port, even when several units answer. The
// latest call sets the end, earlier or later, and the count of sent datagrams goes on.
void Simulator::StartFlood(std::size_t unit, const sockaddr_in& to, Clock::time_point until) {
  const auto same = std::find_if(floods_.begin(), floods_.end(), [&](const Flood& f) {
    return f.report.empty() && f.to.sin_addr.s_addr == to.sin_addr.s_addr && f.to.sin_port == to.sin_port;
  });
  if (same != floods_.end()) same->until = until;
  else floods_.push_back({unit, to, {}, until});
}

void Simulator::SendFloods(Clock::time_point now) {
  // A batch per flood and turn, so requests and the control file are still
  // handled between batches.
  constexpr int kBatch = 64;
  std::erase_if(floods_, [&](Flood& f) {
    if (now >= f.until) return true;
    for (int i = 0; i < kBatch; ++i, ++f.sent) {
      if (!f.report.empty()) {
        // Dropping the flood at the first real failure keeps an unusable source address from
        // printing a message per datagram. MSG_DONTWAIT gives up a datagram rather than hold up
        // the loop.
        if (!SendReport(units_[f.unit], f.to, f.report, MSG_DONTWAIT)) return true;
        continue;
      }
      const Bytes noise = UntaggedDatagram(f.sent);
      sendto(udp_.get(), noise.data(), noise.size(), MSG_DONTWAIT, reinterpret_cast<const sockaddr*>(&f.to),
             sizeof f.to);
    }
    return false;
  });
}

void Simulator::SendDue(Clock::time_point now) {
  // The map is sorted by due time and keeps equal times in insertion order, so delayed flood
  // datagrams still precede their reply.
  while (!pending_.empty() && pending_.begin()->first <= now) {
    Send(pending_.begin()->second.to, pending_.begin()->second.bytes);
    pending_.erase(pending_.begin());
  }
  for (std::size_t i = 0; i < units_.size(); ++i) {
    const UnitDefinition& s = units_[i].definition();
    if (s.scpsIntervalMs <= 0 || nextScps_[i] > now) continue;
    SendReport(units_[i], s.scpsTo, ScpsDatagram(s.scpsChars));
    // Counted from now, not from the missed due time, so a delay is not made up by a burst: at
    // 1,000 ms, a turn 30 ms late puts the next report 1,030 ms after the old due time.
    nextScps_[i] = now + std::chrono::milliseconds(s.scpsIntervalMs);
  }
}

// Empties the socket in one call, ending when recvmsg() has nothing left; MSG_DONTWAIT is needed
// because the socket itself blocks.
void Simulator::Receive() {
  std::uint8_t buffer[65536];
  for (;;) {
    sockaddr_in from{};
    char cmsg[CMSG_SPACE(sizeof(in_pktinfo))] = {};
    iovec iov{buffer, sizeof buffer};
    msghdr msg{};
    msg.msg_name = &from;
    msg.msg_namelen = sizeof from;
    msg.msg_iov = &iov;
    msg.msg_iovlen = 1;
    msg.msg_control = cmsg;
    msg.msg_controllen = sizeof cmsg;
    const ssize_t n = recvmsg(udp_.get(), &msg, MSG_DONTWAIT);
    if (n < 0) return;
    sockaddr_in to{};
    for (cmsghdr* c = CMSG_FIRSTHDR(&msg); c; c = CMSG_NXTHDR(&msg, c))
      if (c->cmsg_level == IPPROTO_IP && c->cmsg_type == IP_PKTINFO)
        to.sin_addr = reinterpret_cast<const in_pktinfo*>(CMSG_DATA(c))->ipi_addr;
    const std::span<const std::uint8_t> datagram(buffer, static_cast<std::size_t>(n));
    if (control_) control_->LogReceived(Text(from, true), Text(to, false), datagram);
    else std::printf("ln48r-sim: %zd bytes from %s\n", n, Text(from, true).c_str());

    // Cut to the received length, so a datagram under four bytes cannot pick up leftovers from the
    // one before.
    const std::string tag(reinterpret_cast<const char*>(buffer), static_cast<std::size_t>(std::min<ssize_t>(n, 4)));
    // A test's barrier: logged above in the order it came, never answered.
    if (tag == kMarkerTag) continue;
    // Every unit handles the request before any reply leaves: whoever gets
    // an answer may read state.json at once, so it must already hold what
    // the answer reports.
    bool changed = false;
    // One clock reading for all units: equal delays give equal due times, and the replies keep
    // unit order.
    const auto now = Clock::now();
    std::vector<PendingSend> immediate;
    for (std::size_t u = 0; u < units_.size(); ++u) {
      Unit& unit = units_[u];
      RequestEffect effect;
      const Bytes reply = unit.Handle(datagram, effect);
      changed |= effect == RequestEffect::RecordChanged;
      if (effect == RequestEffect::FirmwareAnnounced)
        std::printf("ln48r-sim: %s expects firmware on TCP %u\n", FormatMac(unit.mac()).c_str(), kFirmwarePort);
      if (reply.empty()) continue;
      if (unit.definition().floodMs > 0) StartFlood(u, from, now + std::chrono::milliseconds(unit.definition().floodMs));
      const auto at = now + std::chrono::milliseconds(unit.definition().delayMs);
      for (Bytes& d : ShapeReply(unit.definition(), tag, reply)) {
        if (unit.definition().delayMs == 0) immediate.push_back(PendingSend{from, std::move(d)});
        else pending_.emplace(at, PendingSend{from, std::move(d)});
      }
    }
    if (changed) UnitsChanged();
    for (const PendingSend& p : immediate) Send(p.to, p.bytes);
  }
}

int Simulator::Run(const volatile std::sig_atomic_t& stop) {
  auto nextControlPoll = Clock::now();
  while (!stop) {
    auto now = Clock::now();
    if (control_ && now >= nextControlPoll) {
      if (auto setup = control_->PollUnitsFile()) Apply(*setup);
      nextControlPoll = now + 20ms;
    }
    SendDue(now);
    SendFloods(now);

    // A running flood makes the wait zero. Otherwise 20 ms is the longest, so a changed units file
    // is noticed soon.
    auto wake = floods_.empty() ? now + 20ms : now;
    if (!pending_.empty()) wake = std::min(wake, pending_.begin()->first);
    for (std::size_t i = 0; i < units_.size(); ++i)
      if (units_[i].definition().scpsIntervalMs > 0) wake = std::min(wake, nextScps_[i]);
    // Cut to whole milliseconds, so 15.7 becomes 15 and the loop may turn early, finding nothing
    // due yet. The max rules out a negative value, which poll() takes as no limit.
    const int timeout = static_cast<int>(
        std::max<long long>(0, std::chrono::duration_cast<std::chrono::milliseconds>(wake - now).count()));

    // Rebuilt each turn, as listeners and streams come and go. The UDP socket stays first for the
    // test of fds[0] below.
    std::vector<pollfd> fds{{udp_.get(), POLLIN, 0}};
    firmware_.AddPollFds(fds);
    if (poll(fds.data(), fds.size(), timeout) < 0) continue;  // EINTR: a signal, checked above
    // Requests go before firmware streams. This may run Sync and replace listeners, which Handle
    // copes with by looking descriptors up by number.
    if (fds[0].revents & POLLIN) Receive();
    firmware_.Handle(fds);
  }
  std::printf("ln48r-sim: stopped\n");
  return 0;
}

platform::Fd OpenUnitSocket() {
  // Left blocking, so Send may wait for buffer space; calls that must not wait pass MSG_DONTWAIT.
  platform::Fd fd(socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
  if (!fd) return {};
  const int on = 1;
  setsockopt(fd.get(), SOL_SOCKET, SO_BROADCAST, &on, sizeof on);
  setsockopt(fd.get(), SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  setsockopt(fd.get(), IPPROTO_IP, IP_PKTINFO, &on, sizeof on);
  // Room for many requests at once (ln48r apply writes 16 units at a time).
  platform::GrowReceiveBuffer(fd.get(), kBurstReceiveBuffer);
  // The wildcard address receives for every unit's address and for broadcasts; IP_PKTINFO tells
  // Receive which one was used.
  const sockaddr_in any = Address({0, 0, 0, 0}, DevicePort);
  if (bind(fd.get(), reinterpret_cast<const sockaddr*>(&any), sizeof any) != 0) return {};
  return fd;
}

}  // namespace sim
