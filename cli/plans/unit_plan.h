// A plan for `ln48r apply`: the units it names by MAC and the fields to set
// on each, from a CSV file (a header row of field names, a row per unit, as
// `inventory --format csv` writes it) or a JSON file ({"units": [{"mac",
// "fields": {...}}]} or just the array, as `inventory --format json` writes
// it). Values are read by the rules `set` reads FIELD=VALUE by.
#pragma once

#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "cli/units/record_view.h"

struct PlanEntry {
  MacAddress mac;
  std::string where;  // "line 3" of a CSV plan, "unit 2" of a JSON one
  Edits edits;        // checked; none when the plan changes nothing
};
using Plan = std::vector<PlanEntry>;

// The columns or members `inventory` shows people beside the fields, which a
// plan may carry and which are never written.
inline constexpr std::string_view kShownColumns[] = {"mac", "unitIp", "hostIp", "firmware", "kind"};

// The plan in file order, or every problem in it, each starting with where
// it is: a MAC that is malformed or listed twice, an unknown key, column or
// read-only field, a value `set` would refuse, a key given twice, no unit at
// all. `text` (UTF-8, cli/input_file.h) is JSON when it starts with '{' or
// '[', CSV otherwise. Shared addresses are checked once the units are
// known (cli/plan_addresses.h).
std::variant<Plan, std::vector<std::string>> ReadPlan(const std::string& text);
