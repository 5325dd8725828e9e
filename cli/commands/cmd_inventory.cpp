// ln48r inventory: one search, then every unit found with the settings a
// technician commissions, as a table, CSV or JSON. The CSV and the JSON are
// plans `apply` reads back.
#include <algorithm>
#include <cstdio>
#include <memory>
#include <string_view>

#include <CLI/CLI.hpp>

#include "cli/command_options.h"
#include "cli/command_report.h"
#include "cli/commands.h"
#include "cli/files/csv_text.h"
#include "cli/exit_status.h"
#include "cli/units/mac_text.h"
#include "cli/files/output_file.h"
#include "cli/units/password_source.h"
#include "cli/units/record_view.h"
#include "cli/units/shared_address.h"
#include "cli/terminal/standard_output.h"
#include "cli/terminal/stop_signal.h"
#include "cli/plans/unit_plan.h"
#include "cli/units/unit_search.h"
#include "protocol/exchange_socket.h"
#include "protocol/result_codes.h"

namespace {

struct InventoryOptions {
  PasswordOptions password;
  bool quiet = false, json = false, quick = false, wide = false;
  std::string format;  // none given: table, or json with --json, or wide with --wide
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
// So does one whose localIp another unit of the listing holds too.
std::vector<std::string> Cells(const DeviceEntry& unit, bool duplicate, bool sharedAddress, bool exact) {
  std::vector<std::string> cells{FormatMac(unit.macAddress), FormatIpv4(unit.unitIp), FormatIpv4(unit.hostIp),
                                 std::to_string(unit.fwMajor) + "." + std::to_string(unit.fwMinor),
                                 std::string(IsLN48Kind(unit.Config().deviceKind()) ? "LN48R" : "LN46") +
                                     (duplicate ? " (duplicate MAC)" : "") +
                                     (sharedAddress ? " (duplicate address)" : "")};
  for (const rec::Field* f : kColumns)
    cells.push_back(exact ? PlanValue(*f, unit).value_or("") : FieldToSetText(*f, unit.Config()));
  return cells;
}

std::vector<std::string> Header() {
  std::vector<std::string> header(std::begin(kShownColumns), std::end(kShownColumns));
  for (const rec::Field* f : kColumns) header.emplace_back(f->name);
  return header;
}

// The default table's columns, by header name: what tells the units apart
// and the fields most looked at, in 80 columns whatever the values (a MAC,
// an address, a version, a mode, a port, a rate).
constexpr std::string_view kNarrowColumns[] = {"mac", "unitIp", "firmware", "opMode", "localPort", "baudCode"};

// The rows cut to the narrow columns.
std::vector<std::vector<std::string>> Narrowed(const std::vector<std::vector<std::string>>& rows) {
  std::vector<std::size_t> keep;
  for (std::size_t i = 0; i < rows.front().size(); ++i)
    if (std::ranges::find(kNarrowColumns, rows.front()[i]) != std::end(kNarrowColumns)) keep.push_back(i);
  std::vector<std::vector<std::string>> narrow;
  for (const auto& row : rows) {
    narrow.emplace_back();
    for (std::size_t i : keep) narrow.back().push_back(row[i]);
  }
  return narrow;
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
Json UnitJson(const DeviceEntry& unit, bool duplicate, const std::vector<std::string>& sharers) {
  const std::vector<std::string> cells = Cells(unit, false, false, true);
  Json json = Json::object();
  for (std::size_t i = 0; i < std::size(kShownColumns); ++i) json[std::string(kShownColumns[i])] = cells[i];
  Json fields = Json::object();
  for (const rec::Field* f : kColumns)
    fields[std::string(f->name)] = PlanValue(*f, unit) ? FieldToJson(*f, unit.Config()) : Json(nullptr);
  json["duplicate"] = duplicate;
  json["duplicateAddress"] = !sharers.empty();
  if (!sharers.empty()) json["sharesAddressWith"] = sharers;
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
  std::vector<std::string> notes;  // the narrow table's marks, under it
  const std::vector<ListedUnit> listed = ListedUnits();
  for (const auto& [e, duplicate] : listed) {
    const std::vector<std::string> sharers = HolderMacs(listed, *e);
    units.push_back(UnitJson(*e, duplicate, sharers));
    rows.push_back(Cells(*e, duplicate, !sharers.empty(), o.format == "csv"));
    const std::string mac = FormatMac(e->macAddress);
    if (duplicate)
      notes.push_back(mac + " at " + FormatIpv4(e->unitIp) + " through " + FormatIpv4(e->hostIp) +
                      ": duplicate MAC");
    if (!sharers.empty())
      notes.push_back(mac + ": duplicate address " + FormatIpv4(e->Config().localIp()) + ", shared with " +
                      CommaJoined(sharers));
  }
  const std::size_t found = units.size();
  report.payload()["units"] = std::move(units);  // a thousand units: no second copy
  if (o.format == "csv")
    for (const auto& row : rows) std::fputs(CsvRow(row).c_str(), stdout);
  else if ((o.format == "table" || o.format == "wide") && rows.size() == 1 && result == kResultOk && !Stopped())
    std::printf("no units found (%s); %s\n", SilentUnitsHint(o.password).c_str(), kDoctorHint);
  else if (o.format == "wide")
    PrintTable(rows);
  else if (o.format == "table") {
    PrintTable(Narrowed(rows));
    for (const std::string& note : notes) std::puts(note.c_str());
  }
  FlushOutput();
  return SearchEnded(report, result, found);
}

int RunInventory(InventoryOptions& o) {
  if (o.json && !o.format.empty() && o.format != "json")
    return CommandReport(true).Fail(kExitUsage, std::nullopt, "--json asks for JSON, --format for " + o.format);
  if (o.wide && !o.format.empty() && o.format != "wide")
    return CommandReport(o.json).Fail(kExitUsage, std::nullopt, "--wide asks for the wide table, --format for " + o.format);
  if (o.json && o.wide) return CommandReport(true).Fail(kExitUsage, std::nullopt, "--json asks for JSON, --wide for a table");
  // -o names a file; a technician used to other tools may mean the table.
  if (o.file == "wide")
    return CommandReport(o.json).Fail(kExitUsage, std::nullopt,
                                      "-o takes a file to write: give --wide for every column, or -o ./wide for a "
                                      "file of that name");
  if (o.format.empty()) o.format = o.json ? "json" : o.wide ? "wide" : "table";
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
  cmd->add_option("--format", o->format, "table (the default, 80 columns), wide (every column), csv or json")
      ->type_name("table|wide|csv|json")
      ->check(CLI::Validator(
          [](const std::string& text) {
            return text == "table" || text == "wide" || text == "csv" || text == "json"
                       ? std::string()
                       : "\"" + text + "\" is not a format: table, wide, csv or json";
          },
          "", "format"));
  cmd->add_flag("--json", o->json, "the same as --format json");
  cmd->add_flag("--wide", o->wide, "the table with every column (the same as --format wide)");
  cmd->add_flag("-q,--quiet", o->quiet, "no status line on the terminal");
  cmd->add_flag("--quick", o->quick, "search as `search --quick` does: done in under 2 s, may miss a slow unit");
  AddOutputFileOption(*cmd, o->file);
  AddVerboseOption(*cmd);
  cmd->footer(
      "One search (about 9 s), then a row per unit. The table fits 80 columns: mac, unitIp, firmware,\n"
      "opMode, localPort and baudCode, and under it a line for each unit marked as below. --wide (or\n"
      "--format wide), the CSV and the JSON give every column: mac, unitIp, hostIp, firmware, kind, and the\n"
      "fields opMode, localIp, subnetMask, gateway, localPort, serverIp, serverPort, baudCode, dataBits,\n"
      "parity, stopBits, flowControl and dhcp, named and written as `set` takes them.\n"
      "--format csv writes RFC 4180 CSV with a header row; --format json (or --json) one object {\"result\",\n"
      "\"units\": [{\"mac\", \"unitIp\", \"hostIp\", \"firmware\", \"kind\", \"fields\": {...}}]}, each field\n"
      "as `get --json` gives it (numbers, true/false, {\"value\", \"name\"} for codes). Both are plans for\n"
      "`ln48r apply`: edit the cells to change and apply the file; as written they change nothing. A value\n"
      "a unit holds that `set` would refuse (a DHCP unit's 0.0.0.0, a code no page offers) is left empty\n"
      "in the CSV and null in the JSON, which a plan reads as \"leave as it is\".\n"
      "A MAC that answers through two interfaces with different settings gets a row per place, marked\n"
      "\"duplicate MAC\" (in the kind cell of the wide table and the CSV; \"duplicate\": true in the JSON);\n"
      "`apply` refuses a plan that lists a MAC twice, so such a listing must be cut down to the one meant\n"
      "before it is applied. Units whose localIp another unit found holds too are marked \"duplicate\n"
      "address\" (\"duplicateAddress\": true and \"sharesAddressWith\": [MAC...] in the JSON).\n"
      "Ctrl-C stops the search and still lists the units found (exit 130).");
  cmd->callback([o, &status] { status = RunInventory(*o); });
}
