// A write's intent holds the record it sends beside the record before, with
// its passwords sealed like the others', and the names of the fields it
// changes; lines written before the record sent was journaled still read.
#include <gtest/gtest.h>

#include <algorithm>

#include "journal/journal_event.h"
#include "protocol/device_config_block.h"
#include "protocol/record_fields.h"
#include "tests/support/fake_protector.h"
#include "tests/support/sample_record.h"

namespace {

// Nothing is ever opened here, so together with the fake's own protect it makes a protector that
// seals passwords but cannot get them back.
std::optional<Bytes> NeverUnseals(const Bytes&) { return std::nullopt; }

Bytes Sample() {
  const DeviceEntry entry = ln48r::test::MakeSampleEntry();
  const auto record = entry.RecordBytes();
  return {record.begin(), record.end()};
}

// The record sent starts as a copy of the one before and then differs in two fields, so the names
// the tests expect are exactly those two.
JournalEvent Intent() {
  JournalEvent e;
  e.id = "id-1";
  e.phase = "intent";
  e.action = "write";
  e.mac = "02:00:00:00:00:01";
  e.before = Sample();
  e.sent = e.before;
  // The block works on the vector's own bytes, so setting a field here changes e.sent in place and
  // leaves e.before alone.
  DeviceConfigBlock(e.sent.data()).SetWord(rec::kLocalPort, 9000);
  DeviceConfigBlock(e.sent.data()).SetText(rec::kConnectPassword, "newpass1");
  return e;
}

TEST(JournalSent, TheRecordSentIsSealedAndItsFieldsNamed) {
  const JournalEvent e = Intent();
  const std::string line = JournalLine(e, &ln48r::test::FakeProtector());
  EXPECT_EQ(line.find("6e65777061737331"), std::string::npos) << "the new password in hexadecimal: " << line;
  std::string error;
  const auto back = ParseJournalLine(line, &ln48r::test::FakeProtector(), error);
  ASSERT_TRUE(back) << error;
  EXPECT_EQ(back->sent, e.sent);
  // Vectors are compared, so the order of the names counts as well as the names themselves.
  EXPECT_EQ(back->fields, (std::vector<std::string>{"localPort", "connectPassword"}));
  EXPECT_TRUE(back->unreadable.empty());

  // Sealed elsewhere: each password that cannot be opened is named.
  const PasswordProtector stranger{ln48r::test::FakeProtector().protect, NeverUnseals};
  const auto blind = ParseJournalLine(line, &stranger, error);
  ASSERT_TRUE(blind) << error;
  EXPECT_TRUE(blind->secretsLost);
  // Each name carries the record it belongs to, since the same password may open in one and not in
  // the other. It must be listed once, not once for every failed try.
  EXPECT_EQ(std::count(blind->unreadable.begin(), blind->unreadable.end(), "sent.connectPassword"), 1);
  EXPECT_EQ(std::count(blind->unreadable.begin(), blind->unreadable.end(), "before.searchPassword"), 1);
  EXPECT_EQ(blind->fields, back->fields) << "which fields changed is known without the passwords";
}

TEST(JournalSent, ALineWithoutTheRecordSentStillReads) {
  // Emptying the record is what makes this an older line: the keys are then left out altogether,
  // not written as empty values, and reading must take their absence for empty members.
  JournalEvent e = Intent();
  e.sent.clear();
  const std::string line = JournalLine(e, nullptr);
  EXPECT_EQ(line.find("\"sent\""), std::string::npos) << line;
  EXPECT_EQ(line.find("\"fields\""), std::string::npos) << line;
  std::string error;
  const auto back = ParseJournalLine(line, nullptr, error);
  ASSERT_TRUE(back) << error;
  EXPECT_TRUE(back->sent.empty());
  EXPECT_TRUE(back->fields.empty());
  EXPECT_EQ(back->before, e.before);
}

}  // namespace
