// The device table's view of the units found: a position is a unit's only
// while it lies below the count.
#include <gtest/gtest.h>

#include <utility>

#include "protocol/device_table.h"

namespace {

TEST(DeviceTable, AtGivesTheRowOfAFoundUnitOnly) {
  DeviceTable table;
  table.unitCount = 3;
  const struct {
    int index;
    const DeviceEntry* row;
  } cases[] = {{-1, nullptr}, {0, &table.entries[0]}, {2, &table.entries[2]}, {3, nullptr}, {kMaxUnits, nullptr}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.index);
    EXPECT_EQ(table.At(c.index), c.row);
    EXPECT_EQ(std::as_const(table).At(c.index), c.row);
  }
}

TEST(DeviceTable, UnitsSpansTheRowsFromTheFirstToTheCount) {
  DeviceTable table;
  EXPECT_TRUE(table.Units().empty());
  table.unitCount = 2;
  EXPECT_EQ(table.Units().data(), table.entries.data());
  EXPECT_EQ(table.Units().size(), 2u);
  table.unitCount = kMaxUnits;
  EXPECT_EQ(std::as_const(table).Units().size(), static_cast<std::size_t>(kMaxUnits));
}

}  // namespace
