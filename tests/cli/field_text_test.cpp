// `ln48r` reads and prints every field by the same table the settings pages
// check against: each code is taken under its name, its list text, its value
// and its alias and printed back under its name, and numbers and addresses
// are taken exactly when the pages would take them.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "cli/units/mac_text.h"
#include "cli/units/record_view.h"

namespace {

// Sends field texts through the command's own parsing and checks the bytes that end up in a device
// record. Set turns one assignment into edits and applies them to entry_, whose record is then
// read back directly or as JSON. The backup test goes below that path and calls ApplyFieldText on
// its own buffers, where it can choose between the pages' rule and the looser one. The FieldNames
// tests need no record: they cover how a typed name finds its field and what is said when it finds
// none.
class FieldText : public ::testing::Test {
protected:
  FieldText() {
    // The filler is not zero, so a field does not start out looking cleared.
    std::vector<std::uint8_t> reply(rec::kRecordSize, 0x5A);
    entry_.TakeRecord(reply, Ipv4{});
  }

  // `set FIELD=TEXT`: nothing, or the complaint.
  std::optional<std::string> Set(std::string_view field, const std::string& text) {
    const auto edits = EditsFromAssignments({std::string(field) + "=" + text});
    // One assignment went in, so the first complaint is enough here. A complaint from parsing and
    // one from applying come back the same way, and callers need not know which step refused.
    if (!std::holds_alternative<Edits>(edits)) return std::get<std::vector<std::string>>(edits).front();
    return ApplyEdits(std::get<Edits>(edits), entry_);
  }

  // The fixture is built anew for each test, but inside a test the edits pile up. The loops below
  // therefore reset the field before each try.
  DeviceEntry entry_;
};

// Every code, written out here rather than read from the field table the
// command uses: its byte, the name it is printed under, and every spelling
// taken (name, value, list text, baud rate).
TEST_F(FieldText, EveryCodeIsTakenUnderEachOfItsSpellingsAndPrintedByName) {
  const struct {
    const char* field;
    int value;
    const char* name;
    std::vector<std::string> spellings;
  } cases[] = {
      {"opMode", 0, "TCP Client", {"TCP Client", "0"}},
      {"opMode", 1, "Mixed", {"Mixed", "1"}},
      {"opMode", 2, "TCP Server", {"TCP Server", "2"}},
      {"baudCode", 0xA0, "1200", {"1200", "160"}},
      {"baudCode", 0xD0, "2400", {"2400", "208"}},
      {"baudCode", 0xE8, "4800", {"4800", "232"}},
      {"baudCode", 0xF4, "9600", {"9600", "244"}},
      {"baudCode", 0xFA, "19200", {"19200", "250"}},
      {"baudCode", 0xFD, "38400", {"38400", "253"}},
      {"baudCode", 0xFE, "57600", {"57600", "254"}},
      {"baudCode", 0xFF, "115200", {"115200", "255"}},
      {"dataBits", 7, "7", {"7"}},
      {"dataBits", 8, "8", {"8"}},
      {"parity", 0, "none", {"none", "0"}},
      {"parity", 1, "odd", {"odd", "1", "ODD"}},
      {"parity", 2, "even", {"even", "2", "EVEN"}},
      {"stopBits", 1, "1", {"1"}},
      {"stopBits", 2, "2", {"2"}},
      {"flowControl", 0, "none", {"none", "0"}},
      {"flowControl", 1, "XON/XOFF", {"XON/XOFF", "1", "XON / XOFF"}},
      {"flowControl", 2, "CTS/RTS", {"CTS/RTS", "2", "CTS / RTS"}},
      {"flowControl", 3, "DSR/DTR", {"DSR/DTR", "3", "DSR / DTR"}},
  };
  // Table size per coded field, to be compared with the number of lines written above: opMode must
  // give 3 on both sides and baudCode 8. A code added to the field table without a line here fails
  // the comparison.
  std::map<std::string, std::size_t> codesOf;
  for (const rec::Field* f : rec::kAllFields)
    if (!f->codes.empty()) codesOf[std::string(f->name)] = f->codes.size();
  std::map<std::string, std::size_t> written;
  for (const auto& c : cases) ++written[c.field];
  EXPECT_EQ(codesOf, written) << "a coded field or code without its literal line here";
  for (const auto& c : cases) {
    const rec::Field* f = rec::FindField(c.field);
    // Must end the test at once, because f is dereferenced below.
    ASSERT_NE(f, nullptr) << c.field;
    for (const std::string& text : c.spellings) {
      // The complement differs from the expected value in every bit, for example 0x5F before 0xA0.
      // A Set that reports success without writing anything is caught by the read below.
      entry_.Config().SetByte(*f, static_cast<std::uint8_t>(~c.value));
      EXPECT_EQ(Set(f->name, text), std::nullopt) << f->name << "=" << text;
      EXPECT_EQ(entry_.Config().Byte(*f), c.value) << f->name << "=" << text;
    }
    // The record still holds the code from the last spelling, so the JSON must show that number
    // with its one printed name, whichever spelling was typed.
    const Json shown = UnitToJson(entry_, false)["fields"][std::string(f->name)];
    EXPECT_EQ(shown, (Json{{"value", c.value}, {"name", c.name}})) << f->name;
  }
}

// The pages' ranges, written out here rather than read from the field table
// the command uses: a wrong range in that table fails these.
TEST_F(FieldText, NumbersAreTakenExactlyWhereThePagesTakeThem) {
  const struct {
    const rec::Field* field;
    std::vector<std::uint32_t> taken, refused;
  } cases[] = {
      {&rec::kLocalPort, {1, 65535}, {0, 65536}},
      {&rec::kServerPort, {1, 65535}, {0, 65536}},
      {&rec::kRxSize, {0, 255}, {256, 65536}},
      {&rec::kRxTime, {0, 65535}, {65536}},
      {&rec::kDisconnectTime, {0, 65535}, {65536}},
      {&rec::kKeepAliveInterval, {0, 65535}, {65536}},
  };
  std::size_t numberFields = 0;
  // Each comparison adds 0 or 1. A new number field raises the sum above the table's size until it
  // gets its own range here.
  for (const rec::Field* f : rec::kAllFields) numberFields += f->rule == rec::Rule::Number;
  EXPECT_EQ(numberFields, std::size(cases)) << "a number field without its literal range here";
  for (const auto& c : cases) {
    const rec::Field& f = *c.field;
    for (const bool take : {true, false}) {
      for (std::uint32_t v : take ? c.taken : c.refused) {
        // 0x5A5A is 23130, which is none of the values tried, so the read below can tell a written
        // field from an untouched one.
        entry_.Config().SetWord(f, 0x5A5A);
        // Set returns nothing on success, so its negation means "taken".
        EXPECT_EQ(!Set(f.name, std::to_string(v)), take) << f.name << "=" << v;
        // A refused number must leave the old word in place: after 65536 for localPort the record
        // still reads 0x5A5A, not a 0 cut down to 16 bits.
        EXPECT_EQ(entry_.Config().Word(f), take ? v : 0x5A5A) << f.name << "=" << v;
      }
    }
  }
}

TEST_F(FieldText, AddressesAreTakenExactlyWhereThePagesTakeThem) {
  // Own address: not 0 in its first number; mask: not 0.0.0.0; the others: any.
  const Ipv4 samples[] = {{0, 0, 0, 0}, {0, 1, 2, 3}, {0, 0, 0, 1}, {10, 0, 0, 0}, {255, 255, 255, 255}};
  const struct {
    const rec::Field* field;
    std::vector<bool> taken;  // per sample
  } cases[] = {
      {&rec::kLocalIp, {false, false, false, true, true}},   {&rec::kSubnetMask, {false, true, true, true, true}},
      {&rec::kGateway, {true, true, true, true, true}},      {&rec::kServerIp, {true, true, true, true, true}},
      {&rec::kDnsServerIp, {true, true, true, true, true}},  {&rec::kRemotePeerIp, {true, true, true, true, true}},
  };
  std::size_t addressFields = 0;
  for (const rec::Field* f : rec::kAllFields) addressFields += f->kind == rec::FieldKind::Ipv4;
  EXPECT_EQ(addressFields, std::size(cases)) << "an address field without its literal rule here";
  for (const auto& c : cases) {
    const rec::Field& f = *c.field;
    for (std::size_t i = 0; i < std::size(samples); ++i) {
      const Ipv4& ip = samples[i];
      entry_.Config().SetIp(f, {9, 9, 9, 9});
      EXPECT_EQ(!Set(f.name, FormatIpv4(ip)), c.taken[i]) << f.name << "=" << FormatIpv4(ip);
      EXPECT_EQ(entry_.Config().Ip(f), c.taken[i] ? ip : (Ipv4{9, 9, 9, 9})) << f.name << "=" << FormatIpv4(ip);
    }
  }
}

TEST_F(FieldText, ReadOnlyFieldsAreRefusedAsEditsAndSkippedInBackups) {
  Json backup = Json::object();
  for (const rec::Field* f : rec::kAllFields) {
    if (f->writable()) continue;
    // The text "1" plays no part: the complaint is about the field and must match in full.
    EXPECT_EQ(Set(f->name, "1"), std::string(f->name) + ": this field is never written");
    // The same fields are collected as a backup would list them. There they must cause no
    // complaint, as a backup made from a whole unit may hold them.
    backup[std::string(f->name)] = 1;
  }
  const auto edits = EditsFromFields(backup);
  ASSERT_TRUE(std::holds_alternative<Edits>(edits));
  // Skipped means that no edit is left over, not just that no error was raised.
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
      // A new zeroed record for each try, so that nothing taken under one rule is left for the
      // next.
      std::vector<std::uint8_t> bytes(rec::kRecordSize, 0);
      // The block is a view over bytes and does not own them, so the vector has to outlive it. 300
      // for rxSize shows the two rules apart: it is above the pages' 255 but fits two bytes, while
      // 65536 fits neither rule.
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
  // The password field is eight bytes wide: " lead" takes five and three spaces fill the rest.
  // That is also why the nine characters of "123456789" are refused under both rules.
  EXPECT_EQ(record.RawText(rec::kConnectPassword), " lead   ");
  // 7 is not one of the parity codes 0 to 2, so the value is kept and its name is null.
  EXPECT_EQ(FieldToJson(rec::kParity, record), Json::parse(R"({"value":7,"name":null})"));
  EXPECT_EQ(FieldToJson(rec::kDhcp, record), 5);
  // The padding at the end is dropped but the leading space stays, since it belongs to the
  // password.
  EXPECT_EQ(FieldToJson(rec::kConnectPassword, record), " lead");

  // Text bytes beyond printable ASCII come back as they were.
  const std::string odd = std::string("caf\xE9\x01", 5) + std::string(1, '\0') + "x";
  // Seven bytes with a NUL as the sixth, so the text has to travel by length and not as a C
  // string.
  record.SetText(rec::kDomainName, odd);
  const Json shown = FieldToJson(rec::kDomainName, record);
  // The explicit length of 8 is needed because of the NUL inside. It is one more than the seven
  // stored bytes, as E9 takes two bytes in UTF-8.
  EXPECT_EQ(shown.get<std::string>(), std::string("caf\xC3\xA9\x01\0x", 8));  // U+00E9 for the byte E9
  std::vector<std::uint8_t> copy(rec::kRecordSize, 0);
  ASSERT_EQ(ApplyFieldText(rec::kDomainName, shown.get<std::string>(), DeviceConfigBlock(copy.data()), Acceptance::Fits),
            std::nullopt);
  // A second view over copy sees what the temporary one wrote. Comparing raw text covers the
  // padding too.
  EXPECT_EQ(DeviceConfigBlock(copy.data()).RawText(rec::kDomainName), record.RawText(rec::kDomainName));
  EXPECT_NE(ApplyFieldText(rec::kDomainName, "\xE2\x82\xAC", DeviceConfigBlock(copy.data()), Acceptance::Fits),
            std::nullopt);  // U+20AC is no byte
}

TEST(FieldNames, AMistypedNameIsAnsweredWithTheClosestField) {
  struct Case {
    const char* typed;
    const char* meant;  // nullptr: nothing close
  } cases[] = {{"baudRate", "baudCode"}, {"localip", "localIp"}, {"local_port", "localPort"},
               {"subnetmsk", "subnetMask"}, {"frobnicate", nullptr}, {"ipAdress", "localIp"},
               {"macAdress", nullptr},  // read-only: never suggested
               {"fwMajr", nullptr},     {"gatway", "gateway"}};
  for (const Case& c : cases) {
    // Aliases count when looking for the closest name: "ipAdress" is one letter short of the alias
    // ipAddress and so leads to localIp. A null result means that no suggestion is made.
    const rec::Field* f = ClosestField(c.typed);
    EXPECT_EQ(f ? std::string(f->name) : "", c.meant ? c.meant : "") << c.typed;
  }
  EXPECT_EQ(NoSuchField("baudRate"), "baudRate: no such field (did you mean baudCode?); `ln48r fields` lists them all");
}

TEST(FieldNames, NamesAreTakenInAnyCaseAndByTheirShortAliases) {
  const struct {
    const char* typed;
    const rec::Field* field;
  } cases[] = {
      {"localIp", &rec::kLocalIp},     {"LOCALIP", &rec::kLocalIp},      {"ip", &rec::kLocalIp},
      {"IP", &rec::kLocalIp},          {"ipAddress", &rec::kLocalIp},    {"mask", &rec::kSubnetMask},
      {"Gateway", &rec::kGateway},     {"gw", &rec::kGateway},           {"port", &rec::kLocalPort},
      {"baud", &rec::kBaudCode},       {"BaudCode", &rec::kBaudCode},    {"flow", &rec::kFlowControl},
      {"macaddress", &rec::kMacAddress}, {"ipx", nullptr},               {"", nullptr},
  };
  // Compares pointers, so the answer must be the very entry of the field table and not a copy of
  // it. "ipx" shows that a longer word beginning with an alias does not match.
  for (const auto& c : cases) EXPECT_EQ(FieldNamed(c.typed), c.field) << c.typed;
  // Each alias names one field, and no alias is another field's name.
  for (const rec::Field* f : rec::kAllFields)
    for (std::string_view alias : FieldAliases(*f)) {
      // If two fields shared an alias, the lookup could return just one of them and this would
      // fail for the other.
      EXPECT_EQ(FieldNamed(alias), f) << alias;
      // FindField knows full names alone; a hit here would mean that an alias hides behind another
      // field's name.
      EXPECT_EQ(rec::FindField(alias), nullptr) << alias;
    }
}

TEST(FieldNames, EveryBadOperandIsListedNotJustTheFirst) {
  const auto edits = EditsFromAssignments({"ip=10.0.0.300", "port=8080", "bogus=1", "baud=7", "novalue"});
  ASSERT_TRUE(std::holds_alternative<std::vector<std::string>>(edits));
  const auto& problems = std::get<std::vector<std::string>>(edits);
  // Five operands give four complaints, because port=8080 is good. One bad operand is enough to
  // get the list of problems in place of the edits.
  ASSERT_EQ(problems.size(), 4u);
  // Operands that name no field or have no "=" come first, and bad values follow, each group in
  // the order typed. So bogus precedes ip although ip was typed first. Finding the text at
  // position 0 makes this a check of the beginning only.
  EXPECT_EQ(problems[0].rfind("bogus: no such field", 0), 0u) << problems[0];
  EXPECT_EQ(problems[1], "\"novalue\" is not FIELD=VALUE");
  // Complaints use the field's full name even when an alias was typed: ip becomes localIp, and
  // baud below becomes baudCode.
  EXPECT_EQ(problems[2].rfind("localIp: \"10.0.0.300\"", 0), 0u) << problems[2];
  EXPECT_EQ(problems[3].rfind("baudCode: \"7\"", 0), 0u) << problems[3];
}

}  // namespace
