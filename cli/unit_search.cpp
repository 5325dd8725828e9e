#include "cli/unit_search.h"

#include "cli/exit_status.h"
#include "cli/mac_text.h"
#include "cli/stop_signal.h"
#include "cli/terminal.h"
#include "protocol/discovery.h"
#include "protocol/result_codes.h"

namespace {

class SearchStatus final : public ExchangeObserver {
public:
  explicit SearchStatus(bool enabled) : line_(enabled) {}
  void OnSearchProgress(std::uint32_t hostIp, int unitsFound) override {
    line_.Show("searching through " + std::string(DottedAddress(hostIp).data()) + ": " +
               std::to_string(unitsFound) + (unitsFound == 1 ? " unit" : " units") + " found");
  }

private:
  StatusLine line_;
};

}  // namespace

std::int32_t SearchUnits(const std::string& password, bool showStatus) {
  ClearDeviceTable();
  std::uint8_t formatted[kSearchPasswordLength];
  FormatSearchPassword(password.c_str(), formatted);
  SearchStatus status(showStatus);
  return ScanLN48(formatted, g_DeviceTable, CtrlCStop(), &status);
}

std::variant<DeviceEntry*, int> FindUnit(const MacAddress& mac, const std::string& password, bool showStatus,
                                         CommandReport& report) {
  const std::int32_t result = SearchUnits(password, showStatus);
  if (Stopped()) return StoppedBeforeSending(report);
  for (DeviceEntry& entry : g_DeviceTable.Units())
    if (entry.macAddress == mac) return &entry;
  std::string why = "unit " + MacText(mac) + " not found by the search";
  if (result != kResultOk) why += ": " + ResultText(result);
  return report.Fail(kExitFailed, result != kResultOk ? result : kResultNoReply, why);
}

int StoppedBeforeSending(CommandReport& report) {
  return report.Fail(kExitStopped, kResultStopped, "stopped by Ctrl-C; nothing was sent to the unit");
}
