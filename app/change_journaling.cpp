/*
 * Turns one change of a unit into two journal entries: the constructor writes the intent before
 * anything is sent, and End writes the outcome through the same record. A failure to write either
 * is only traced, so the command goes on.
 */
#include "app/change_journaling.h"

#include "diagnostics/debug_trace.h"
#include "protocol/address_text.h"
#include "protocol/field_values.h"
#include "protocol/result_codes.h"
#include "version.h"

DesktopChange::DesktopChange(const char* action, const MacAddress& mac, const DeviceEntry* unit, Bytes before,
                             std::optional<JournalFirmware> firmware)
    : record_("LN48R_ConfigTool", LN48R_VERSION_TEXT) {
  if (const auto why = record_.Begin(action, mac, unit ? FormatIpv4(unit->unitIp) : std::string(),
                                     unit ? unit->hostIp : Ipv4{}, std::move(before), std::move(firmware)))
    DebugTrace(L"change journal: the intent of a %S was not written: %S\n", action, why->c_str());
}

void DesktopChange::End(const ProcessOutcome& outcome, Bytes after, const std::vector<const rec::Field*>& kept,
                        std::optional<DeviceConfigBlock> sent) {
  // One kept field is enough to turn a finished write from "done" into "kept".
  const bool taken = outcome.Done() && kept.empty();
  // Not done with a result of 0: the dialog did not run, nothing went out.
  const char* result = outcome.Done()                ? (taken ? "done" : "kept")
                       : outcome.result == kResultOk ? "failed"
                                                     : JournalOutcome(outcome.result);
  std::string detail = outcome.ended == -1 ? "the progress dialog could not run"
                                           : "result " + std::to_string(outcome.result);
  // `after` must hold a whole record here, since the values the unit has now are read from it.
  if (!taken && outcome.Done() && sent) {
    const DeviceConfigBlock now(after.data());
    detail = "the unit kept other values (sent -> now):";
    for (const rec::Field* f : kept)
      detail += " " + std::string(f->name) + ": " + FieldValueText(*f, *sent, false) + " -> " +
                FieldValueText(*f, now, false) + ";";
    // `kept` cannot be empty in this branch, so the last character is the separator of the final
    // field.
    detail.pop_back();
  }
  // The record is handed over only for a finished run; otherwise it says nothing reliable about
  // the unit.
  if (const auto why = record_.End(result, detail, outcome.Done() ? std::move(after) : Bytes{}))
    DebugTrace(L"change journal: an outcome was not written: %S\n", why->c_str());
}
