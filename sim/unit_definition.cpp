/*
 * Turns JSON into checked unit definitions and push requests. ParseSetup hands each entry of
 * "units" to ParseUnit, and ParseUnitOption first builds a JSON object from its key=value text and
 * then takes the same path, so both sources obey the same limits. The Read helpers share one
 * contract: an absent key succeeds and leaves the default, while a bad value sets `error` and
 * returns false. One failure rejects the whole input, with no partial result.
 */
#include "sim/unit_definition.h"

#include <algorithm>
#include <charconv>
#include <cstdio>

namespace sim {

namespace {

using nlohmann::json;

// Searched both ways, by ReadName and by ReplyFaultName. The empty name lets a file spell out "no
// fault" as "".
constexpr std::pair<ReplyFault, std::string_view> kFaultNames[] = {
    {ReplyFault::None, ""},          {ReplyFault::Silent, "silent"},
    {ReplyFault::Short, "short"},    {ReplyFault::Ln46, "ln46"},
    {ReplyFault::OtherMac, "other-mac"}, {ReplyFault::Prefix, "prefix"},
    {ReplyFault::ZeroPrefix, "zero-prefix"}, {ReplyFault::Oversize, "oversize"},
};

// Accept is listed twice so that both "" and "accept" select it.
constexpr std::pair<TcpMode, std::string_view> kTcpNames[] = {
    {TcpMode::Accept, ""},
    {TcpMode::Accept, "accept"},
    {TcpMode::Refuse, "refuse"},
    {TcpMode::NeverAccept, "never-accept"},
    {TcpMode::Reset, "reset"},
    {TcpMode::Stall, "stall"},
};

constexpr std::string_view kRequestTags[] = {"FOND", "SETS", "REST", "FIRM"};

// Units-file values may be numbers or numeric text (the --unit option gives text).
std::optional<int> IntValue(const json& v) {
  if (v.is_number_integer()) return v.get<int>();
  // Lets "keepSettings": true pass a 0..1 range. The text "true" from --unit is not a boolean and
  // is refused below.
  if (v.is_boolean()) return v.get<bool>() ? 1 : 0;
  if (!v.is_string()) return std::nullopt;
  const std::string s = v.get<std::string>();
  int value = 0;
  // Decimal only, and the whole text must be used up: "12" gives 12, while "12ms", "0x10" and ""
  // are refused.
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
  if (ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
  return value;
}

// dump() would put quotes around a string, so strings are taken as they are; a number such as 4321
// becomes "4321".
std::string TextValue(const json& v) { return v.is_string() ? v.get<std::string>() : v.dump(); }

// Both limits are inclusive, and `out` is written only once the value has passed them.
bool ReadInt(const json& unit, const char* key, int low, int high, int& out, std::string& error) {
  if (!unit.contains(key)) return true;
  const auto v = IntValue(unit.at(key));
  if (!v || *v < low || *v > high) {
    error = std::string("\"") + key + "\" must be a whole number from " + std::to_string(low) + " to " +
            std::to_string(high);
    return false;
  }
  out = *v;
  return true;
}

bool ReadFirmwareVersion(const json& unit, UnitDefinition& def, std::string& error) {
  if (!unit.contains("fw")) return true;
  const std::string text = TextValue(unit.at("fw"));
  unsigned major = 0, minor = 0;
  char tail = 0;
  // The %c is there to catch trailing text: "1.4" converts two items and passes, "1.4b" converts
  // three and "1" only one. A bare JSON number loses its trailing zero, so 1.10 arrives as "1.1"
  // and gives minor 1; minor 10 needs the string "1.10".
  if (std::sscanf(text.c_str(), "%u.%u%c", &major, &minor, &tail) != 2 || major > 255 || minor > 255) {
    error = "\"fw\" must look like 1.4 (two numbers 0..255)";
    return false;
  }
  def.fwMajor = static_cast<int>(major);
  def.fwMinor = static_cast<int>(minor);
  return true;
}

bool ReadFields(const json& unit, UnitDefinition& def, std::string& error) {
  if (!unit.contains("fields")) return true;
  const json& fields = unit.at("fields");
  if (!fields.is_object()) {
    error = "\"fields\" must be an object of record field names and values";
    return false;
  }
  for (const auto& [name, value] : fields.items()) {
    // FactoryRecord looks the name up again and dereferences the result, so an unknown name has to
    // stop here.
    if (!rec::FindField(name)) {
      error = "unknown record field \"" + name + "\"";
      return false;
    }
    def.fields.emplace_back(name, TextValue(value));
  }
  return true;
}

bool ReadFaultOn(const json& unit, UnitDefinition& def, std::string& error) {
  if (!unit.contains("faultOn")) return true;
  std::vector<std::string> tags;
  const json& v = unit.at("faultOn");
  if (v.is_array()) {
    for (const json& t : v) tags.push_back(TextValue(t));
  } else {
    const std::string joined = TextValue(v);
    std::size_t start = 0;
    // "FOND+SETS" yields FOND with start moving to 5, then SETS with start moving to 10, past the
    // size of 9. The <= also turns an empty text or a trailing '+' into an empty tag, which the
    // check below refuses; an empty array, by contrast, passes and means all requests.
    while (start <= joined.size()) {
      const std::size_t plus = std::min(joined.find('+', start), joined.size());
      tags.push_back(joined.substr(start, plus - start));
      start = plus + 1;
    }
  }
  for (const std::string& t : tags) {
    if (std::find(std::begin(kRequestTags), std::end(kRequestTags), t) == std::end(kRequestTags)) {
      error = "\"faultOn\" takes the request tags FOND, SETS, REST, FIRM; not \"" + t + "\"";
      return false;
    }
  }
  def.faultOn = std::move(tags);
  return true;
}

// Names match exactly, case included, and the first match wins.
template <typename Enum, std::size_t N>
bool ReadName(const json& unit, const char* key, const std::pair<Enum, std::string_view> (&names)[N], Enum& out,
              std::string& error) {
  if (!unit.contains(key)) return true;
  const std::string text = TextValue(unit.at(key));
  for (const auto& [value, name] : names) {
    if (name == text) {
      out = value;
      return true;
    }
  }
  error = std::string("unknown \"") + key + "\" value \"" + text + "\"";
  return false;
}

// Floods take a whole core: they stop by themselves.
constexpr int kLongestFloodMs = 30000;

bool ReadScps(const json& unit, UnitDefinition& def, std::string& error) {
  if (unit.contains("scpsTo")) def.scpsTo = TextValue(unit.at("scpsTo"));
  if (unit.contains("scpsChars")) def.scpsChars = TextValue(unit.at("scpsChars"));
  if (!ReadInt(unit, "scpsIntervalMs", 0, 3600000, def.scpsIntervalMs, error)) return false;
  // Checked after both keys are read. Without an interval, scpsTo is kept as given and its form is
  // not looked at.
  if (def.scpsIntervalMs > 0 && !ParseIpv4(def.scpsTo)) {
    error = "\"scpsIntervalMs\" needs \"scpsTo\", a host address";
    return false;
  }
  return true;
}

// Every key read by ParseUnit and its helpers must also be listed here, or ParseUnit refuses a
// unit that uses it.
const std::vector<std::string> kUnitKeys = {
    "mac",   "ip",       "password", "kind",          "fw",            "recordLength",  "fields",
    "fault", "faultArg", "faultOn",  "thenAnswer",    "flood",         "delayMs",       "repeat",
    "floodMs", "tcp",   "tcpResetAfter", "scpsTo", "scpsIntervalMs", "scpsChars", "keepSettings"};

}  // namespace

bool UnitDefinition::FaultAppliesTo(std::string_view tag) const {
  return faultOn.empty() || std::find(faultOn.begin(), faultOn.end(), tag) != faultOn.end();
}

std::string_view ReplyFaultName(ReplyFault f) {
  for (const auto& [value, name] : kFaultNames)
    if (value == f) return name;
  return "";
}

std::optional<UnitDefinition> ParseUnit(const json& unit, std::string& error) {
  if (!unit.is_object()) {
    error = "a unit must be a JSON object";
    return std::nullopt;
  }
  // A misspelt key is an error; otherwise the setting would silently keep its default.
  for (const auto& [key, value] : unit.items()) {
    if (std::find(kUnitKeys.begin(), kUnitKeys.end(), key) == kUnitKeys.end()) {
      error = "unknown unit key \"" + key + "\"";
      return std::nullopt;
    }
  }
  UnitDefinition def;
  // The JSON library keeps object keys sorted, so units that differ only in spacing or key order
  // give the same text here.
  def.jsonText = unit.dump();
  // Read before the other settings because later messages name the unit by its MAC.
  const auto mac = unit.contains("mac") ? ParseMac(TextValue(unit.at("mac"))) : std::nullopt;
  if (!mac) {
    error = "a unit needs \"mac\" like 02:00:00:00:00:01";
    return std::nullopt;
  }
  def.mac = *mac;
  const auto ip = unit.contains("ip") ? ParseIpv4(TextValue(unit.at("ip"))) : std::nullopt;
  if (!ip) {
    error = "unit " + FormatMac(def.mac) + " needs \"ip\" like 10.203.1.10";
    return std::nullopt;
  }
  def.ip = *ip;
  if (unit.contains("password")) def.password = TextValue(unit.at("password"));
  // size() counts bytes, so a character outside ASCII takes up more than one of the eight.
  if (def.password.size() > 8) {
    error = "\"password\" has at most 8 characters";
    return std::nullopt;
  }
  // ReadInt fills ints, so these two flags are read as 0 or 1 here and turned into bools at the
  // end.
  int then = 0, keep = 0;
  // The && chain stops at the first failure, so `error` describes that one. The lower limit of 191
  // for recordLength is what FactoryRecord relies on.
  const bool ok = ReadInt(unit, "kind", 0, 255, def.deviceKind, error) && ReadFirmwareVersion(unit, def, error) &&
                  ReadInt(unit, "recordLength", 191, 2047, def.recordLength, error) &&
                  ReadFields(unit, def, error) && ReadName(unit, "fault", kFaultNames, def.fault, error) &&
                  ReadInt(unit, "faultArg", 0, 65000, def.faultArg, error) && ReadFaultOn(unit, def, error) &&
                  ReadInt(unit, "thenAnswer", 0, 1, then, error) && ReadInt(unit, "keepSettings", 0, 1, keep, error) &&
                  ReadInt(unit, "flood", 0, 100000, def.flood, error) &&
                  ReadInt(unit, "floodMs", 0, kLongestFloodMs, def.floodMs, error) &&
                  ReadInt(unit, "delayMs", 0, 60000, def.delayMs, error) &&
                  ReadInt(unit, "repeat", 1, 100, def.repeat, error) &&
                  ReadName(unit, "tcp", kTcpNames, def.tcp, error) &&
                  ReadInt(unit, "tcpResetAfter", 0, 1 << 30, def.tcpResetAfter, error) && ReadScps(unit, def, error);
  if (!ok) {
    error = "unit " + FormatMac(def.mac) + ": " + error;
    return std::nullopt;
  }
  def.thenAnswer = then != 0;
  def.keepSettings = keep != 0;
  return def;
}

std::optional<SimSetup> ParseSetup(const json& doc, std::string& error) {
  if (!doc.is_object()) {
    error = "the units file must hold a JSON object";
    return std::nullopt;
  }
  SimSetup setup;
  if (doc.contains("generation")) {
    // Stricter than IntValue: numeric text is not taken here.
    if (!doc.at("generation").is_number_integer()) {
      error = "\"generation\" must be a whole number";
      return std::nullopt;
    }
    setup.generation = doc.at("generation").get<long long>();
  }
  if (doc.contains("units")) {
    if (!doc.at("units").is_array()) {
      error = "\"units\" must be an array";
      return std::nullopt;
    }
    for (const json& u : doc.at("units")) {
      auto def = ParseUnit(u, error);
      if (!def) return std::nullopt;
      // Requests pick their unit by MAC, so two units with the same one would both answer. Each
      // new unit is compared with those accepted before it.
      for (const UnitDefinition& other : setup.units) {
        if (other.mac == def->mac) {
          error = "two units share the MAC address " + FormatMac(def->mac);
          return std::nullopt;
        }
      }
      setup.units.push_back(std::move(*def));
    }
  }
  if (doc.contains("push")) {
    if (!doc.at("push").is_array()) {
      error = "\"push\" must be an array";
      return std::nullopt;
    }
    for (const json& p : doc.at("push")) {
      PushRequest push;
      // An entry that is not an object contains no keys, so it is refused here with the same
      // message.
      const auto mac = p.contains("mac") ? ParseMac(TextValue(p.at("mac"))) : std::nullopt;
      if (!mac || !p.contains("to") || !ParseIpv4(TextValue(p.at("to")))) {
        error = "a push entry needs \"mac\" and \"to\" (a host address)";
        return std::nullopt;
      }
      push.mac = *mac;
      push.to = TextValue(p.at("to"));
      push.chars = p.contains("chars") ? TextValue(p.at("chars")) : "0000";
      if (p.contains("bytes")) {
        const json& bytes = p.at("bytes");
        // Only non-negative JSON integers count as unsigned, so -1, 1.0 and "12" are all refused.
        // An empty array is refused too, because empty `bytes` means that the datagram is built
        // from `chars`.
        const bool valid = bytes.is_array() && !bytes.empty() && std::all_of(bytes.begin(), bytes.end(), [](const json& b) {
          return b.is_number_unsigned() && b.get<unsigned>() <= 255;
        });
        if (!valid) {
          error = "a push entry's \"bytes\" is a non-empty array of numbers 0..255";
          return std::nullopt;
        }
        for (const json& b : bytes) push.bytes.push_back(b.get<std::uint8_t>());
      }
      if (!ReadInt(p, "count", 1, 100000, push.count, error)) return std::nullopt;
      if (!ReadInt(p, "forMs", 0, kLongestFloodMs, push.forMs, error)) return std::nullopt;
      setup.push.push_back(std::move(push));
    }
  }
  return setup;
}

// Values stay text, which is why the readers accept numeric strings; "fields" cannot be given this
// way, as ReadFields wants an object.
std::optional<UnitDefinition> ParseUnitOption(std::string_view text, std::string& error) {
  json unit = json::object();
  std::size_t start = 0;
  // A trailing comma ends the loop and is accepted, but ",," in the middle gives an empty pair and
  // an error. An empty text gives an empty object, which ParseUnit refuses for lack of "mac".
  while (start < text.size()) {
    const std::size_t comma = std::min(text.find(',', start), text.size());
    const std::string_view pair = text.substr(start, comma - start);
    // Splits at the first '=', so a value may contain further ones, but not a comma. "password="
    // is valid and gives an empty value.
    const std::size_t eq = pair.find('=');
    if (eq == std::string_view::npos || eq == 0) {
      error = "--unit takes key=value pairs separated by commas; got \"" + std::string(pair) + "\"";
      return std::nullopt;
    }
    // A repeated key overwrites the earlier value: "repeat=2,repeat=3" gives 3.
    unit[std::string(pair.substr(0, eq))] = std::string(pair.substr(eq + 1));
    start = comma + 1;
  }
  return ParseUnit(unit, error);
}

}  // namespace sim
