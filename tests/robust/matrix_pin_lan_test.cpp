// Fault matrix, line-status column. The watch sends no request, so the sim's
// reply faults never reach it; the same shapes are sent here as datagrams to
// the watched address and port: silence, a zero byte before the tag, a
// short tail, a bounded flood of untagged datagrams, bytes before the tag,
// an oversize datagram and a foreign sender. See FAULT_MATRIX.md.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#include "platform/net.h"
#include "protocol/pin_status.h"
#include "protocol/result_codes.h"
#include "tests/exchanges/report_log.h"
#include "tests/protocol/trace_capture.h"
#include "tests/support/sim_lan.h"

namespace {

using namespace std::chrono_literals;
using ln48r::test::SimNetwork;

// The four line characters of a report.
std::string Chars(const Report& r) {
  const LineStates& l = r.status.lines;
  return {l.cts, l.dsr, l.ri, l.dcd};
}

TEST(FaultMatrixPinStatus, OnlyWholeTaggedDatagramsAreShown) {
  SimNetwork a('A'), b('B');
  ASSERT_TRUE(a.Available()) << "run inside scripts/lan";
  ASSERT_TRUE(a.SetUnits({{.mac = "02:00:00:00:10:01", .ip = a.UnitIp(1)}})) << a.LastError();
  DeviceEntry entry;
  entry.TakeRecord(a.Record("02:00:00:00:10:01"), a.HostIp());

  // A sender in the host namespace with an address of its own (network B).
  const platform::Socket sender = socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in from{};
  from.sin_family = AF_INET;
  from.sin_addr.s_addr = b.HostIp();
  ASSERT_EQ(bind(sender, reinterpret_cast<const sockaddr*>(&from), sizeof from), 0);
  const auto send = [&](const std::string& bytes) {
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(DevicePort);
    to.sin_addr.s_addr = a.HostIp();
    sendto(sender, bytes.data(), bytes.size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
  };

  const auto statusesOf = [](const ReportLog& log) {
    std::vector<std::string> out;
    for (const Report& r : log.All())
      if (r.kind == Report::Kind::LineStatus) out.push_back(Chars(r));
    return out;
  };

  {
    // Silence: a watch that has opened its socket, then lets more than one
    // of its 1 s waits pass with nothing sent, reports nothing. Stopped and
    // joined before the look, so a report of any wait it made is in the log.
    const TraceCapture trace;
    TraceCapture::Clear();
    ReportLog quiet;
    StopSource stop;
    std::int32_t result = 99;
    std::thread watch([&] { result = PinStatus_LN48(entry, quiet, stop.Token()); });
    const bool opened = SimNetwork::WaitUntil([] { return TraceCapture::Count({L"NIC IP Address ["}) >= 1; }, 30s);
    if (opened) std::this_thread::sleep_for(1200ms);
    stop.Request();
    watch.join();
    ASSERT_TRUE(opened) << "the watch did not open its socket";
    EXPECT_TRUE(statusesOf(quiet).empty());
    EXPECT_EQ(result, kResultNoReply);
  }

  ReportLog log;
  StopSource stop;
  std::int32_t result = 99;
  std::thread watch([&] { result = PinStatus_LN48(entry, log, stop.Token()); });
  const auto statuses = [&] { return statusesOf(log); };
  // The watch is listening once a first whole datagram is shown.
  ASSERT_TRUE(SimNetwork::WaitUntil([&] {
    send("SCPS0000");
    return !statuses().empty();
  }, 30s));

  send(std::string("Z\0SCPS1111", 10));  // zero byte before the tag: not seen
  send("SCPS11");                       // 6 bytes from the tag: dropped
  for (int i = 0; i < 50; ++i) send("noise " + std::to_string(i));  // well within the socket buffer
  send("xxSCPS2222");                   // bytes before the tag: shown
  send("SCPS3333" + std::string(2040, '\x85'));  // oversize: the four characters shown
  send("SCPS4444");
  // One socket keeps the order: once "4444" is shown, everything sent
  // before it has been taken or dropped.
  const bool last = SimNetwork::WaitUntil([&] { return !statuses().empty() && statuses().back() == "4444"; }, 30s);
  stop.Request();
  watch.join();
  close(sender);

  ASSERT_TRUE(last);
  std::vector<std::string> shown = statuses();
  std::erase(shown, "0000");  // the probes, however many were queued
  EXPECT_EQ(shown, (std::vector<std::string>{"2222", "3333", "4444"}));
  EXPECT_EQ(result, kResultNoReply);  // the normal end after a stop
}

}  // namespace
