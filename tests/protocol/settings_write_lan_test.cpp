// Settings write against ln48r-sim over real sockets (inside scripts/lan).
#include <gtest/gtest.h>

#include <chrono>

#include "protocol/result_codes.h"
#include "protocol/settings_write.h"
#include "tests/support/trace_capture.h"
#include "tests/support/record_bytes.h"
#include "tests/support/sim_lan.h"

namespace {

using ln48r::test::Bytes;
using ln48r::test::RecordOf;
using ln48r::test::SimNetwork;
using ln48r::test::SimUnit;

// Runs WriteSettings_LN48 against one simulated unit and looks at both ends: the entry handed to
// the call, and what the simulator received or now holds as its record. A test sets up the unit,
// fetches its entry, edits the record through Config() and only then writes. On success the unit's
// answer takes the place of the entry's record; without a reply the edits stay. Where requests are
// counted, Mark() is taken before the write so that only later ones are seen.
constexpr char kMac[] = "02:00:00:00:0A:01";

class SettingsWrite : public ::testing::Test {
protected:
  void SetUp() override {
    // A fatal failure in SetUp keeps the test body from running, so no test goes on without the
    // network.
    ASSERT_TRUE(net.Available()) << "run inside scripts/lan";
    TraceCapture::Clear();
  }

  DeviceEntry EntryOf(const std::string& mac) { return net.EntryOf(mac); }
  // The unit keeps its record under its own tag; the answer carries "SETI".
  static Bytes Body(const Bytes& record) { return record.size() < 4 ? record : Bytes(record.begin() + 4, record.end()); }

  SimNetwork net{'A'};
  TraceCapture trace;
};

TEST_F(SettingsWrite, AnswerOf220BytesReplacesTheRecordAndOnly191BytesGoOut) {
  ASSERT_TRUE(net.SetUnits({{.mac = kMac, .ip = net.UnitIp(0), .recordLength = 220}})) << net.LastError();
  DeviceEntry entry = EntryOf(kMac);
  ASSERT_EQ(entry.recordLength, 220u);
  entry.Config().SetWord(rec::kLocalPort, 8080);
  entry.Config().SetIp(rec::kLocalIp, {10, 9, 8, 7});
  // Copied before the call, because a successful write replaces the entry's record with the
  // answer.
  const Bytes sent = RecordOf(entry);
  const std::size_t mark = net.Mark();

  ASSERT_EQ(WriteSettings_LN48(entry), kResultOk);

  const auto requests = net.Received("SETS", mark);
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].to, "255.255.255.255");
  ASSERT_EQ(requests[0].bytes.size(), 191u);
  // Bytes 4 to 190 must go out as edited. The first four are left out because the request carries
  // its own tag there, and the record's last 29 bytes (191 to 219) are not sent.
  EXPECT_TRUE(std::equal(sent.begin() + 4, sent.begin() + 191, requests[0].bytes.begin() + 4));

  const Bytes now = net.Record(kMac);
  EXPECT_EQ(now.size(), 220u);
  EXPECT_EQ(Body(RecordOf(entry)), Body(now));  // all 220 bytes of the answer
  EXPECT_EQ(std::string(entry.record.get(), entry.record.get() + 4), "SETI");
  EXPECT_EQ(entry.Config().Word(rec::kLocalPort), 8080);
  EXPECT_EQ(entry.unitIp, (Ipv4{10, 9, 8, 7}));  // the address the answer reports
  EXPECT_EQ(entry.hostIp, net.HostIp());
}

TEST_F(SettingsWrite, FaultyRepliesBeforeTheAnswerAreSkipped) {
  struct Case {
    const char* fault;
    const wchar_t* trace;  // traced once for the faulty reply
  } cases[] = {{"ln46", L" --- LN46 ---  ...  no process."}, {"other-mac", L" FIND SETC !!!"},
               {"short", L" FIND SETC !!!"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fault);
    // With thenAnswer the proper answer follows the faulty reply; with the faulty reply alone the
    // write would end in kResultNoReply.
    ASSERT_TRUE(net.SetUnits({{.mac = kMac, .ip = net.UnitIp(1), .fault = c.fault, .faultOn = {"SETS"},
                               .thenAnswer = true}}))
        << net.LastError();
    DeviceEntry entry = EntryOf(kMac);
    entry.Config().SetWord(rec::kRxTime, 1234);
    // Cleared once more so that the counts below cover the write and not the set-up.
    TraceCapture::Clear();
    ASSERT_EQ(WriteSettings_LN48(entry), kResultOk);
    // The MAC address and the kind would be wrong here if the other-mac or ln46 reply had been
    // taken into the entry.
    EXPECT_EQ(entry.macAddress, ln48r::test::MacBytes(kMac));
    EXPECT_EQ(entry.Config().deviceKind(), 2);
    EXPECT_EQ(entry.Config().Word(rec::kRxTime), 1234);
    EXPECT_EQ(Body(RecordOf(entry)), Body(net.Record(kMac)));
    // Two lines, one for the faulty reply and one for the answer, show that the faulty one did
    // arrive and was passed over.
    EXPECT_EQ(TraceCapture::Count({L" FIND SETC !!!"}), 2);
    EXPECT_GE(TraceCapture::Count({c.trace}), 1);
  }
}

TEST_F(SettingsWrite, SilenceGivesNoReplyAfterThePollsAndKeepsTheEdits) {
  ASSERT_TRUE(net.SetUnits({{.mac = kMac, .ip = net.UnitIp(2), .fault = "silent", .faultOn = {"SETS"}}}))
      << net.LastError();
  DeviceEntry entry = EntryOf(kMac);
  entry.Config().SetWord(rec::kServerPort, 4321);
  const Bytes edited = RecordOf(entry);
  const std::size_t mark = net.Mark();
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(WriteSettings_LN48(entry), kResultNoReply);
  // 70 empty polls of 50 ms at least (load only makes it longer); that it
  // ends at all is the test's timeout's to say.
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(3500));
  // Compares the first four bytes too, so the request's tag must not be left behind in the entry's
  // record.
  EXPECT_EQ(RecordOf(entry), edited);
  ASSERT_TRUE(net.Barrier()) << net.LastError();
  EXPECT_EQ(net.Received("SETS", mark).size(), 1u);  // one request, no retry
}

}  // namespace
