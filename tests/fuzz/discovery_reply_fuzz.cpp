// Search replies ("IAMI") against the device table: the table starts empty,
// half full or full (byte 0 of the input), then every datagram goes through
// the tag search and the discovery reply rule. After each one the table must
// still be a valid table: rows found earlier untouched, every new row a full
// copy of a reply of at least 191 bytes from a unit of kind 2 or 3 with a MAC
// address not seen before, never more than 16 rows, and the verdict the rule
// promises for that reply.
#include <algorithm>
#include <array>
#include <cstring>

#include "protocol/device_table.h"
#include "protocol/discovery.h"
#include "tests/fuzz/datagram_feed.h"
#include "tests/support/record_bytes.h"

namespace {

struct RowCopy {
  MacAddress mac;
  std::vector<std::uint8_t> record;
  Ipv4 hostIp;
};

void FillRow(DeviceTable& table, int i) {
  std::array<std::uint8_t, rec::kRecordSize> reply{};
  std::memcpy(reply.data(), "IAMI", 4);
  const std::uint8_t mac[6] = {0x00, 0x80, 0x4C, 0xF0, 0x00, static_cast<std::uint8_t>(i)};
  std::copy(mac, mac + 6, reply.begin() + rec::kMacAddress.offset);
  reply[rec::kDeviceKind.offset] = 2;
  table.Add(reply, Ipv4{10, 0, 0, 1});
}

bool SameMac(const DeviceEntry& row, std::span<const std::uint8_t> tagged) {
  return std::equal(row.macAddress.begin(), row.macAddress.end(), tagged.begin() + 4);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  DatagramFeed feed({data, size});
  DeviceTable table;
  const int prefilled = std::array{0, kMaxUnits / 2, kMaxUnits}[feed.selector() % 3];
  for (int i = 0; i < prefilled; ++i) FillRow(table, i);

  std::vector<RowCopy> rows;  // what every row in use must still hold
  for (const DeviceEntry& e : table.Units()) rows.push_back({e.macAddress, ln48r::test::RecordOf(e), e.hostIp});

  const Ipv4 hostIp{192, 168, 1, 2};
  std::uint32_t polls = 0;
  while (const auto datagram = feed.Next()) {
    const ReceivedDatagram received(*datagram, "IAMI");
    if (!received.tagged()) continue;
    const std::span<const std::uint8_t> tagged = *received.tagged();

    const bool ln48 = IsLN48Kind(ByteAt(tagged, rec::kDeviceKind.offset));
    const bool isRecord = ln48 && tagged.size() >= rec::kRecordSize;
    const bool known = isRecord && std::ranges::any_of(table.Units(), [&](const DeviceEntry& e) { return SameMac(e, tagged); });
    const bool wasFull = table.Count() >= kMaxUnits;
    const bool takes = isRecord && !known && !wasFull;

    const ReplyVerdict verdict = HandleDiscoveryReply(tagged, hostIp, polls, table);

    if (!ln48) FUZZ_CHECK(verdict == ReplyVerdict::CountPoll);
    else if (!isRecord || known) FUZZ_CHECK(verdict == ReplyVerdict::Ignore);
    else if (wasFull) FUZZ_CHECK(verdict == ReplyVerdict::Done);
    if (takes) {
      FUZZ_CHECK(table.Count() == static_cast<int>(rows.size()) + 1);
      FUZZ_CHECK(verdict == (table.Count() == kMaxUnits ? ReplyVerdict::Done : ReplyVerdict::Ignore));
      rows.push_back({{}, {tagged.begin(), tagged.end()}, hostIp});
      std::copy_n(tagged.begin() + 4, 6, rows.back().mac.begin());
    }
    if (verdict == ReplyVerdict::CountPoll) ++polls;

    FUZZ_CHECK(table.Count() == static_cast<int>(rows.size()));
    const auto units = table.Units();
    for (std::size_t i = 0; i < units.size(); ++i) {
      const DeviceEntry& e = units[i];
      const RowCopy& want = rows[i];
      FUZZ_CHECK(e.state == kEntryInUse && e.macAddress == want.mac && e.hostIp == want.hostIp);
      FUZZ_CHECK(e.recordLength == want.record.size() && e.recordLength >= rec::kRecordSize &&
                 e.recordLength <= kMaxDatagram);
      FUZZ_CHECK(std::equal(want.record.begin(), want.record.end(), e.record.get()));
      FUZZ_CHECK(e.unitIp == e.Config().localIp() && e.fwMajor == e.record[44] && e.fwMinor == e.record[45]);
      for (std::size_t j = 0; j < i; ++j) FUZZ_CHECK(units[j].macAddress != e.macAddress);
    }
  }
  ClearDeviceTable(table);
  FUZZ_CHECK(table.Count() == 0 && table.Units().empty());
  return 0;
}
