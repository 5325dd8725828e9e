// `ln48r set --from FILE`: any file content is read as a backup's fields the
// way the command reads them, turned into edits and applied to a unit's
// record. Bytes
// outside the writable fields (tag, MAC address, firmware version, device
// kind, the bytes without a name and those beyond 191) never change; an edit
// that is refused leaves the record as it was; and whatever record the edits
// produce, `get --json` of it is taken back by `set --from` without change.
#include <algorithm>
#include <variant>

#include "cli/units/field_text.h"
#include "cli/units/record_view.h"
#include "tests/fuzz/datagram_feed.h"
#include "tests/support/record_bytes.h"

namespace {

using ln48r::test::RecordOf;

constexpr std::size_t kLength = 220;

DeviceEntry BaseEntry() {
  std::vector<std::uint8_t> reply(kLength);
  for (std::size_t i = 0; i < kLength; ++i) reply[i] = static_cast<std::uint8_t>(0x80 | (i & 0x7F));
  const std::uint8_t head[] = {'I', 'A', 'M', 'I', 0x00, 0x80, 0x4C, 0xF0, 0x00, 0x01};
  std::copy(std::begin(head), std::end(head), reply.begin());
  reply[rec::kDeviceKind.offset] = 2;
  DeviceEntry entry;
  entry.TakeRecord(reply, Ipv4{192, 168, 1, 1});
  const auto edits = EditsFromAssignments(
      {"opMode=2", "localIp=192.168.0.10", "subnetMask=255.255.255.0", "gateway=192.168.0.1", "localPort=10001",
       "serverIp=192.168.0.2", "serverPort=10002", "baudCode=9600", "dataBits=8", "parity=0", "stopBits=1",
       "flowControl=0", "rxChar=0D", "rxSize=0", "rxTime=0", "disconnectTime=0", "debugModeOff=true", "dhcp=false",
       "udpMode=false", "dnsConnect=false", "dnsServerIp=0.0.0.0", "domainName=", "serialConfigMode=false",
       "triggerCode=00 00 00", "connectPasswordEnabled=false", "connectPassword=", "searchPassword=",
       "keepAliveInterval=0", "remotePeerIp=0.0.0.0"});
  FUZZ_CHECK(std::holds_alternative<Edits>(edits) && !ApplyEdits(std::get<Edits>(edits), entry));
  return entry;
}

bool IsWritableByte(std::size_t i) {
  return std::any_of(std::begin(rec::kAllFields), std::end(rec::kAllFields), [&](const rec::Field* f) {
    return f->writable() && i >= f->offset && i < f->offset + f->width;
  });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const Json object = Json::parse(data, data + size, nullptr, false);
  if (object.is_discarded()) return 0;
  const auto read = EditsFromFields(object);
  if (!std::holds_alternative<Edits>(read)) return 0;
  const Edits& edits = std::get<Edits>(read);

  static const DeviceEntry base = BaseEntry();
  static const std::vector<std::uint8_t> baseBytes = RecordOf(base);
  DeviceEntry entry;
  entry.TakeRecord(baseBytes, base.hostIp);

  // Edit by edit: a refused value changes nothing.
  for (const FieldEdit& e : edits) {
    FUZZ_CHECK(e.field && e.field->writable());
    const std::vector<std::uint8_t> before = RecordOf(entry);
    if (ApplyFieldText(*e.field, e.value, entry.Config(), e.acceptance)) {
      FUZZ_CHECK(RecordOf(entry) == before);
      break;
    }
  }
  const std::vector<std::uint8_t> stepwise = RecordOf(entry);

  DeviceEntry applied;
  applied.TakeRecord(baseBytes, base.hostIp);
  const bool refused = ApplyEdits(edits, applied).has_value();
  const std::vector<std::uint8_t> after = RecordOf(applied);
  FUZZ_CHECK(after == stepwise);
  for (std::size_t i = 0; i < kLength; ++i)
    if (!IsWritableByte(i)) FUZZ_CHECK(after[i] == baseBytes[i]);
  FUZZ_CHECK(applied.unitIp == applied.Config().localIp() && applied.macAddress == base.macAddress);
  if (refused) return 0;

  // What `get --json` prints of the result, `set --from` takes back unchanged.
  const auto again = EditsFromFields(Json::parse(UnitToJson(applied, true)["fields"].dump()));
  FUZZ_CHECK(std::holds_alternative<Edits>(again));
  FUZZ_CHECK(!ApplyEdits(std::get<Edits>(again), applied) && RecordOf(applied) == after);
  return 0;
}
