// The device table's view of the units found: a position is a unit's only
// while it lies below the count, and the table never takes a 17th row.
#include <gtest/gtest.h>

#include <utility>

#include "protocol/device_table.h"
#include "tests/protocol/discovery_reply_bytes.h"

namespace {

using ln48r::test::kHost;
using ln48r::test::Reply;

// The MAC that Reply() writes into bytes 4 to 9 for the same last byte. The two byte lists must
// stay equal, or every comparison of a row with its unit fails.
MacAddress MacOfReply(std::uint8_t last) { return {0x02, 0, 0, 0, 0x0C, last}; }

// A table holding the units 1..count, in that order.
void AddUnits(DeviceTable& table, int count) {
  // Unit i lands in row i - 1. A failed assertion returns from this helper only; the calling test
  // runs on.
  for (int i = 1; i <= count; ++i) ASSERT_NE(table.Add(Reply(static_cast<std::uint8_t>(i)), kHost), nullptr) << i;
}

TEST(DeviceTable, AtGivesTheRowOfAFoundUnitOnly) {
  DeviceTable table;
  AddUnits(table, 3);
  const struct {
    int index;
    // With three units the rows are 0 to 2, so index 3, equal to the count, already has no row.
    int macLast;  // 0: no row
  } cases[] = {{-1, 0}, {0, 1}, {2, 3}, {3, 0}, {kMaxUnits, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.index);
    const DeviceEntry* row = std::as_const(table).At(c.index);
    // The const and the non-const At must give the same row, or both none.
    EXPECT_EQ(table.At(c.index), row);
    if (c.macLast == 0) {
      EXPECT_EQ(row, nullptr);
    } else {
      ASSERT_NE(row, nullptr);
      EXPECT_EQ(row->macAddress, MacOfReply(static_cast<std::uint8_t>(c.macLast)));
    }
  }
}

TEST(DeviceTable, AddFillsTheRowsInOrderAndRefusesASeventeenth) {
  DeviceTable table;
  EXPECT_TRUE(table.Units().empty());
  for (int i = 1; i <= 16; ++i) {
    SCOPED_TRACE(i);
    EXPECT_FALSE(table.Full());
    const DeviceEntry* row = table.Add(Reply(static_cast<std::uint8_t>(i)), kHost);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row, table.At(i - 1));
    EXPECT_EQ(row->macAddress, MacOfReply(static_cast<std::uint8_t>(i)));
    EXPECT_EQ(row->state, kEntryInUse);
    EXPECT_EQ(row->hostIp, kHost);
    EXPECT_EQ(table.Count(), i);
  }
  EXPECT_TRUE(table.Full());

  // The refusal shows as a null result and must leave the count and row 15 as they were.
  EXPECT_EQ(table.Add(Reply(17), kHost), nullptr);
  EXPECT_EQ(table.Count(), 16);
  EXPECT_EQ(table.Units().size(), 16u);
  EXPECT_EQ(table.Find(MacOfReply(17)), nullptr);
  ASSERT_NE(table.At(15), nullptr);
  EXPECT_EQ(table.At(15)->macAddress, MacOfReply(16));  // the last row kept its unit
}

TEST(DeviceTable, FindGivesTheRowOfAFoundUnitWithThatMac) {
  DeviceTable table;
  AddUnits(table, 3);
  const struct {
    std::uint8_t macLast;
    int row;  // -1: none
  } cases[] = {{1, 0}, {3, 2}, {4, -1}, {0, -1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.macLast));
    // At(-1) is null, so a row of -1 expects Find to return null as well.
    EXPECT_EQ(table.Find(MacOfReply(c.macLast)), table.At(c.row));
    EXPECT_EQ(std::as_const(table).Find(MacOfReply(c.macLast)), table.At(c.row));
  }
}

TEST(DeviceTable, ClearEmptiesTheTableAndTheNextUnitTakesRowZero) {
  DeviceTable table;
  AddUnits(table, 2);
  ClearDeviceTable(table);
  EXPECT_EQ(table.Count(), 0);
  EXPECT_TRUE(table.Units().empty());
  EXPECT_EQ(table.At(0), nullptr);
  EXPECT_EQ(table.Find(MacOfReply(1)), nullptr);

  // The length 200 differs from the 191 bytes of the units added before, so a length or content
  // left over from the old row 0 would show. Unit 2 sat in row 1, which now lies beyond the count
  // of one.
  const auto reply = Reply(9, 200);
  const DeviceEntry* row = table.Add(reply, kHost);
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(row, table.At(0));
  EXPECT_EQ(row->recordLength, 200u);
  EXPECT_TRUE(std::equal(reply.begin(), reply.end(), row->record.get()));
  EXPECT_EQ(table.Find(MacOfReply(2)), nullptr);  // nothing of the old rows came back
}

}  // namespace
