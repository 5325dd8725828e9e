/*
 * Drives the simulator through files in one control directory and reads its results from there.
 * SetUnits and the push methods all end in Write, which gives each units.json a higher generation
 * number and polls until the sim reports that number or an error. The readers open their file anew
 * on each call and cache nothing, so they show what the sim has written so far. Barrier also uses
 * a socket: it sends marker datagrams and polls Received until all of them appear in the log.
 */
#include "tests/support/sim_lan.h"

#include <algorithm>
#include <cerrno>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

#include <nlohmann/json.hpp>

#include "platform/net.h"
#include "platform/handles.h"
#include "protocol/address_text.h"
#include "protocol/hex_text.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <sched.h>
#include <unistd.h>
#endif

namespace ln48r::test {

namespace {

using nlohmann::json;

constexpr char kBarrierTag[] = "MARK";  // the sim logs it and answers nothing

// An unset variable reads as empty text; std::string must not be built from the null pointer
// getenv returns for it.
std::string Env(const char* name) {
  const char* v = std::getenv(name);
  return v ? v : "";
}

// The sims write Unix paths; a Windows program under Wine reaches them on Z:.
std::string LocalPath(const std::string& unixPath) {
#ifdef _WIN32
  // An empty path stays empty, because a bare "Z:" would make Available() true with no directory
  // set.
  return unixPath.empty() ? unixPath : "Z:" + unixPath;
#else
  return unixPath;
#endif
}

bool ReplaceFile(const std::string& from, const std::string& to) {
#ifdef _WIN32
  // Without the flag the move fails as soon as a units.json exists, so only the first write would
  // succeed.
  return MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING) != 0;
#else
  // POSIX rename replaces an existing target in one step, so a reader finds either the old file or
  // the new one, whole.
  return std::rename(from.c_str(), to.c_str()) == 0;
#endif
}

// The sim's hexadecimal text; empty when it is not that.
Bytes FromHex(const std::string& hex) { return HexBytes(hex).value_or(Bytes{}); }

// The sim spells MACs upper-case with colons.
std::string CanonicalMac(const std::string& mac) {
  std::string s = mac;
  // The cast matters because toupper is undefined for negative values, which a plain char may
  // hold.
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// Writes a key only where the value differs from its fallback. The fallbacks must equal SimUnit's
// defaults: if one default changed in the header alone, a unit set to the old value would reach
// the sim without the key.
json UnitJson(const SimUnit& u) {
  json j = {{"mac", u.mac}, {"ip", u.ip}};
  auto put = [&](const char* key, auto value, auto fallback) {
    if (value != fallback) j[key] = value;
  };
  put("password", u.password, std::string());
  put("kind", u.deviceKind, 2);
  // Both numbers go out together when either differs, so 2 and 4 give "2.4".
  if (u.fwMajor != 1 || u.fwMinor != 4) j["fw"] = std::to_string(u.fwMajor) + "." + std::to_string(u.fwMinor);
  put("recordLength", u.recordLength, 191);
  if (!u.fields.empty()) j["fields"] = u.fields;
  put("fault", u.fault, std::string());
  put("faultArg", u.faultArg, 0);
  if (!u.faultOn.empty()) j["faultOn"] = u.faultOn;
  put("thenAnswer", u.thenAnswer ? 1 : 0, 0);
  put("keepSettings", u.keepSettings ? 1 : 0, 0);
  put("flood", u.flood, 0);
  put("floodMs", u.floodMs, 0);
  put("delayMs", u.delayMs, 0);
  put("repeat", u.repeat, 1);
  put("tcp", u.tcp, std::string());
  put("tcpResetAfter", u.tcpResetAfter, 0);
  put("scpsTo", u.scpsTo, std::string());
  put("scpsIntervalMs", u.scpsIntervalMs, 0);
  put("scpsChars", u.scpsChars, std::string("0000"));
  return j;
}

int ProcessId() {
#ifdef _WIN32
  return static_cast<int>(GetCurrentProcessId());
#else
  return static_cast<int>(getpid());
#endif
}

// Runs `send(i)` once on each processor this thread may use, then gives the
// thread its processors back. The kernel queues a datagram on the processor
// that sent it, so a marker only follows what was queued on its own one.
bool OnEachProcessor(const std::function<bool(int)>& send, std::string& error) {
#ifdef _WIN32
  DWORD_PTR process = 0, system = 0;
  if (!GetProcessAffinityMask(GetCurrentProcess(), &process, &system) || process == 0) {
    error = "GetProcessAffinityMask failed: " + std::to_string(GetLastError());
    return false;
  }
  bool ok = true;
  DWORD_PTR previous = 0;
  for (int i = 0; i < static_cast<int>(8 * sizeof process) && ok; ++i) {
    const DWORD_PTR bit = DWORD_PTR{1} << i;
    if (!(process & bit)) continue;
    const DWORD_PTR was = SetThreadAffinityMask(GetCurrentThread(), bit);
    if (was == 0) {
      error = "SetThreadAffinityMask failed: " + std::to_string(GetLastError());
      ok = false;
      break;
    }
    // Each call returns the mask it replaced, so only the first one yields the thread's original
    // mask; later ones return the single bit of the round before.
    if (previous == 0) previous = was;
    ok = send(i);
  }
  if (previous != 0) SetThreadAffinityMask(GetCurrentThread(), previous);
  return ok;
#else
  cpu_set_t allowed;
  CPU_ZERO(&allowed);
  // `allowed` serves twice: it lists the processors to visit and is the mask put back at the end.
  if (sched_getaffinity(0, sizeof allowed, &allowed) != 0) {
    error = std::string("sched_getaffinity failed: ") + std::strerror(errno);
    return false;
  }
  bool ok = true;
  for (int i = 0; i < CPU_SETSIZE && ok; ++i) {
    if (!CPU_ISSET(i, &allowed)) continue;
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(i, &one);
    if (sched_setaffinity(0, sizeof one, &one) != 0) {
      error = std::string("sched_setaffinity failed: ") + std::strerror(errno);
      ok = false;
      break;
    }
    // A false result ends the loop through `ok` rather than by returning, so the thread's mask is
    // still restored below. The text of such a failure is left to `send`.
    ok = send(i);
  }
  sched_setaffinity(0, sizeof allowed, &allowed);
  return ok;
#endif
}

std::optional<json> ReadJson(const std::string& text) {
  // The false argument makes the parser return a discarded value instead of throwing, so empty or
  // half-written text becomes nullopt.
  json doc = json::parse(text, nullptr, false);
  if (doc.is_discarded()) return std::nullopt;
  return doc;
}

}  // namespace

std::string ManyUnitsMac(char net, int i) {
  // Seventeen characters and the terminator. For net 'A' and i = 300 the last two bytes are 01 and
  // 2C, giving 02:00:00:0A:01:2C; from i = 65536 on the addresses repeat.
  char mac[18];
  std::snprintf(mac, sizeof mac, "02:00:00:0%c:%02X:%02X", net, (i >> 8) & 0xFF, i & 0xFF);
  return mac;
}

// For net 'A', i = 450 gives 450 / 200 = 2 and 450 % 200 + 10 = 60, so 10.1.2.60. The last number
// stays within 10 to 209.
std::vector<SimUnit> ManyUnits(char net, int count) {
  std::vector<SimUnit> units;
  for (int i = 0; i < count; ++i)
    units.push_back({.mac = ManyUnitsMac(net, i),
                     .ip = "10." + std::string(net == 'A' ? "1." : "2.") + std::to_string(i / 200) + "." +
                           std::to_string(i % 200 + 10)});
  return units;
}

std::array<std::uint8_t, 6> MacBytes(const std::string& mac) {
  std::array<std::uint8_t, 6> out{};
  unsigned b[6];
  // The length is tested as well because %2x also accepts a single digit: "2:0:0:0:0:1" would
  // match all six. `b` is copied only after a full match, since a partial one leaves some of it
  // unset.
  if (mac.size() == 17 &&
      std::sscanf(mac.c_str(), "%2x:%2x:%2x:%2x:%2x:%2x", &b[0], &b[1], &b[2], &b[3], &b[4], &b[5]) == 6)
    for (int i = 0; i < 6; ++i) out[i] = static_cast<std::uint8_t>(b[i]);
  return out;
}

SimNetwork::SimNetwork(char net) {
  const std::string suffix(1, static_cast<char>(std::toupper(static_cast<unsigned char>(net))));
  dir_ = LocalPath(Env(("LN48R_SIM_DIR_" + suffix).c_str()));
  hostIp_ = Env(("LN48R_HOST_IP_" + suffix).c_str());
  pool_ = Env(("LN48R_UNIT_POOL_" + suffix).c_str());
  if (dir_.empty()) error_ = "LN48R_SIM_DIR_" + suffix + " is not set: run the test inside scripts/lan";
}

// A file that cannot be opened reads as empty text, which the callers treat as nothing reported
// yet.
std::string SimNetwork::ReadFile(const std::string& name) const {
  std::ifstream in(dir_ + "/" + name, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

bool SimNetwork::Write(const std::string& pushJson) {
  if (!Available()) return false;
  // Counting on from the applied number keeps the sequence rising when another object or an
  // earlier process has used the directory: applied 7 with generation_ 0 gives 8. A missing file
  // counts as 0.
  generation_ = std::max(generation_, std::atoll(ReadFile("applied").c_str())) + 1;
  // The last unit list goes out again with each push, so that a push does not take the units away.
  const std::string text = "{\"generation\":" + std::to_string(generation_) + ",\"units\":" + unitsJson_ +
                           ",\"push\":" + pushJson + "}\n";
  // A refusal of an earlier file must not be taken for this one's; the sim
  // has finished with that file (the earlier call waited for it).
  std::remove((dir_ + "/error").c_str());
  const std::string temp = dir_ + "/units.json.tmp";
  {
    // The inner block destroys the stream before the rename, so the text is flushed and the file
    // closed by then.
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    if (!(out << text)) {
      error_ = "cannot write " + temp;
      return false;
    }
  }
  if (!ReplaceFile(temp, dir_ + "/units.json")) {
    error_ = "cannot replace " + dir_ + "/units.json";
    return false;
  }
  const std::string want = std::to_string(generation_);
  std::string refused;
  const bool applied = WaitUntil([&] {
    std::string got = ReadFile("applied");
    while (!got.empty() && std::isspace(static_cast<unsigned char>(got.back()))) got.pop_back();
    if (got == want) return true;
    refused = ReadFile("error");
    return !refused.empty();
  });
  // The wait ends with true for a refusal too; only an empty `refused` means the generation was
  // applied.
  if (applied && refused.empty()) return true;
  error_ = refused.empty() ? "the sim did not apply generation " + want + " within 30 s"
                           : "the sim refused the units file: " + refused;
  return false;
}

bool SimNetwork::SetUnits(const std::vector<SimUnit>& units) {
  json list = json::array();
  for (const SimUnit& u : units) list.push_back(UnitJson(u));
  unitsJson_ = list.dump();
  return Write("[]");
}

bool SimNetwork::PushLineStatus(const std::string& mac, const std::string& chars, int count, const std::string& to) {
  const json push = json::array({{{"mac", mac}, {"to", to.empty() ? hostIp_ : to}, {"chars", chars}, {"count", count}}});
  return Write(push.dump());
}

bool SimNetwork::FloodLineStatus(const std::string& mac, const std::string& chars,
                                 std::chrono::milliseconds length) {
  const json push = json::array(
      {{{"mac", mac}, {"to", hostIp_}, {"chars", chars}, {"forMs", static_cast<long long>(length.count())}}});
  return Write(push.dump());
}

bool SimNetwork::PushDatagrams(const std::string& mac, const std::vector<Bytes>& datagrams) {
  json push = json::array();
  // The bytes become a JSON array of numbers, {0x4D, 0xFF} as [77,255]. As a string, bytes that
  // are not valid UTF-8 would make dump() throw.
  for (const Bytes& d : datagrams) push.push_back({{"mac", mac}, {"to", hostIp_}, {"bytes", d}});
  return Write(push.dump());
}

bool SimNetwork::Barrier() {
  if (!Available()) return false;
  const platform::UniqueSocket s(socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP));
  // The port stays zero, so bind picks a free one.
  sockaddr_in local{};
  local.sin_family = AF_INET;
  local.sin_addr.s_addr = InAddr(HostIp());
  sockaddr_in sim{};
  sim.sin_family = AF_INET;
  sim.sin_port = htons(5053);
  const std::string simIp = pool_ + ".2";
  // The order counts: bind is tried only on a valid socket and after inet_pton has filled in the
  // sim's address.
  if (s.get() == platform::kInvalidSocket || inet_pton(AF_INET, simIp.c_str(), &sim.sin_addr) != 1 ||
      bind(s.get(), reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0) {
    error_ = "barrier: cannot bind a UDP socket to " + hostIp_ + " for " + simIp + " (socket error " +
             std::to_string(platform::LastSocketError()) + ")";
    return false;
  }
  // The process number and the counter tell these markers from those of other processes and of
  // earlier calls on this object. Process 412 on its third call sends "MARK412-3-5" from processor
  // 5.
  const std::string stem = "MARK" + std::to_string(ProcessId()) + "-" + std::to_string(++markers_) + "-";
  std::vector<Bytes> sent;
  std::string failed;
  const bool allSent = OnEachProcessor(
      [&](int processor) {
        const std::string marker = stem + std::to_string(processor);
        const long long n = sendto(s.get(), marker.data(), static_cast<int>(marker.size()), 0,
                                   reinterpret_cast<const sockaddr*>(&sim), sizeof sim);
        if (n != static_cast<long long>(marker.size())) {
          failed = "barrier: sending " + marker + " to " + simIp + ":5053 failed (socket error " +
                   std::to_string(platform::LastSocketError()) + ")";
          return false;
        }
        // Added only after a complete send, so the wait below looks for exactly the markers that
        // left.
        sent.push_back(BytesOf(marker));
        return true;
      },
      failed);
  if (!allSent) {
    error_ = failed;
    return false;
  }
  // The markers may be logged in any order, as they can come from different processors' queues, so
  // each is searched for in the whole list.
  const bool logged = WaitUntil([&] {
    const auto markers = Received(kBarrierTag);
    return std::all_of(sent.begin(), sent.end(), [&](const Bytes& m) {
      return std::any_of(markers.begin(), markers.end(), [&](const SimDatagram& d) { return d.bytes == m; });
    });
  });
  if (!logged) error_ = "barrier: the sim did not log the markers " + stem + "* within 30 s";
  return logged;
}

std::vector<SimDatagram> SimNetwork::Received(const std::string& tag, std::size_t since) const {
  std::vector<SimDatagram> out;
  std::istringstream lines(ReadFile("received.jsonl"));
  std::string line;
  for (std::size_t index = 0; std::getline(lines, line); ++index) {
    // `since` counts log lines, not matching datagrams, so the index also advances over lines that
    // are filtered out. A Mark() of 5 skips indexes 0 to 4.
    if (index < since) continue;
    const auto doc = ReadJson(line);
    if (!doc) continue;  // a line the sim is still writing
    SimDatagram d{doc->value("from", ""), doc->value("to", ""), FromHex(doc->value("hex", "")),
                  doc->value("atUs", 0LL)};
    // Four bytes are compared whatever the tag, so a tag that is not empty needs at least four
    // characters.
    const auto tagged = [&](const char* t) { return d.bytes.size() >= 4 && std::memcmp(d.bytes.data(), t, 4) == 0; };
    // An empty tag drops the markers and keeps the rest; any other tag keeps only its own
    // datagrams. Barrier gets its markers back by asking for their tag.
    if (tag.empty() ? tagged(kBarrierTag) : !tagged(tag.c_str())) continue;
    out.push_back(std::move(d));
  }
  return out;
}

std::size_t SimNetwork::Mark() const {
  const std::string text = ReadFile("received.jsonl");
  // Counting line ends leaves out a line still being written, so Received with this mark returns
  // that datagram once it is complete.
  return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
}

Bytes SimNetwork::Record(const std::string& mac) const {
  const auto doc = ReadJson(ReadFile("state.json"));
  // An unreadable state file gives the same empty result as an unknown unit. The contains test
  // keeps at() from throwing.
  if (!doc || !doc->contains("units")) return {};
  for (const json& u : doc->at("units"))
    if (u.value("mac", "") == CanonicalMac(mac)) return FromHex(u.value("record", ""));
  return {};
}

DeviceEntry SimNetwork::EntryOf(const std::string& mac) const {
  DeviceEntry entry;
  const Bytes record = Record(mac);
  if (!record.empty()) entry.TakeRecord(record, HostIp());
  return entry;
}

std::string SimNetwork::CurrentIp(const std::string& mac) const {
  const auto doc = ReadJson(ReadFile("state.json"));
  if (!doc || !doc->contains("units")) return {};
  for (const json& u : doc->at("units"))
    if (u.value("mac", "") == CanonicalMac(mac)) return u.value("ip", "");
  return {};
}

std::optional<SimFirmware> SimNetwork::Firmware(const std::string& mac) const {
  std::string stem = "firmware-" + CanonicalMac(mac);
  // File names carry the MAC without colons: 02:00:00:00:00:01 is looked up as
  // firmware-020000000001.
  std::erase(stem, ':');
  const auto status = ReadJson(ReadFile(stem + ".json"));
  if (!status) return std::nullopt;
  const std::string payload = ReadFile(stem + ".bin");
  SimFirmware f;
  // The fallback's type decides what value() returns, so 0u and 0LL keep these numbers from
  // passing through int.
  f.declaredLength = status->value("declaredLength", 0u);
  f.payload.assign(payload.begin(), payload.end());
  f.complete = status->value("complete", false);
  f.end = status->value("end", "");
  f.stream = status->value("stream", 0LL);
  return f;
}

long long SimNetwork::FirmwareStream(const std::string& mac) const {
  const auto f = Firmware(mac);
  // With no stream yet this is 0, and NextFirmware then accepts stream 1.
  return f ? f->stream : 0;
}

std::optional<SimFirmware> SimNetwork::NextFirmware(const std::string& mac, long long after,
                                                    std::chrono::milliseconds timeout) const {
  std::optional<SimFirmware> f;
  // The condition stores what it read in `f`, so the stream returned is the one that passed the
  // test. After a timeout `f` may still hold an older stream, which is why nullopt is returned
  // then.
  if (WaitUntil([&] { return (f = Firmware(mac)) && f->stream > after; }, timeout)) return f;
  error_ = "the sim ended no firmware stream of " + mac + " within " +
           std::to_string(std::chrono::duration_cast<std::chrono::seconds>(timeout).count()) + " s";
  return std::nullopt;
}

bool SimNetwork::WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    // Tested before the deadline, so `done` runs at least once even with a zero timeout, and once
    // more after the last sleep. A slow `done` can carry the wait past its limit.
    if (done()) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

// Text that does not parse gives a default address rather than an error.
Ipv4 SimNetwork::HostIp() const { return ParseIpv4(hostIp_).value_or(Ipv4{}); }

// UnitIp(3) ends in .13; counting from 10 keeps clear of .2, where Barrier reaches the sim.
std::string SimNetwork::UnitIp(int i) const { return pool_ + "." + std::to_string(10 + i); }

}  // namespace ln48r::test
