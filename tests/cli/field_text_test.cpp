// `ln48r` reads and prints every field by the same table the settings pages
// check against: each code is taken under its name, its list text, its value
// and its alias and printed back under its name, and numbers and addresses
// are taken exactly when the pages would take them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/mac_text.h"
#include "cli/record_view.h"

namespace {

class FieldText : public ::testing::Test {
protected:
  FieldText() {
    std::vector<std::uint8_t> reply(rec::kRecordSize, 0x5A);
    entry_.TakeRecord(reply, 0);
  }

  // `set FIELD=TEXT`: nothing, or the complaint.
  std::optional<std::string> Set(std::string_view field, const std::string& text) {
    const auto edits = EditsFromAssignments({std::string(field) + "=" + text});
    if (!std::holds_alternative<Edits>(edits)) return std::get<std::string>(edits);
    return ApplyEdits(std::get<Edits>(edits), entry_);
  }

  DeviceEntry entry_;
};

TEST_F(FieldText, EveryCodeIsTakenUnderEachOfItsSpellingsAndPrintedByName) {
  for (const rec::Field* f : rec::kAllFields) {
    for (const rec::Code& c : f->codes) {
      std::vector<std::string> spellings = {std::string(c.name), std::to_string(c.value)};
      if (!c.listText.empty()) spellings.emplace_back(c.listText);
      if (c.alias) spellings.push_back(std::to_string(c.alias));
      for (const std::string& text : spellings) {
        entry_.Config().SetByte(*f, static_cast<std::uint8_t>(~c.value));
        EXPECT_EQ(Set(f->name, text), std::nullopt) << f->name << "=" << text;
        EXPECT_EQ(entry_.Config().Byte(*f), c.value) << f->name << "=" << text;
      }
      const Json shown = UnitToJson(entry_, false)["fields"][std::string(f->name)];
      EXPECT_EQ(shown, (Json{{"value", c.value}, {"name", std::string(c.name)}})) << f->name;
    }
  }
}

TEST_F(FieldText, NumbersAreTakenExactlyWhereThePagesTakeThem) {
  for (const rec::Field* f : rec::kAllFields) {
    if (f->rule != rec::Rule::Number) continue;
    std::vector<std::uint32_t> values = {f->range.low, f->range.high, f->range.high + 1, 65536};
    if (f->range.low > 0) values.push_back(f->range.low - 1);
    for (std::uint32_t v : values) {
      entry_.Config().SetWord(*f, 0x5A5A);
      const bool taken = !Set(f->name, std::to_string(v));
      EXPECT_EQ(taken, rec::AcceptsNumber(*f, v)) << f->name << "=" << v;
      EXPECT_EQ(entry_.Config().Word(*f), taken ? v : 0x5A5A) << f->name << "=" << v;
    }
  }
}

TEST_F(FieldText, AddressesAreTakenExactlyWhereThePagesTakeThem) {
  const Ipv4 samples[] = {{0, 0, 0, 0}, {0, 1, 2, 3}, {10, 0, 0, 0}, {255, 255, 255, 255}};
  for (const rec::Field* f : rec::kAllFields) {
    if (f->kind != rec::FieldKind::Ipv4) continue;
    for (const Ipv4& ip : samples) {
      entry_.Config().SetIp(*f, {9, 9, 9, 9});
      const bool taken = !Set(f->name, FormatIpv4(ip));
      EXPECT_EQ(taken, rec::AcceptsAddress(*f, ip)) << f->name << "=" << FormatIpv4(ip);
      EXPECT_EQ(entry_.Config().Ip(*f), taken ? ip : (Ipv4{9, 9, 9, 9})) << f->name << "=" << FormatIpv4(ip);
    }
  }
}

TEST_F(FieldText, ReadOnlyFieldsAreRefusedAsEditsAndSkippedInBackups) {
  Json backup = Json::object();
  for (const rec::Field* f : rec::kAllFields) {
    if (f->writable()) continue;
    EXPECT_EQ(Set(f->name, "1"), std::string(f->name) + ": this field is never written");
    backup[std::string(f->name)] = 1;
  }
  const auto edits = EditsFromFields(backup);
  ASSERT_TRUE(std::holds_alternative<Edits>(edits));
  EXPECT_TRUE(std::get<Edits>(edits).empty());
}

// A backup restores what the unit held, where the pages would refuse it:
// each value only has to fit the field's bytes.
TEST_F(FieldText, BackupValuesNeedOnlyFitTheirBytes) {
  struct Case {
    const rec::Field& field;
    const char* text;
    bool pages, fits;  // taken by each rule
  } cases[] = {
      {rec::kServerPort, "0", false, true},          {rec::kRxSize, "300", false, true},
      {rec::kRxSize, "65536", false, false},         {rec::kLocalIp, "0.0.0.0", false, true},
      {rec::kSubnetMask, "0.0.0.0", false, true},    {rec::kParity, "7", false, true},
      {rec::kParity, "256", false, false},           {rec::kBaudCode, "17", false, true},
      {rec::kDhcp, "5", false, true},                {rec::kDhcp, "maybe", false, false},
      {rec::kConnectPassword, " lead", false, true}, {rec::kSearchPassword, "123456789", false, false},
      {rec::kDomainName, " spaced", true, true},
  };
  for (const Case& c : cases) {
    for (const Acceptance acceptance : {Acceptance::Pages, Acceptance::Fits}) {
      std::vector<std::uint8_t> bytes(rec::kRecordSize, 0);
      const bool taken = !ApplyFieldText(c.field, c.text, DeviceConfigBlock(bytes.data()), acceptance);
      EXPECT_EQ(taken, acceptance == Acceptance::Pages ? c.pages : c.fits)
          << c.field.name << "=" << c.text << (acceptance == Acceptance::Fits ? " (backup)" : " (pages)");
    }
  }
  // What was restored reads back the same, byte for byte.
  std::vector<std::uint8_t> bytes(rec::kRecordSize, 0);
  DeviceConfigBlock record(bytes.data());
  ASSERT_EQ(ApplyFieldText(rec::kParity, "7", record, Acceptance::Fits), std::nullopt);
  ASSERT_EQ(ApplyFieldText(rec::kDhcp, "5", record, Acceptance::Fits), std::nullopt);
  ASSERT_EQ(ApplyFieldText(rec::kConnectPassword, " lead", record, Acceptance::Fits), std::nullopt);
  EXPECT_EQ(record.Byte(rec::kParity), 7);
  EXPECT_EQ(record.Byte(rec::kDhcp), 5);
  EXPECT_EQ(record.RawText(rec::kConnectPassword), " lead   ");
  EXPECT_EQ(FieldToJson(rec::kParity, record), Json::parse(R"({"value":7,"name":null})"));
  EXPECT_EQ(FieldToJson(rec::kDhcp, record), 5);
  EXPECT_EQ(FieldToJson(rec::kConnectPassword, record), " lead");

  // Text bytes beyond printable ASCII come back as they were.
  const std::string odd = std::string("caf\xE9\x01", 5) + std::string(1, '\0') + "x";
  record.SetText(rec::kDomainName, odd);
  const Json shown = FieldToJson(rec::kDomainName, record);
  EXPECT_EQ(shown.get<std::string>(), std::string("caf\xC3\xA9\x01\0x", 8));  // U+00E9 for the byte E9
  std::vector<std::uint8_t> copy(rec::kRecordSize, 0);
  ASSERT_EQ(ApplyFieldText(rec::kDomainName, shown.get<std::string>(), DeviceConfigBlock(copy.data()), Acceptance::Fits),
            std::nullopt);
  EXPECT_EQ(DeviceConfigBlock(copy.data()).RawText(rec::kDomainName), record.RawText(rec::kDomainName));
  EXPECT_NE(ApplyFieldText(rec::kDomainName, "\xE2\x82\xAC", DeviceConfigBlock(copy.data()), Acceptance::Fits),
            std::nullopt);  // U+20AC is no byte
}

TEST(MacText, TheThreeWaysPeopleWriteAMacAndNothingElse) {
  const MacAddress expected{0x00, 0x11, 0x22, 0xAA, 0xBB, 0xCC};
  for (const char* text : {"00:11:22:aa:bb:cc", "00-11-22-AA-BB-CC", "001122aAbBcC"})
    EXPECT_EQ(ParseMac(text), expected) << text;
  for (const char* text : {"00:11:22-aa:bb:cc", "00.11.22.aa.bb.cc", "0011:22aabbcc", "00112233445", "0011223344556",
                           "00:11:22:aa:bb:cg", "", "00:11:22:aa:bb:c"})
    EXPECT_EQ(ParseMac(text), std::nullopt) << text;
  EXPECT_EQ(MacText(expected), "00:11:22:AA:BB:CC");
}

TEST(FieldNames, AMistypedNameIsAnsweredWithTheClosestField) {
  struct Case {
    const char* typed;
    const char* meant;  // nullptr: nothing close
  } cases[] = {{"baudRate", "baudCode"}, {"localip", "localIp"}, {"local_port", "localPort"},
               {"subnetmsk", "subnetMask"}, {"frobnicate", nullptr}};
  for (const Case& c : cases) {
    const rec::Field* f = ClosestField(c.typed);
    EXPECT_EQ(f ? std::string(f->name) : "", c.meant ? c.meant : "") << c.typed;
  }
  EXPECT_EQ(NoSuchField("baudRate"), "baudRate: no such field (did you mean baudCode?); `ln48r fields` lists them all");
}

}  // namespace
