// Firmware transfer against ln48r-sim over real sockets (inside scripts/lan).
#include <gtest/gtest.h>

#include <chrono>
#include <cwchar>

#include "protocol/firmware_transfer.h"
#include "protocol/result_codes.h"
#include "tests/support/report_log.h"
#include "tests/support/trace_capture.h"
#include "tests/support/firmware_file.h"
#include "tests/support/sim_lan.h"

namespace {

using ln48r::test::Bytes;
using ln48r::test::FirmwarePattern;
using ln48r::test::SimNetwork;
using ln48r::test::SimUnit;

// Each test its own unit: the sim keeps a unit's last stream.
constexpr char kMacBlocks[] = "02:00:00:00:0A:01";
constexpr char kMacEmpty[] = "02:00:00:00:0A:02";
constexpr char kMacRefused[] = "02:00:00:00:0A:03";
constexpr char kMacStop[] = "02:00:00:00:0A:04";
constexpr char kMacReset[] = "02:00:00:00:0A:05";
constexpr char kMacStall[] = "02:00:00:00:0A:06";
constexpr char kMacNearEnd[] = "02:00:00:00:0A:07";

class Firmware : public ::testing::Test {
protected:
  void SetUp() override { ASSERT_TRUE(net.Available()) << "run inside scripts/lan"; }

  DeviceEntry EntryFor(const SimUnit& unit) {
    DeviceEntry e;
    if (!net.SetUnits({unit})) {
      ADD_FAILURE() << net.LastError();
      return e;
    }
    return net.EntryOf(unit.mac);
  }
  SimNetwork net{'A'};
  ReportLog log;
};

TEST_F(Firmware, PayloadArrivesByteForByteWithProgressAfterEveryBlock) {
  struct Case {
    std::size_t length;
    std::vector<std::uint32_t> progress;
  } cases[] = {{5120, {0, 5120, 5120}}, {12000, {0, 5120, 10240, 12000, 12000}}};
  int ip = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.length);
    const DeviceEntry entry = EntryFor({.mac = kMacBlocks, .ip = net.UnitIp(ip++)});
    const Bytes payload = FirmwarePattern(c.length);
    const std::size_t mark = net.Mark();
    const long long before = net.FirmwareStream(kMacBlocks);
    ReportLog reports;
    const TraceCapture trace;
    TraceCapture::Clear();
    ASSERT_EQ(SendFirmware_LN48(entry, reports, payload.data(), static_cast<std::int32_t>(payload.size()), {}),
              kResultOk);
    EXPECT_EQ(TraceCapture::Count({L" the unit took all " + std::to_wstring(4 + c.length) +
                                   L" stream bytes and closed the connection"}),
              1);

    std::vector<std::uint32_t> sent;
    for (const Report& r : reports.All()) {
      EXPECT_EQ(r.kind, Report::Kind::Progress);
      EXPECT_EQ(r.total, c.length);
      sent.push_back(r.sent);
    }
    EXPECT_EQ(sent, c.progress);

    const auto fw = net.NextFirmware(kMacBlocks, before);
    ASSERT_TRUE(fw) << net.LastError();
    EXPECT_EQ(fw->declaredLength, c.length);  // the big-endian length field as the unit read it
    EXPECT_TRUE(fw->complete);
    EXPECT_EQ(fw->payload, payload);

    const auto firm = net.Received("FIRM", mark);
    ASSERT_EQ(firm.size(), 1u);
    EXPECT_EQ(firm[0].to, FormatIpv4(entry.unitIp));  // to the unit, not broadcast
    ASSERT_EQ(firm[0].bytes.size(), 191u);
    EXPECT_TRUE(std::equal(firm[0].bytes.begin() + 4, firm[0].bytes.end(), entry.record.get() + 4));
  }
}

TEST_F(Firmware, EmptyPayloadSendsNothing) {
  const DeviceEntry entry = EntryFor({.mac = kMacEmpty, .ip = net.UnitIp(3)});
  const std::size_t mark = net.Mark();
  const std::uint8_t none = 0;
  EXPECT_EQ(SendFirmware_LN48(entry, log, &none, 0, {}), kResultSend);
  EXPECT_EQ(SendFirmware_LN48(entry, log, &none, -5, {}), kResultSend);
  EXPECT_TRUE(log.All().empty());
  ASSERT_TRUE(net.Barrier()) << net.LastError();
  EXPECT_TRUE(net.Received("", mark).empty());
  EXPECT_FALSE(net.Firmware(kMacEmpty));
}

TEST_F(Firmware, ConnectionRefusedOrNeverAcceptedFailsWithinTheWait) {
  // A refusal is reported at the connect, on Linux too (where the refused
  // socket also shows as writable), not later at the first send.
  const struct {
    const char* behaviour;
    int connectFailTraces;
  } cases[] = {{"refuse", 1}, {"never-accept", 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.behaviour);
    const DeviceEntry entry = EntryFor({.mac = kMacRefused, .ip = net.UnitIp(4), .tcp = c.behaviour});
    const Bytes payload = FirmwarePattern(100);
    const TraceCapture trace;
    TraceCapture::Clear();
    // Ends after 300 ms + the 10 s wait (bench/README.md); should it wait
    // for ever, the test's timeout says so.
    EXPECT_EQ(SendFirmware_LN48(entry, log, payload.data(), 100, {}), kResultSend);
    EXPECT_TRUE(log.All().empty());
    EXPECT_EQ(TraceCapture::Count({L"connect( tcpSocket ) fail"}), c.connectFailTraces);
    EXPECT_EQ(TraceCapture::Count({L"send( tcpSocket )"}), 0);
  }
}

TEST_F(Firmware, UnitThatStopsReadingFailsTheTransferInsteadOfHanging) {
  // The unit takes the length field and one block, then reads no more: the
  // stream backs up and a send waits. With no time limit it would wait for
  // ever; it fails after 10 s without a byte taken.
  const DeviceEntry entry =
      EntryFor({.mac = kMacStall, .ip = net.UnitIp(7), .tcp = "stall", .tcpResetAfter = 4 + 5120});
  const Bytes payload = FirmwarePattern(80 * kFirmwareBlockSize);
  const long long before = net.FirmwareStream(kMacStall);
  EXPECT_EQ(SendFirmware_LN48(entry, log, payload.data(), static_cast<std::int32_t>(payload.size()), {}),
            kResultSend);
  ASSERT_FALSE(log.All().empty());
  EXPECT_LT(log.All().back().sent, payload.size());
  const auto fw = net.NextFirmware(kMacStall, before);
  ASSERT_TRUE(fw) << net.LastError();
  EXPECT_EQ(fw->end, "stalled");
  EXPECT_EQ(fw->payload.size(), 5120u);
}

// Every send() of the stream returns, yet the unit did not take it to its
// end: it stops reading or resets the connection shortly before the end.
// The transfer is done only once the unit has read our end and closed.
TEST_F(Firmware, AStreamTheUnitDidNotTakeToItsEndIsNotDone) {
  const Bytes payload = FirmwarePattern(8 * kFirmwareBlockSize);
  const std::uint32_t stream = 4 + static_cast<std::uint32_t>(payload.size());
  // A stalled unit's kernel holds a few kB it acknowledged (its receive
  // buffer is small); one that resets may have acknowledged every byte first.
  const struct {
    const char* behaviour;
    std::uint32_t readsUpTo;   // stream bytes the unit reads before its fault
    const char* end;           // as the sim records it
    std::uint32_t knownAtMost;  // stream bytes the trace may call taken
  } cases[] = {{"stall", stream - 4 * kFirmwareBlockSize, "stalled", stream - 1}, {"reset", stream - 50, "reset", stream}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.behaviour);
    const DeviceEntry entry =
        EntryFor({.mac = kMacNearEnd, .ip = net.UnitIp(8), .tcp = c.behaviour, .tcpResetAfter = int(c.readsUpTo)});
    const long long before = net.FirmwareStream(kMacNearEnd);
    const TraceCapture trace;
    TraceCapture::Clear();
    ReportLog reports;
    EXPECT_EQ(SendFirmware_LN48(entry, reports, payload.data(), static_cast<std::int32_t>(payload.size()), {}),
              kResultSend);
    const auto fw = net.NextFirmware(kMacNearEnd, before);
    ASSERT_TRUE(fw) << net.LastError();
    EXPECT_EQ(fw->end, c.end);
    EXPECT_EQ(fw->payload.size(), c.readsUpTo - 4);
    EXPECT_EQ(TraceCapture::Count({L"closed the connection"}), 0);
#ifdef _WIN32
    EXPECT_EQ(TraceCapture::Count({L" the unit took at most ", L" how many, this system does not tell"}), 1);
#else
    unsigned known = 0, handed = 0;
    for (const std::wstring& line : TraceCapture::Lines())
      std::swscanf(line.c_str(), L" the unit is known to have taken %u of %u stream bytes", &known, &handed);
    EXPECT_GE(known, c.readsUpTo);  // what the unit read was acknowledged
    EXPECT_LE(known, c.knownAtMost);
    EXPECT_LE(handed, stream);
#endif
  }
}

TEST_F(Firmware, StopAfterTheThirdBlockSendsNoFourth) {
  const DeviceEntry entry = EntryFor({.mac = kMacStop, .ip = net.UnitIp(5)});
  const Bytes payload = FirmwarePattern(6 * kFirmwareBlockSize);
  const long long before = net.FirmwareStream(kMacStop);
  StopSource stop;
  log.OnReport([&](const Report& r) {
    if (r.kind == Report::Kind::Progress && r.sent == 3 * kFirmwareBlockSize) stop.Request();
  });
  EXPECT_EQ(SendFirmware_LN48(entry, log, payload.data(), static_cast<std::int32_t>(payload.size()), stop.Token()),
            kResultStopped);
  EXPECT_EQ(log.All().back().sent, 3 * kFirmwareBlockSize);
  const auto fw = net.NextFirmware(kMacStop, before);
  ASSERT_TRUE(fw) << net.LastError();
  EXPECT_EQ(fw->payload.size(), 3 * kFirmwareBlockSize);
  EXPECT_FALSE(fw->complete);
}

TEST_F(Firmware, ConnectionResetMidStreamFails) {
  const DeviceEntry entry =
      EntryFor({.mac = kMacReset, .ip = net.UnitIp(6), .tcp = "reset", .tcpResetAfter = 4 + 2 * 5120 + 100});
  const Bytes payload = FirmwarePattern(8 * kFirmwareBlockSize);
  EXPECT_EQ(SendFirmware_LN48(entry, log, payload.data(), static_cast<std::int32_t>(payload.size()), {}),
            kResultSend);
  ASSERT_FALSE(log.All().empty());
  EXPECT_LT(log.All().back().sent, payload.size());
}

}  // namespace
