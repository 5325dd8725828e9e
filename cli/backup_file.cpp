/*
 * Peels the JSON layer by layer: the file's object, its "unit", that one's "fields", staying with
 * the object at hand where a key is missing. What is left becomes the Backup; the first failing
 * step returns its reason as the string alternative.
 */
#include "cli/backup_file.h"

#include "cli/input_file.h"
#include "cli/mac_text.h"

std::variant<Backup, std::string> ReadBackup(const std::string& path) {
  const auto read = ReadInputFile(path);
  if (const auto* why = std::get_if<std::string>(&read)) return *why;
  const auto& bytes = std::get<std::vector<std::uint8_t>>(read);
  // The final false makes a syntax error come back as a discarded value instead of an exception.
  const Json file = Json::parse(bytes.begin(), bytes.end(), nullptr, false);
  if (file.is_discarded() || !file.is_object()) return path + ": not a JSON object";

  const Json& unit = file.contains("unit") ? file["unit"] : file;
  Json fields = unit.contains("fields") ? unit["fields"] : unit;
  // contains() is false for anything but an object, so a "unit" that is a number or an array lands
  // here unchanged and is refused.
  if (!fields.is_object()) return path + ": holds no unit's fields";
  fields.erase("firmware");  // the older bare form carried these beside the fields
  fields.erase("recordLength");

  Backup backup;
  if (fields.contains("macAddress")) {
    const Json& mac = fields["macAddress"];
    backup.mac = mac.is_string() ? ParseMac(mac.get<std::string>()) : std::nullopt;
    if (!backup.mac) return path + ": macAddress " + mac.dump() + " is not a MAC address";
  }
  auto edits = EditsFromFields(fields);
  if (const auto* why = std::get_if<std::string>(&edits)) return path + ": " + *why;
  backup.edits = std::move(std::get<Edits>(edits));
  return backup;
}
