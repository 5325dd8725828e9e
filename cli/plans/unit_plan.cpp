/*
 * Turns the text of a plan into a list of units with checked edits, or into the list of what is
 * wrong with it. ReadPlan chooses a reader by the first character that is not blank. ReadCsvPlan
 * and ReadJsonPlan reduce their format to RawEntry values and pass these to Checked with the
 * problems met so far. Checked parses the MACs, tries the values on a scratch record and gives
 * back a plan only when no problem was collected on the way.
 */
#include "cli/plans/unit_plan.h"

#include <algorithm>
#include <map>
#include <memory>

#include "cli/files/csv_text.h"
#include "cli/files/json_input.h"
#include "cli/units/mac_text.h"
#include "protocol/exchange_socket.h"

namespace {

// A unit as the file gives it, before any check.
struct RawEntry {
  std::string where;
  // Empty when a CSV cell is empty, or when a JSON unit has no "mac" or one that is not a string;
  // Checked then reports it as missing.
  std::string mac;
  std::vector<std::pair<std::string, std::string>> values;  // field name, value text
};

bool Shown(std::string_view column) {
  return std::find(std::begin(kShownColumns), std::end(kShownColumns), column) != std::end(kShownColumns);
}

// Checks every entry and collects every problem, so a plan is fixed in one go.
std::variant<Plan, std::vector<std::string>> Checked(std::vector<RawEntry> raw, std::vector<std::string> problems) {
  Plan plan;
  std::map<MacAddress, std::string> macs;  // -> where first listed
  auto record = std::make_unique<std::uint8_t[]>(rec::kRecordSize);
  for (RawEntry& r : raw) {
    const auto complain = [&](const std::string& why) { problems.push_back(r.where + ": " + why); };
    PlanEntry entry{{}, r.where, {}};
    // A bad MAC leaves entry.mac zeroed and the values are still checked; the entry cannot get
    // out, because its problem makes the whole plan be refused.
    if (const auto mac = ParseMac(r.mac)) {
      entry.mac = *mac;
      if (const auto [it, added] = macs.emplace(*mac, r.where); !added)
        complain(FormatMac(*mac) + " is listed already (" + it->second + ")");
    } else {
      complain(r.mac.empty() ? std::string("no MAC address") : "\"" + r.mac + "\" is not a MAC address (" + kMacForms + ")");
    }
    // One buffer serves every entry, so it is cleared for each: a value is tried against blank
    // data and this entry's earlier values, not those of the unit before.
    std::fill_n(record.get(), rec::kRecordSize, 0);
    DeviceConfigBlock scratch(record.get());
    for (auto& [name, value] : r.values) {
      auto edit = EditOf(name, std::move(value), Acceptance::Pages);
      if (const auto* why = std::get_if<std::string>(&edit)) {
        complain(*why);
        continue;
      }
      FieldEdit& e = std::get<FieldEdit>(edit);
      if (auto why = ApplyFieldText(*e.field, e.value, scratch, e.acceptance)) {
        complain(*why);
        continue;
      }
      entry.edits.push_back(std::move(e));
    }
    plan.push_back(std::move(entry));
  }
  // Nothing to do is a mistake (a wrong file, a filter that left nothing),
  // not a search of the whole network.
  if (plan.empty() && problems.empty()) problems.push_back("the plan names no unit");
  if (!problems.empty()) return problems;
  return plan;
}

std::variant<Plan, std::vector<std::string>> ReadCsvPlan(const std::string& text) {
  auto parsed = ParseCsv(text);
  if (const auto* why = std::get_if<std::string>(&parsed)) return std::vector<std::string>{*why};
  const std::vector<CsvRecord>& rows = std::get<std::vector<CsvRecord>>(parsed);
  if (rows.empty()) return std::vector<std::string>{"the plan is empty: a header row of field names comes first"};
  const CsvRecord& header = rows.front();
  const std::string at = "line " + std::to_string(header.line) + ": ";
  std::vector<std::string> problems;
  // One past the last column stands for "no mac column found".
  std::size_t macColumn = header.cells.size();
  for (std::size_t i = 0; i < header.cells.size(); ++i) {
    const std::string& name = header.cells[i];
    // Searches only the cells left of this one, so a name given twice is reported once, at its
    // second place.
    if (std::find(header.cells.begin(), header.cells.begin() + i, name) != header.cells.begin() + i)
      problems.push_back(at + "column " + name + " appears twice");
    // EditOf gets an empty value because only the column name is in question: a name it refuses is
    // reported once here, not again for each row.
    if (name == "mac") macColumn = i;
    else if (!Shown(name))
      if (auto edit = EditOf(name, {}, Acceptance::Pages); const auto* why = std::get_if<std::string>(&edit))
        problems.push_back(at + *why);
  }
  if (macColumn == header.cells.size()) problems.push_back(at + "no \"mac\" column naming each unit");
  // Rows are read by column position, and without a mac column macColumn would index past the
  // cells.
  if (!problems.empty()) return problems;

  std::vector<RawEntry> raw;
  for (auto row = rows.begin() + 1; row != rows.end(); ++row) {
    const std::string where = "line " + std::to_string(row->line);
    // Equal counts make the indexing by header column below valid; a row that differs is reported
    // and skipped, and the rows after it are still read.
    if (row->cells.size() != header.cells.size()) {
      problems.push_back(where + ": " + std::to_string(row->cells.size()) + " cells where the header has " +
                         std::to_string(header.cells.size()));
      continue;
    }
    RawEntry entry{where, row->cells[macColumn], {}};
    // An empty cell yields no edit, so a CSV plan cannot blank a field.
    for (std::size_t i = 0; i < header.cells.size(); ++i)
      if (!row->cells[i].empty() && !Shown(header.cells[i])) entry.values.emplace_back(header.cells[i], row->cells[i]);
    raw.push_back(std::move(entry));
  }
  return Checked(std::move(raw), std::move(problems));
}

std::variant<Plan, std::vector<std::string>> ReadJsonPlan(const std::string& text) {
  auto parsed = ParseJsonInput(text);
  if (const auto* why = std::get_if<std::string>(&parsed)) return std::vector<std::string>{*why};
  const Json& document = std::get<Json>(parsed);
  // Beside the units, the members of the report `inventory` printed.
  if (document.is_object())
    if (const auto key = UnknownKey(document, {"units", "result", "error"}))
      return std::vector<std::string>{"unknown key \"" + *key + "\" beside \"units\""};
  const Json& units = document.is_object() && document.contains("units") ? document["units"] : document;
  if (!units.is_array())
    return std::vector<std::string>{"the plan is neither {\"units\": [...]} nor an array of units"};
  std::vector<RawEntry> raw;
  std::vector<std::string> problems;
  for (std::size_t i = 0; i < units.size(); ++i) {
    const Json& unit = units[i];
    RawEntry entry{"unit " + std::to_string(i + 1), {}, {}};
    if (!unit.is_object()) {
      problems.push_back(entry.where + ": not an object {\"mac\", \"fields\"}");
      continue;
    }
    if (const auto key = UnknownKey(unit, {"mac", "fields", "unitIp", "hostIp", "firmware", "kind", "duplicate",
                                             "duplicateAddress", "sharesAddressWith"}))
      problems.push_back(entry.where + ": unknown key \"" + *key + "\"" +
                         (rec::FindField(*key) ? " (a field goes inside \"fields\")" : ""));
    if (unit.contains("mac") && unit["mac"].is_string()) entry.mac = unit["mac"].get<std::string>();
    // A missing "fields" counts as an empty object and gives a unit with no edits, while an
    // explicit null is refused below.
    const Json fields = unit.value("fields", Json::object());
    if (!fields.is_object()) problems.push_back(entry.where + ": \"fields\" is not an object");
    else
      for (const auto& [name, value] : fields.items()) {
        if (value.is_null()) continue;  // left as is, like an empty CSV cell
        if (const auto v = JsonValueText(value)) entry.values.emplace_back(name, *v);
        else problems.push_back(entry.where + ": " + name + ": value " + value.dump() + " is not a text, number or true/false");
      }
    // Pushed even after a complaint about its keys or fields, so that Checked adds what is wrong
    // with its MAC and values.
    raw.push_back(std::move(entry));
  }
  return Checked(std::move(raw), std::move(problems));
}

}  // namespace

std::variant<Plan, std::vector<std::string>> ReadPlan(const std::string& text) {
  const std::string_view body = text;
  // Blanks are skipped for the choice alone: the reader gets the full text. A text with nothing
  // else goes to ReadCsvPlan.
  const std::size_t first = body.find_first_not_of(" \t\r\n");
  if (first != std::string_view::npos && (body[first] == '{' || body[first] == '['))
    return ReadJsonPlan(std::string(body));
  return ReadCsvPlan(std::string(body));
}
