// Test access to the simulated units of a private LAN (scripts/lan).
//
// A test program runs inside scripts/lan, which starts one ln48r-sim per
// network and exports where their control directories are. SimNetwork is
// one of those networks: it sets the units the sim plays (writing the sim's
// units.json and waiting until the sim has applied it) and reads back what
// the sim received, what each unit's record now holds and what firmware it
// was sent. It works natively and under Wine (Unix paths become "Z:" paths).
//
//   ln48r::test::SimNetwork net('A');
//   ASSERT_TRUE(net.SetUnits({{.mac = "02:00:00:00:00:01", .ip = net.UnitIp(0), .password = "abc"}}))
//       << net.LastError();
//   ... run an exchange bound to net.HostIp() ...
//   auto fond = net.Received("FOND");               // datagrams the sim got
//   auto record = net.Record("02:00:00:00:00:01");  // the unit's current record
//   ASSERT_TRUE(net.Barrier()) << net.LastError();  // then "nothing was sent":
//   EXPECT_TRUE(net.Received("SETS", mark).empty());
//
// Every wait is bounded (generous, default 30 s) and reports failure through
// the return value and LastError(); nothing here throws or aborts.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "protocol/device_table.h"
#include "tests/support/bytes.h"

namespace ln48r::test {

// One simulated unit. Only mac and ip are required.
struct SimUnit {
  std::string mac{};           // "02:00:00:00:00:01"
  std::string ip{};            // its address (localIp); use SimNetwork::UnitIp(i) to reach it by TCP
  std::string password{};      // search password, up to 8 characters; blank = answers eight spaces only
  int deviceKind = 2;        // 2 or 3 = LN48R; other values make the unit an LN46 in its whole record
  int fwMajor = 1, fwMinor = 4;
  int recordLength = 191;    // 191..2047; bytes beyond 191 hold PatternByte(offset)
  // Named record fields and their values as text, applied to the factory
  // record: codes/flags/words as numbers ("2", "0x1F"), addresses dotted,
  // text fields as text, triggerCode as "1 2 3".
  std::map<std::string, std::string> fields{};

  // Reply faults, applied to the replies of the requests named in faultOn
  // ("FOND", "SETS", "REST", "FIRM"; empty = all):
  //   "silent"      no reply
  //   "short"       reply cut to faultArg bytes (0 = one byte short)
  //   "ln46"        deviceKind 1 in the reply
  //   "other-mac"   the reply's MAC with its last byte inverted
  //   "prefix"      faultArg (0 = 2) bytes 'x' before the tag
  //   "zero-prefix" "Z", a zero byte, then the reply
  //   "oversize"    reply padded with pattern bytes to faultArg (0 = 300) bytes
  std::string fault{};
  int faultArg = 0;
  std::vector<std::string> faultOn{};
  bool thenAnswer = false;  // send the proper reply after the faulty one
  int flood = 0;            // untagged datagrams before each answer
  int floodMs = 0;          // after each request it answers: untagged datagrams to the sender, as fast as the sim can, this long
  int delayMs = 0;          // pause before each answer
  int repeat = 1;           // copies of each reply datagram
  bool keepSettings = false;  // answer "SETS" with "SETI" and the record unchanged

  // Firmware port (TCP 5055 on ip): "" accepts; "refuse" (no listener),
  // "never-accept" (connect() never completes; ip must be a pool address),
  // "reset" (reset after tcpResetAfter stream bytes, length field included),
  // "stall" (stop reading after tcpResetAfter stream bytes, connection kept).
  std::string tcp{};
  int tcpResetAfter = 0;

  // "SCPS"+scpsChars pushed to scpsTo:5053 every scpsIntervalMs (0 = never).
  std::string scpsTo{};
  int scpsIntervalMs = 0;
  std::string scpsChars = "0000";
};

// A datagram the sim received.
struct SimDatagram {
  std::string from;  // "ip:port" of the sender
  std::string to;    // destination address ("255.255.255.255" for a broadcast)
  Bytes bytes;
  long long atUs = 0;  // when the sim took it: the steady clock, in microseconds
};

// The last firmware stream a unit received.
struct SimFirmware {
  std::uint32_t declaredLength = 0;  // the stream's length field
  Bytes payload;                     // the bytes after the length field
  bool complete = false;             // payload.size() == declaredLength
  std::string end;                   // "complete", "eof", "reset", "stalled" or "error"
  long long stream = 0;              // how many streams the sim had ended with this one
};

// The byte the sim puts at `offset` of a record where the tool interprets
// nothing (90..153, 163..172, 187..190) and beyond byte 190.
constexpr std::uint8_t PatternByte(std::size_t offset) { return static_cast<std::uint8_t>(0x80 | (offset & 0x7F)); }

// "02:00:00:00:00:01" -> its six bytes (all zero when the text is not a MAC).
std::array<std::uint8_t, 6> MacBytes(const std::string& mac);

// A network of many units, for the tests and benches of large networks:
// unit i of network `net` ('A' or 'B') has MAC 02:00:00:0<net>:<i, 2 bytes>
// and the address 10.<1 or 2>.<i / 200>.<i % 200 + 10>, which only its record
// holds (nothing reaches it by TCP).
std::string ManyUnitsMac(char net, int i);
std::vector<SimUnit> ManyUnits(char net, int count);

class SimNetwork {
public:
  // net 'A' or 'B': the network of LN48R_SIM_DIR_A / _B. With scripts/lan
  // --same-net both name the one sim.
  explicit SimNetwork(char net);

  // True when the LAN variables are set (the program runs inside scripts/lan).
  bool Available() const { return !dir_.empty(); }
  const std::string& LastError() const { return error_; }

  // Replaces the units the sim plays and waits until it has applied them.
  // A unit whose description is unchanged keeps its current record; a new or
  // changed one starts from its factory record. Clears pending pushes.
  bool SetUnits(const std::vector<SimUnit>& units);
  // Makes unit `mac` push "SCPS"+chars to `to` (default HostIpText()) port
  // 5053, `count` times, now. Waits until the sim has done it.
  bool PushLineStatus(const std::string& mac, const std::string& chars, int count = 1, const std::string& to = "");
  // Makes unit `mac` flood "SCPS"+chars to HostIpText() port 5053 as fast as
  // the sim can for `length` (at most 30 s); SetUnits ends it sooner. Waits
  // until the sim has started it.
  bool FloodLineStatus(const std::string& mac, const std::string& chars, std::chrono::milliseconds length);
  // Makes unit `mac` send each datagram, as it is and in order, to
  // HostIpText() port 5053. Waits until the sim has done it.
  bool PushDatagrams(const std::string& mac, const std::vector<Bytes>& datagrams);

  // Barrier: after it returns true, every datagram sent to this network
  // before the call is in the sim's log, so "nothing was sent" can be read
  // from Received(). It sends "MARK"+token to the sim's own address (<pool>.2
  // port 5053) from a socket bound to HostIp(), so the marker leaves by the
  // same interface as the tool's datagrams and the sim logs it after them; it
  // sends one from each processor this thread may run on, because the kernel
  // queues a datagram on the processor that sent it. Then waits (30 s) until
  // the sim has logged them all. With scripts/lan --same-net the marker takes
  // the route to the pool, which may be the other interface.
  bool Barrier();

  // Datagrams received so far whose first four bytes are `tag` ("" = all
  // but Barrier's markers), oldest first. `since` skips the first entries of
  // the log (see Mark).
  std::vector<SimDatagram> Received(const std::string& tag = "", std::size_t since = 0) const;
  // The number of datagrams logged so far: pass it to Received as `since`.
  std::size_t Mark() const;
  // The unit's current record (tag first, recordLength bytes); empty when
  // the sim has no such unit.
  Bytes Record(const std::string& mac) const;
  // The unit as discovery through HostIp() would have recorded it: its
  // current record and this host's address. An empty entry when the sim has
  // no such unit.
  DeviceEntry EntryOf(const std::string& mac) const;
  // The unit's current address as the sim reports it ("" when unknown).
  std::string CurrentIp(const std::string& mac) const;
  // The last firmware stream the unit received, if any.
  std::optional<SimFirmware> Firmware(const std::string& mac) const;
  // The number of the unit's last ended stream (0 = none yet): take it
  // before a transfer and pass it to NextFirmware.
  long long FirmwareStream(const std::string& mac) const;
  // Waits for the sim to end a stream of the unit's numbered above `after`
  // and returns it. The sender finishes before the sim has read it all, so
  // reading Firmware() right after a transfer would race the sim.
  std::optional<SimFirmware> NextFirmware(const std::string& mac, long long after,
                                          std::chrono::milliseconds timeout = std::chrono::seconds(30)) const;

  // Waits (polling every 20 ms) until `done` returns true; false on timeout.
  static bool WaitUntil(const std::function<bool()>& done,
                        std::chrono::milliseconds timeout = std::chrono::seconds(30));

  // The host namespace's address on this network (as HostInterface::address
  // and DeviceEntry::hostIp hold it), and as text.
  Ipv4 HostIp() const;
  const std::string& HostIpText() const { return hostIp_; }
  // Pool address i (0..30): "<pool>.<10+i>", configured in the unit namespace.
  std::string UnitIp(int i) const;
  // The control directory, as this process opens it.
  const std::string& Dir() const { return dir_; }

private:
  bool Write(const std::string& pushJson);
  std::string ReadFile(const std::string& name) const;

  std::string dir_;
  std::string hostIp_;
  std::string pool_;
  std::string unitsJson_ = "[]";
  long long generation_ = 0;
  long long markers_ = 0;
  mutable std::string error_;
};

}  // namespace ln48r::test
