// No trace line carries a password: a search with a search password, a
// settings write whose record holds a connection and a search password (and
// whose answer holds them too), and reading a saved search password back,
// all with every trace line kept.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "dialogs/saved_password.h"
#include "protocol/discovery.h"
#include "protocol/result_codes.h"
#include "protocol/settings_write.h"
#include "tests/support/fake_protector.h"
#include "tests/support/sim_lan.h"
#include "tests/support/trace_capture.h"

namespace {

using ln48r::test::SimNetwork;

constexpr char kMac[] = "02:00:00:00:11:01";
constexpr char kSearchPassword[] = "Sq7Kx2Pw";
constexpr char kConnectPassword[] = "Cn4Zt9Rv";
constexpr char kNewSearchPassword[] = "Nw3Yh8Ju";
constexpr wchar_t kSavedPassword[] = L"Sv6Lm1Qe";

TEST(TraceSecrets, NoTraceLineCarriesAPassword) {
  SimNetwork a('A'), b('B');
  ASSERT_TRUE(a.Available()) << "run inside scripts/lan";
  ASSERT_TRUE(a.SetUnits({{.mac = kMac,
                           .ip = a.UnitIp(1),
                           .password = kSearchPassword,
                           .fields = {{"connectPassword", kConnectPassword}, {"connectPasswordEnabled", "1"}}}}))
      << a.LastError();
  ASSERT_TRUE(b.SetUnits({})) << b.LastError();
  std::optional<TraceCapture> capture(std::in_place);

  DeviceTable table;
  std::uint8_t password[kSearchPasswordLength];
  FormatSearchPassword(kSearchPassword, password);
  EXPECT_EQ(ScanLN48(password, table), kResultOk);
  ASSERT_EQ(table.Count(), 1);

  DeviceEntry& unit = table.Units()[0];
  unit.Config().SetText(rec::kSearchPassword, kNewSearchPassword);
  EXPECT_EQ(WriteSettings_LN48(unit), kResultOk);
  EXPECT_EQ(unit.Config().RawText(rec::kSearchPassword), kNewSearchPassword);  // the answer carries it

  const PasswordProtector& protector = ln48r::test::FakeProtector();
  const auto saved = EncodeSavedPassword(kSavedPassword, protector);
  ASSERT_TRUE(saved);
  EXPECT_EQ(DecodeSavedPassword(*saved, protector), kSavedPassword);
  EXPECT_EQ(DecodeSavedPassword(kSavedPassword, protector), kSavedPassword);  // a value kept in plain text
  const std::vector<std::wstring> lines = TraceCapture::Lines();
  capture.reset();
  ClearDeviceTable(table);

  ASSERT_FALSE(lines.empty());  // the exchanges did trace
  const std::wstring secrets[] = {L"Sq7Kx2Pw", L"Cn4Zt9Rv", L"Nw3Yh8Ju", kSavedPassword};
  for (const std::wstring& line : lines)
    for (const std::wstring& secret : secrets)
      EXPECT_EQ(line.find(secret), std::wstring::npos) << "trace line carries a password: " << std::string(line.begin(), line.end());
}

}  // namespace
