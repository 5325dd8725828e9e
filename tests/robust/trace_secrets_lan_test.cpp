// No trace line carries a password: a search with a search password, a
// settings write whose record holds a connection and a search password (and
// whose answer holds them too), and reading a saved search password back,
// all with a sink catching every trace line.
#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

#include "diagnostics/debug_trace.h"
#include "dialogs/saved_password.h"
#include "protocol/discovery.h"
#include "protocol/result_codes.h"
#include "protocol/settings_write.h"
#include "tests/support/fake_protector.h"
#include "tests/support/sim_lan.h"

namespace {

using ln48r::test::SimNetwork;

constexpr char kMac[] = "02:00:00:00:11:01";
constexpr char kSearchPassword[] = "Sq7Kx2Pw";
constexpr char kConnectPassword[] = "Cn4Zt9Rv";
constexpr char kNewSearchPassword[] = "Nw3Yh8Ju";
constexpr wchar_t kSavedPassword[] = L"Sv6Lm1Qe";

std::mutex g_mutex;
std::vector<std::wstring> g_lines;
void Collect(const std::wstring& line) {
  std::lock_guard lock(g_mutex);
  g_lines.push_back(line);
}

TEST(TraceSecrets, NoTraceLineCarriesAPassword) {
  SimNetwork a('A'), b('B');
  ASSERT_TRUE(a.Available()) << "run inside scripts/lan";
  ASSERT_TRUE(a.SetUnits({{.mac = kMac,
                           .ip = a.UnitIp(1),
                           .password = kSearchPassword,
                           .fields = {{"connectPassword", kConnectPassword}, {"connectPasswordEnabled", "1"}}}}))
      << a.LastError();
  ASSERT_TRUE(b.SetUnits({})) << b.LastError();
  SetDebugTraceSink(Collect);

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
  SetDebugTraceSink(nullptr);
  ClearDeviceTable(table);

  ASSERT_FALSE(g_lines.empty());  // the exchanges did trace
  const std::wstring secrets[] = {L"Sq7Kx2Pw", L"Cn4Zt9Rv", L"Nw3Yh8Ju", kSavedPassword};
  for (const std::wstring& line : g_lines)
    for (const std::wstring& secret : secrets)
      EXPECT_EQ(line.find(secret), std::wstring::npos) << "trace line carries a password: " << std::string(line.begin(), line.end());
}

}  // namespace
