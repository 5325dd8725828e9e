// ln48r-sim: simulated LN48R units on UDP port 5053 (and TCP 5055 for
// firmware), driven by command-line options or a control directory.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "protocol/result_codes.h"
#include "sim/control_dir.h"
#include "sim/faults.h"
#include "sim/firmware_server.h"
#include "sim/unit.h"
#include "sim/unit_spec.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;
using sim::Bytes;

volatile std::sig_atomic_t g_stop = 0;
void OnSignal(int) { g_stop = 1; }

const char kHelp[] = R"(Usage: ln48r-sim [--control DIR] [--unit SPEC]...

Simulated LN48R units. Binds UDP 0.0.0.0:5053 (broadcasts allowed), answers
"FOND", "SETS", "REST" and "FIRM" requests from there to the sender's address
and port, takes firmware on TCP port 5055 of each unit's address and pushes
"SCPS" line-status datagrams to UDP port 5053 of a host. Several units run in
one process. Stops on SIGTERM or SIGINT.

Run it only inside a private network namespace (scripts/lan does that).

Options:
  --control DIR   follow DIR/units.json and report in DIR (see below)
  --unit SPEC     add a unit: key=value pairs separated by commas, with the
                  unit keys below, e.g.
                  --unit mac=02:00:00:00:00:01,ip=10.203.1.10,password=abc,kind=2,fw=1.4
  --help          show this text

Password rule: a unit answers "FOND" when the 8 password bytes equal its
searchPassword field (record bytes 173..180, space padded) exactly. So a
unit whose password is blank answers eight spaces, and only those.

Requests: "FOND"+password -> "IAMI"+record bytes 4.. (the whole record).
"SETS"+record carrying the unit's MAC at 4..9 -> the unit takes bytes 10..190
except fwMajor, fwMinor and deviceKind (its address may change) and answers
"SETI"+its new record. "REST"+MAC -> "REOK"+MAC, then the factory record.
"FIRM"+record with the unit's MAC -> nothing; the unit takes the stream on TCP
5055: 4-byte big-endian length, then the payload, saved in the control dir.

Units file (DIR/units.json), re-read whenever it changes:
  {"generation": 1,
   "units": [{"mac": "02:00:00:00:00:01", "ip": "10.203.1.10", ...}, ...],
   "push":  [{"mac": "...", "to": "10.203.1.1", "chars": "10 1", "count": 1}]}
A unit whose JSON text is unchanged keeps its current record; a new or
changed unit starts from its factory record. "push" sends "SCPS"+chars to
port 5053 of "to", count times, once when that file is applied.

Unit keys (only mac and ip are required):
  mac, ip          the unit's MAC address and address (localIp)
  password         search password, up to 8 characters (default blank)
  kind             deviceKind (default 2)
  fw               firmware version "major.minor" (default 1.4)
  recordLength     191..2047 (default 191); bytes beyond 191 carry the pattern
  fields           {"name": "value"} of named record fields (e.g. "opMode": 0,
                   "localPort": 8080, "domainName": "example", "triggerCode": "1 2 3")
  fault            silent | short | ln46 | other-mac | prefix | zero-prefix | oversize
                     short: reply cut to faultArg bytes (default one byte short)
                     ln46: deviceKind 1 in the reply; other-mac: MAC's last byte inverted
                     prefix: faultArg (default 2) bytes 'x' before the tag
                     zero-prefix: "Z", a zero byte, then the reply
                     oversize: reply padded with pattern bytes to faultArg (default 300)
  faultArg         number used by the fault
  faultOn          request tags the fault applies to: ["SETS"] (option: SETS+REST); default all
  thenAnswer       1 = send the proper reply after the faulty one
  flood            untagged datagrams sent before each answer (bounded, at most 100000)
  delayMs          pause before each answer
  repeat           copies of each reply datagram (default 1)
  tcp              accept (default) | refuse (no listener: connection refused)
                   | never-accept (listener with backlog 0 whose only slot is
                     taken by the sim itself: the kernel drops further SYNs, so
                     connect() never completes; the address must be local)
                   | reset (accept, then reset after tcpResetAfter stream bytes)
  tcpResetAfter    stream bytes (length field included) read before the reset
  scpsTo, scpsIntervalMs, scpsChars
                   push "SCPS"+scpsChars to scpsTo:5053 every scpsIntervalMs

The uninterpreted record bytes 90..153, 163..172, 187..190 and every byte
beyond 191 hold the pattern 0x80 | (offset & 0x7F).

Control directory reports:
  applied          the generation in force (0 when started without units.json)
  error            why the last units file was refused
  state.json       every unit's current record (hex), rewritten on change
  received.jsonl   every datagram received: {"from":"ip:port","to":"ip","hex":...}
  firmware-<MAC>.bin / .json   last payload received and how the stream ended

Bad options give a message on stderr and exit status 2.
)";

struct PendingSend {
  sockaddr_in to;
  Bytes bytes;
};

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

Bytes ScpsDatagram(const std::string& chars) {
  Bytes d{'S', 'C', 'P', 'S'};
  d.insert(d.end(), chars.begin(), chars.end());
  return d;
}

class Simulator {
public:
  Simulator(sim::Fd udp, std::optional<sim::ControlDir> control)
      : udp_(std::move(udp)), control_(std::move(control)),
        firmware_([this](const MacAddress& mac, std::uint32_t declared, const Bytes& payload, bool complete,
                         const char* end) {
          if (control_) control_->SaveFirmware(mac, declared, payload, complete, end);
          else std::printf("ln48r-sim: firmware for %s: %zu of %u bytes (%s)\n", FormatMac(mac).c_str(),
                           payload.size(), declared, end);
        }) {}

  void Apply(const sim::SimSetup& setup);
  int Run();

private:
  void Receive();
  void Send(const sockaddr_in& to, const Bytes& bytes);
  void Schedule(Clock::time_point at, const sockaddr_in& to, Bytes bytes) {
    pending_.emplace(at, PendingSend{to, std::move(bytes)});
  }
  void SendDue(Clock::time_point now);
  void UnitsChanged();

  sim::Fd udp_;
  std::optional<sim::ControlDir> control_;
  sim::FirmwareServer firmware_;
  std::vector<sim::Unit> units_;
  std::vector<Clock::time_point> nextScps_;
  std::multimap<Clock::time_point, PendingSend> pending_;
};

void Simulator::Apply(const sim::SimSetup& setup) {
  std::vector<sim::Unit> next;
  for (const sim::UnitSpec& spec : setup.units) {
    const auto kept = std::find_if(units_.begin(), units_.end(), [&](const sim::Unit& u) {
      return u.spec().definition == spec.definition && !spec.definition.empty();
    });
    if (kept != units_.end()) next.push_back(std::move(*kept));
    else next.emplace_back(spec);
  }
  units_ = std::move(next);
  nextScps_.assign(units_.size(), Clock::now());
  UnitsChanged();
  for (const sim::PushSpec& p : setup.push)
    for (int i = 0; i < p.count; ++i) Send(Address(*sim::ParseIpv4(p.to), DevicePort), ScpsDatagram(p.chars));
  if (control_) control_->WriteApplied(setup.generation);
  std::printf("ln48r-sim: %zu unit(s), generation %lld\n", units_.size(), setup.generation);
  std::fflush(stdout);
}

void Simulator::UnitsChanged() {
  firmware_.Sync(units_);
  if (control_) control_->WriteState(units_);
}

void Simulator::Send(const sockaddr_in& to, const Bytes& bytes) {
  sendto(udp_.get(), bytes.data(), bytes.size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
}

void Simulator::SendDue(Clock::time_point now) {
  while (!pending_.empty() && pending_.begin()->first <= now) {
    Send(pending_.begin()->second.to, pending_.begin()->second.bytes);
    pending_.erase(pending_.begin());
  }
  for (std::size_t i = 0; i < units_.size(); ++i) {
    const sim::UnitSpec& s = units_[i].spec();
    if (s.scpsIntervalMs <= 0 || nextScps_[i] > now) continue;
    Send(Address(*sim::ParseIpv4(s.scpsTo), DevicePort), ScpsDatagram(s.scpsChars));
    nextScps_[i] = now + std::chrono::milliseconds(s.scpsIntervalMs);
  }
}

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

    const std::string tag(reinterpret_cast<const char*>(buffer), static_cast<std::size_t>(std::min<ssize_t>(n, 4)));
    bool changed = false;
    const auto now = Clock::now();
    for (sim::Unit& unit : units_) {
      sim::RequestEffect effect;
      const Bytes reply = unit.Handle(datagram, effect);
      changed |= effect == sim::RequestEffect::RecordChanged;
      if (effect == sim::RequestEffect::FirmwareAnnounced)
        std::printf("ln48r-sim: %s expects firmware on TCP %u\n", FormatMac(unit.mac()).c_str(), kFirmwarePort);
      if (reply.empty()) continue;
      const auto at = now + std::chrono::milliseconds(unit.spec().delayMs);
      for (Bytes& d : sim::ShapeReply(unit.spec(), tag, reply)) {
        if (unit.spec().delayMs == 0) Send(from, d);
        else Schedule(at, from, std::move(d));
      }
    }
    if (changed) UnitsChanged();
  }
}

int Simulator::Run() {
  auto nextControlPoll = Clock::now();
  while (!g_stop) {
    auto now = Clock::now();
    if (control_ && now >= nextControlPoll) {
      if (auto setup = control_->PollUnitsFile()) Apply(*setup);
      nextControlPoll = now + 20ms;
    }
    SendDue(now);

    auto wake = now + 20ms;
    if (!pending_.empty()) wake = std::min(wake, pending_.begin()->first);
    for (std::size_t i = 0; i < units_.size(); ++i)
      if (units_[i].spec().scpsIntervalMs > 0) wake = std::min(wake, nextScps_[i]);
    const int timeout = static_cast<int>(
        std::max<long long>(0, std::chrono::duration_cast<std::chrono::milliseconds>(wake - now).count()));

    std::vector<pollfd> fds{{udp_.get(), POLLIN, 0}};
    firmware_.AddPollFds(fds);
    if (poll(fds.data(), fds.size(), timeout) < 0) continue;  // EINTR: a signal, checked above
    if (fds[0].revents & POLLIN) Receive();
    firmware_.Handle(fds);
  }
  std::printf("ln48r-sim: stopped\n");
  return 0;
}

sim::Fd OpenUdp() {
  sim::Fd fd(socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
  if (!fd) return {};
  const int on = 1;
  setsockopt(fd.get(), SOL_SOCKET, SO_BROADCAST, &on, sizeof on);
  setsockopt(fd.get(), SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  setsockopt(fd.get(), IPPROTO_IP, IP_PKTINFO, &on, sizeof on);
  const sockaddr_in any = Address({0, 0, 0, 0}, DevicePort);
  if (bind(fd.get(), reinterpret_cast<const sockaddr*>(&any), sizeof any) != 0) return {};
  return fd;
}

int Usage(const std::string& message) {
  std::fprintf(stderr, "ln48r-sim: %s\nTry 'ln48r-sim --help'.\n", message.c_str());
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::optional<std::string> controlDir;
  sim::SimSetup initial;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      std::fputs(kHelp, stdout);
      return 0;
    }
    if ((arg == "--control" || arg == "--unit") && i + 1 >= argc) return Usage(arg + " needs a value");
    if (arg == "--control") {
      controlDir = argv[++i];
    } else if (arg == "--unit") {
      std::string error;
      auto spec = sim::ParseUnitOption(argv[++i], error);
      if (!spec) return Usage(error);
      spec->definition.clear();  // option units are never replaced by a reload
      initial.units.push_back(std::move(*spec));
    } else {
      return Usage("unknown option \"" + arg + "\"");
    }
  }
  if (!controlDir && initial.units.empty()) return Usage("give --control DIR or at least one --unit");
  if (controlDir && !std::filesystem::is_directory(*controlDir))
    return Usage("control directory \"" + *controlDir + "\" does not exist");

  struct sigaction sa {};
  sa.sa_handler = OnSignal;  // no SA_RESTART: poll() returns at once
  sigaction(SIGTERM, &sa, nullptr);
  sigaction(SIGINT, &sa, nullptr);
  signal(SIGPIPE, SIG_IGN);

  sim::Fd udp = OpenUdp();
  if (!udp) {
    std::fprintf(stderr, "ln48r-sim: cannot bind UDP 0.0.0.0:%u: %s\n", DevicePort, std::strerror(errno));
    return 1;
  }
  std::optional<sim::ControlDir> control;
  if (controlDir) control.emplace(*controlDir);
  Simulator simulator(std::move(udp), std::move(control));
  // The option units first; a units file, once it appears, takes over.
  simulator.Apply(initial);
  return simulator.Run();
}
