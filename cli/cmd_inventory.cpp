// ln48r inventory: one search, then every unit found with the settings a
// technician commissions, as a table, CSV or JSON. The CSV and the JSON are
// plans `apply` reads back.
#include <algorithm>
#include <cstdio>
#include <memory>

#include <CLI/CLI.hpp>

#include "cli/command_options.h"
#include "cli/command_report.h"
#include "cli/commands.h"
#include "cli/csv_text.h"
#include "cli/exit_status.h"
#include "cli/mac_text.h"
#include "cli/output_file.h"
#include "cli/password_source.h"
#include "cli/record_view.h"
#include "cli/standard_output.h"
#include "cli/stop_signal.h"
#include "cli/unit_plan.h"
#include "cli/unit_search.h"
#include "protocol/exchange_socket.h"
#include "protocol/result_codes.h"

namespace {

struct InventoryOptions {
  PasswordOptions password;
  bool quiet = false, json = false, quick = false;
  std::string format;  // none given: table, or json with --json
  std::string file;
};

// The fields shown after kShownColumns, by the names `set` takes.
constexpr const rec::Field* kColumns[] = {
    &rec::kOpMode,   &rec::kLocalIp,  &rec::kSubnetMask, &rec::kGateway,  &rec::kLocalPort,
    &rec::kServerIp, &rec::kServerPort, &rec::kBaudCode, &rec::kDataBits, &rec::kParity,
    &rec::kStopBits, &rec::kFlowControl, &rec::kDhcp};

// A field's value as `set` reads it, or nullopt for one the unit holds but
// `set` would refuse (a DHCP unit's 0.0.0.0, a code the table does not
// know): left out, a plan made from the listing leaves it as it is.
std::optional<std::string> PlanValue(const rec::Field& f, const DeviceEntry& unit) {
  const std::string text = FieldToSetText(f, unit.Config());
  std::uint8_t scratch[rec::kRecordSize] = {};
  if (ApplyFieldText(f, text, DeviceConfigBlock(scratch), Acceptance::Pages)) return std::nullopt;
  return text;
}

// One unit's cells in column order; `exact` leaves refused values empty.
// A duplicate (its MAC answers in another place with other settings) says
// so in the kind cell, which is for people and never written.
std::vector<std::string> Cells(const DeviceEntry& unit, bool duplicate, bool exact) {
  std::vector<std::string> cells{FormatMac(unit.macAddress), FormatIpv4(unit.unitIp), DottedAddress(unit.hostIp).data(),
                                 std::to_string(unit.fwMajor) + "." + std::to_string(unit.fwMinor),
                                 std::string(IsLN48Kind(unit.Config().deviceKind()) ? "LN48R" : "LN46") +
                                     (duplicate ? " (duplicate MAC)" : "")};
  for (const rec::Field* f : kColumns)
    cells.push_back(exact ? PlanValue(*f, unit).value_or("") : FieldToSetText(*f, unit.Config()));
  return cells;
}

std::vector<std::string> Header() {
  std::vector<std::string> header(std::begin(kShownColumns), std::end(kShownColumns));
  for (const rec::Field* f : kColumns) header.emplace_back(f->name);
  return header;
}

void PrintTable(const std::vector<std::vector<std::string>>& rows) {
  std::vector<std::size_t> widths(rows.front().size(), 0);
  for (const auto& row : rows)
    for (std::size_t i = 0; i < row.size(); ++i) widths[i] = std::max(widths[i], row[i].size());
  for (const auto& row : rows) {
    std::string line;
    for (std::size_t i = 0; i < row.size(); ++i) line += row[i] + std::string(widths[i] - row[i].size() + 2, ' ');
    line.erase(line.find_last_not_of(' ') + 1);
    std::puts(line.c_str());
  }
}

// The fields in the shape `get --json` gives them; null for a value `set`
// would refuse, which a plan reads as "leave as it is".
Json UnitJson(const DeviceEntry& unit, bool duplicate) {
  const std::vector<std::string> cells = Cells(unit, false, true);
  Json json = Json::object();
  for (std::size_t i = 0; i < std::size(kShownColumns); ++i) json[std::string(kShownColumns[i])] = cells[i];
  Json fields = Json::object();
  for (const rec::Field* f : kColumns)
    fields[std::string(f->name)] = PlanValue(*f, unit) ? FieldToJson(*f, unit.Config()) : Json(nullptr);
  json["duplicate"] = duplicate;
  json["fields"] = fields;
  return json;
}

int ListUnits(InventoryOptions& o, CommandReport& report) {
  if (auto why = ResolvePassword(o.password)) return report.Fail(kExitUsage, std::nullopt, *why);
  const OutputOptions signs{report.json(), o.quiet};
  const std::int32_t result =
      SearchUnits(o.password.text, o.quick ? QuickSearch(kQuickListenMs) : kFullSearch, signs.SignsOfLife());
  // The units found so far are listed however the search ended.
  Json units = Json::array();
  std::vector<std::vector<std::string>> rows{Header()};
  for (const auto& [e, duplicate] : ListedUnits()) {
    units.push_back(UnitJson(*e, duplicate));
    rows.push_back(Cells(*e, duplicate, o.format == "csv"));
  }
  const std::size_t found = units.size();
  report.payload()["units"] = std::move(units);  // a thousand units: no second copy
  if (o.format == "csv")
    for (const auto& row : rows) std::fputs(CsvRow(row).c_str(), stdout);
  else if (o.format == "table" && rows.size() == 1 && result == kResultOk && !Stopped())
    std::printf("no units found (%s)\n", SilentUnitsHint(o.password).c_str());
  else if (o.format == "table")
    PrintTable(rows);
  FlushOutput();
  return SearchEnded(report, result, found);
}

int RunInventory(InventoryOptions& o) {
  if (o.json && !o.format.empty() && o.format != "json")
    return CommandReport(true).Fail(kExitUsage, std::nullopt, "--json asks for JSON, --format for " + o.format);
  if (o.format.empty()) o.format = o.json ? "json" : "table";
  CommandReport report(o.format == "json");
  OutputFile file(o.file, false);  // never a password in it
  if (const auto& why = file.Problem()) return report.Fail(kExitUsage, std::nullopt, *why);
  return file.Finish(ListUnits(o, report));
}

}  // namespace

void AddInventoryCommand(CLI::App& app, int& status) {
  auto o = std::make_shared<InventoryOptions>();
  CLI::App* cmd = app.add_subcommand("inventory", "list every unit found with its address and serial settings");
  AddPasswordOptions(*cmd, o->password, false);
  cmd->add_option("--format", o->format, "table (the default), csv or json")
      ->type_name("FORMAT")
      ->check(CLI::IsMember({"table", "csv", "json"}));
  cmd->add_flag("--json", o->json, "the same as --format json");
  cmd->add_flag("-q,--quiet", o->quiet, "no status line on the terminal");
  cmd->add_flag("--quick", o->quick, "search as `search --quick` does: done in under 2 s, may miss a slow unit");
  AddOutputFileOption(*cmd, o->file);
  AddVerboseOption(*cmd);
  cmd->footer(
      "One search (about 9 s), then a row per unit: mac, unitIp, hostIp, firmware, kind, and the fields\n"
      "opMode, localIp, subnetMask, gateway, localPort, serverIp, serverPort, baudCode, dataBits, parity,\n"
      "stopBits, flowControl and dhcp, named and written as `set` takes them.\n"
      "--format csv writes RFC 4180 CSV with a header row; --format json (or --json) one object {\"result\",\n"
      "\"units\": [{\"mac\", \"unitIp\", \"hostIp\", \"firmware\", \"kind\", \"fields\": {...}}]}, each field\n"
      "as `get --json` gives it (numbers, true/false, {\"value\", \"name\"} for codes). Both are plans for\n"
      "`ln48r apply`: edit the cells to change and apply the file; as written they change nothing. A value\n"
      "a unit holds that `set` would refuse (a DHCP unit's 0.0.0.0, a code no page offers) is left empty\n"
      "in the CSV and null in the JSON, which a plan reads as \"leave as it is\".\n"
      "A MAC that answers through two interfaces with different settings gets a row per place, its kind\n"
      "marked \"(duplicate MAC)\" (\"duplicate\": true in the JSON); `apply` refuses a plan that lists a MAC\n"
      "twice, so such a listing must be cut down to the one meant before it is applied.\n"
      "Ctrl-C stops the search and still lists the units found (exit 130).");
  cmd->callback([o, &status] { status = RunInventory(*o); });
}
