/*
 * Reads a backup in two stages: ReadBackup fetches the text and puts the path before a complaint,
 * while ParseBackup works on text alone. ParseBackup narrows the document from the whole file to
 * the unit to its fields, then hands those to EditsFromFields. A failure at any stage comes back
 * as the string alternative, so no half-filled Backup is returned.
 */
#include "cli/files/backup_file.h"

#include "cli/files/input_file.h"
#include "cli/files/json_input.h"
#include "cli/units/mac_text.h"

std::variant<Backup, std::string> ReadBackup(const std::string& path) {
  const auto read = ReadTextFile(path);
  // ReadTextFile's complaint already names the file, so the path is added only to ParseBackup's.
  if (const auto* why = std::get_if<std::string>(&read)) return *why;
  auto backup = ParseBackup(std::get<InputText>(read).utf8);
  if (const auto* why = std::get_if<std::string>(&backup)) return path + ": " + *why;
  return backup;
}

std::variant<Backup, std::string> ParseBackup(const std::string& text) {
  auto parsed = ParseJsonInput(text);
  if (const auto* why = std::get_if<std::string>(&parsed)) return *why;
  const Json& file = std::get<Json>(parsed);
  if (!file.is_object()) return std::string("not a JSON object");

  // A misspelt key would leave a field out of the restore without a word.
  const auto unknown = [](const std::string& key, const char* where) {
    return "unknown key \"" + key + "\" " + where;
  };
  const Json* unit = &file;
  if (file.contains("unit")) {
    if (const auto key = UnknownKey(file, {"result", "unit"})) return unknown(*key, "beside \"unit\"");
    unit = &file["unit"];
  }
  Json fields;
  // Either key marks the wrapped form, so a unit with "mac" but no "fields" is refused below
  // instead of being read as a bare field object.
  if (unit->is_object() && (unit->contains("fields") || unit->contains("mac"))) {
    if (const auto key = UnknownKey(*unit, {"mac", "unitIp", "hostIp", "firmware", "recordLength", "duplicate",
                                              "duplicateAddress", "sharesAddressWith", "fields"}))
      return unknown(*key, "in the unit (it takes mac, unitIp, hostIp, firmware, recordLength and fields)");
    fields = unit->value("fields", Json());
  } else {
    fields = *unit;
    if (fields.is_object()) {
      fields.erase("firmware");  // the older bare form carried these beside the fields
      fields.erase("recordLength");
    }
  }
  if (!fields.is_object()) return std::string("holds no unit's fields");

  Backup backup;
  if (fields.contains("macAddress")) {
    const Json& mac = fields["macAddress"];
    // A value that is not a string counts as unparsable here, since get<std::string>() would throw
    // on it.
    backup.mac = mac.is_string() ? ParseMac(mac.get<std::string>()) : std::nullopt;
    if (!backup.mac) return "macAddress " + mac.dump() + " is not a MAC address";
  }
  auto edits = EditsFromFields(fields);
  if (const auto* why = std::get_if<std::string>(&edits)) return *why;
  backup.edits = std::move(std::get<Edits>(edits));
  return backup;
}
