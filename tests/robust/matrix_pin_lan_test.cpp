// Fault matrix, line-status column. The watch sends no request, so the sim's
// reply faults never reach it; the same shapes are sent here as datagrams to
// the watched address and port, from the unit's own address: silence, a zero
// byte before the tag, a short tail, a bounded flood of untagged datagrams,
// bytes before the tag and an oversize datagram; and a whole report from
// another address. See FAULT_MATRIX.md.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#include "platform/handles.h"
#include "platform/net.h"
#include "protocol/pin_status.h"
#include "protocol/result_codes.h"
#include "tests/support/report_log.h"
#include "tests/support/trace_capture.h"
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
  DeviceEntry entry = a.EntryOf("02:00:00:00:10:01");

  // The unit sends the shapes from its own address; a sender in the host
  // namespace with an address of its own (network B) sends a whole report.
  const platform::UniqueSocket foreign(socket(AF_INET, SOCK_DGRAM, 0));
  sockaddr_in from{};
  from.sin_family = AF_INET;
  from.sin_addr.s_addr = InAddr(b.HostIp());
  ASSERT_EQ(bind(foreign.get(), reinterpret_cast<const sockaddr*>(&from), sizeof from), 0);
  const auto sendForeign = [&](const std::string& bytes) {
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(DevicePort);
    to.sin_addr.s_addr = InAddr(a.HostIp());
    sendto(foreign.get(), bytes.data(), bytes.size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
  };
  const auto send = [&](const std::vector<std::string>& datagrams) {
    std::vector<ln48r::test::Bytes> bytes;
    for (const std::string& d : datagrams) bytes.emplace_back(d.begin(), d.end());
    return a.PushDatagrams("02:00:00:00:10:01", bytes);
  };

  const auto statusesOf = [](const ReportLog& log) {
    std::vector<std::string> out;
    for (const Report& r : log.All())
      if (r.kind == Report::Kind::LineStatus) out.push_back(Chars(r));
    return out;
  };

  {
    // Silence: a watch that has opened its socket, then has two of its 1 s
    // waits end with nothing sent (its trace says so), reports nothing.
    // Stopped and joined before the look, so a report of any wait it made
    // is in the log.
    const TraceCapture trace;
    TraceCapture::Clear();
    ReportLog quiet;
    StopSource stop;
    std::int32_t result = 99;
    std::thread watch([&] { result = PinStatus_LN48(entry, quiet, stop.Token()); });
    const bool opened = SimNetwork::WaitUntil([] { return TraceCapture::Count({L"NIC IP Address ["}) >= 1; }, 30s);
    const bool waited =
        opened && SimNetwork::WaitUntil([] { return TraceCapture::Count({L"select(): nothing within"}) >= 2; }, 30s);
    stop.Request();
    watch.join();
    ASSERT_TRUE(opened) << "the watch did not open its socket";
    ASSERT_TRUE(waited) << "the watch's waits never ended empty";
    EXPECT_TRUE(statusesOf(quiet).empty());
    EXPECT_EQ(result, kResultNoReply);
  }

  const TraceCapture trace;
  ReportLog log;
  StopSource stop;
  std::int32_t result = 99;
  std::thread watch([&] { result = PinStatus_LN48(entry, log, stop.Token()); });
  const auto statuses = [&] { return statusesOf(log); };
  // The watch is listening once a first whole datagram is shown.
  ASSERT_TRUE(SimNetwork::WaitUntil([&] { return send({"SCPS0000"}) && !statuses().empty(); }, 30s));

  std::vector<std::string> shapes = {std::string("Z\0SCPS1111", 10),  // zero byte before the tag: not seen
                                     "SCPS11"};                        // 6 bytes from the tag: dropped
  for (int i = 0; i < 50; ++i) shapes.push_back("noise " + std::to_string(i));  // well within the socket buffer
  shapes.push_back("xxSCPS2222");                                // bytes before the tag: shown
  shapes.push_back("SCPS3333" + std::string(2040, '\x85'));      // oversize: the four characters shown
  ASSERT_TRUE(send(shapes)) << a.LastError();
  sendForeign("SCPS5555");  // another address: dropped, and traced so
  const std::string foreignIp = b.HostIpText();
  const bool dropped = SimNetwork::WaitUntil([&] {
    return TraceCapture::Count({L" 8 bytes from " + std::wstring(foreignIp.begin(), foreignIp.end()) +
                                L" dropped: not the unit watched"}) >= 1;
  }, 30s);
  ASSERT_TRUE(send({"SCPS4444"})) << a.LastError();
  // The unit's datagrams come in order: once "4444" is shown, every shape
  // before it has been taken or dropped.
  const bool last = SimNetwork::WaitUntil([&] { return !statuses().empty() && statuses().back() == "4444"; }, 30s);
  stop.Request();
  watch.join();

  ASSERT_TRUE(dropped) << "the report from " << foreignIp << " was not traced as dropped";
  ASSERT_TRUE(last);
  std::vector<std::string> shown = statuses();
  std::erase(shown, "0000");  // the probes, however many were queued
  EXPECT_EQ(shown, (std::vector<std::string>{"2222", "3333", "4444"}));
  EXPECT_EQ(result, kResultNoReply);  // the normal end after a stop
}

}  // namespace
