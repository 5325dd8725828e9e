/*
 * Turns a JournalEvent into one line of JSON and back. Writing takes each record through
 * PutRecord, which moves the passwords out of the hexadecimal text into a "sealed" object when
 * there is a sealer; reading takes it through TakeRecord, which puts them back at the same
 * offsets. Both find the passwords with ForEachPassword, so the two directions agree on the
 * fields. Optional parts are left out of the line when empty, and the parser accepts their
 * absence.
 */
#include "journal/journal_event.h"

#include <nlohmann/json.hpp>

#include "protocol/base64.h"
#include "protocol/hex_text.h"
#include "protocol/record_fields.h"

using json = nlohmann::json;

namespace {

// The record's password fields that it is long enough to hold.
template <typename Visit>
void ForEachPassword(Bytes& record, Visit visit) {
  // A field counts only when the record holds all of it: one at offset 40, 16 bytes wide, is
  // visited from a record size of 56 up. So `visit` may read and write the field's full width.
  for (const rec::Field* field : rec::kAllFields)
    if (field->rule == rec::Rule::Password && record.size() >= std::size_t{field->offset} + field->width)
      visit(*field, record.begin() + field->offset);
}

// Writes the record with its passwords sealed beside it.
void PutRecord(json& line, const char* name, Bytes record, const PasswordProtector* sealer) {
  // The record is a copy, so zeroing its passwords below leaves the event's own bytes whole. An
  // empty one writes no key, which TakeRecord reads back as empty.
  if (record.empty()) return;
  if (sealer) {
    json sealed = json::object();
    ForEachPassword(record, [&](const rec::Field& field, Bytes::iterator at) {
      const Bytes plain(at, at + field.width);
      if (const std::optional<Bytes> closed = sealer->protect(plain)) sealed[std::string(field.name)] = Base64Text(*closed);
      // Must follow the copy into `plain`, and is done whether or not the sealing worked, so that
      // HexText below sees only zeros here.
      std::fill(at, at + field.width, std::uint8_t{0});
    });
    line["sealed"][name] = std::move(sealed);
  }
  line[name] = HexText(record);
}

bool TakeRecord(const json& line, const char* name, const PasswordProtector* sealer, Bytes& record,
                std::vector<std::string>& lost) {
  if (!line.contains(name)) return true;
  if (!line[name].is_string()) return false;
  std::optional<Bytes> bytes = HexBytes(line[name].get<std::string>());
  if (!bytes) return false;
  record = std::move(*bytes);
  // On a const json, [] with a missing key is undefined, so contains is asked first. A record
  // without a sealed part keeps its bytes just as the hexadecimal text gave them.
  const json* sealed = line.contains("sealed") && line["sealed"].contains(name) ? &line["sealed"][name] : nullptr;
  if (!sealed) return true;
  ForEachPassword(record, [&](const rec::Field& field, Bytes::iterator at) {
    const std::string key(field.name);
    if (!sealed->contains(key) || !(*sealed)[key].is_string()) return;
    std::optional<Bytes> plain;
    // Without a sealer `plain` stays empty, and the sealed password is listed as lost like one
    // that fails to unprotect.
    if (sealer)
      if (const std::optional<Bytes> closed = Base64Bytes((*sealed)[key].get<std::string>())) plain = sealer->unprotect(*closed);
    // The size must match exactly: a longer text would run over the fields that follow, a shorter
    // one would leave part of the field zero.
    if (plain && plain->size() == field.width) std::copy(plain->begin(), plain->end(), at);
    else lost.push_back(std::string(name) + "." + key);
  });
  return true;
}

}  // namespace

std::vector<std::string> ChangedFields(const Bytes& a, const Bytes& b) {
  std::vector<std::string> names;
  // Only fields that both records hold in full are compared, so records of different lengths can
  // be given and an empty one yields no names.
  for (const rec::Field* f : rec::kAllFields)
    if (f->writable() && a.size() >= std::size_t{f->offset} + f->width && b.size() >= std::size_t{f->offset} + f->width &&
        !std::equal(a.begin() + f->offset, a.begin() + f->offset + f->width, b.begin() + f->offset))
      names.emplace_back(f->name);
  return names;
}

std::string JournalLine(const JournalEvent& e, const PasswordProtector* sealer) {
  json line = {{"id", e.id}, {"phase", e.phase}, {"at", e.at}, {"tool", e.tool}, {"version", e.version},
               {"action", e.action}, {"mac", e.mac}, {"unitIp", e.unitIp}, {"hostIp", e.hostIp}};
  PutRecord(line, "before", e.before, sealer);
  PutRecord(line, "sent", e.sent, sealer);
  // Compared on the event's own bytes, not the zeroed copies, so a changed password is listed
  // although both hexadecimal texts may show zeros for it.
  if (!e.before.empty() && !e.sent.empty()) line["fields"] = ChangedFields(e.before, e.sent);
  PutRecord(line, "after", e.after, sealer);
  if (e.firmware) line["firmware"] = {{"file", e.firmware->file}, {"size", e.firmware->size}, {"sha256", e.firmware->sha256}};
  if (!e.result.empty()) line["result"] = e.result;
  if (!e.detail.empty()) line["detail"] = e.detail;
  if (!e.undoes.empty()) line["undoes"] = e.undoes;
  if (!e.run.empty()) line["run"] = e.run;
  // A file name or a detail need not be UTF-8: replaced, never refused.
  return line.dump(-1, ' ', false, json::error_handler_t::replace);
}

std::optional<JournalEvent> ParseJournalLine(std::string_view text, const PasswordProtector* sealer, std::string& error) {
  // With false as the last argument a malformed text gives a discarded value instead of an
  // exception; it fails is_object just as a bare number or a list does.
  const json line = json::parse(text, nullptr, false);
  if (!line.is_object()) {
    error = "not a JSON object";
    return std::nullopt;
  }
  JournalEvent e;
  // A missing key passes and leaves `out` empty, since JournalLine omits an empty result, detail,
  // undoes or run. Only a value of another type fails the line.
  const auto text_of = [&](const char* key, std::string& out) {
    if (!line.contains(key)) return true;
    if (!line[key].is_string()) return false;
    out = line[key].get<std::string>();
    return true;
  };
  for (auto [key, out] : {std::pair{"id", &e.id}, {"phase", &e.phase}, {"at", &e.at}, {"tool", &e.tool},
                          {"version", &e.version}, {"action", &e.action}, {"mac", &e.mac}, {"unitIp", &e.unitIp},
                          {"hostIp", &e.hostIp}, {"result", &e.result}, {"detail", &e.detail}, {"undoes", &e.undoes},
                          {"run", &e.run}})
    if (!text_of(key, *out)) {
      error = std::string("\"") + key + "\" is not text";
      return std::nullopt;
    }
  // PairChanges needs both to match an outcome to its intent, so these must be present; the other
  // texts may be missing.
  if (e.id.empty() || (e.phase != "intent" && e.phase != "outcome")) {
    error = "no id or phase";
    return std::nullopt;
  }
  if (!TakeRecord(line, "before", sealer, e.before, e.unreadable) ||
      !TakeRecord(line, "sent", sealer, e.sent, e.unreadable) ||
      !TakeRecord(line, "after", sealer, e.after, e.unreadable)) {
    error = "a record is not hexadecimal";
    return std::nullopt;
  }
  e.secretsLost = !e.unreadable.empty();
  if (line.contains("fields")) {
    if (!line["fields"].is_array()) {
      error = "\"fields\" is not a list";
      return std::nullopt;
    }
    // An entry that is not text is skipped without failing the event.
    for (const json& name : line["fields"])
      if (name.is_string()) e.fields.push_back(name.get<std::string>());
  }
  if (line.contains("firmware")) {
    const json& f = line["firmware"];
    // value() gives a null json for a missing key, so missing and mistyped fail the same test. It
    // throws on anything but an object, hence is_object first. A negative or fractional size is
    // not unsigned and is refused too.
    if (!f.is_object() || !f.value("file", json()).is_string() || !f.value("size", json()).is_number_unsigned() ||
        !f.value("sha256", json()).is_string()) {
      error = "\"firmware\" is not {file, size, sha256}";
      return std::nullopt;
    }
    e.firmware = JournalFirmware{f["file"].get<std::string>(), f["size"].get<std::uint64_t>(), f["sha256"].get<std::string>()};
  }
  return e;
}
