// One event of the change journal and its line: a JSON object on one line.
// A change is two events with one id: its intent, written before anything
// is sent, and its outcome, written once the unit has answered (or not).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/data_protection.h"

using Bytes = std::vector<std::uint8_t>;

struct JournalFirmware {
  std::string file;      // the image's file name, without its folder
  std::uint64_t size = 0;
  std::string sha256;    // 64 lower-case hexadecimal digits
};

struct JournalEvent {
  std::string id;        // the change's: its intent and outcome share it
  std::string phase;     // "intent" or "outcome"
  std::string at;        // UTC, e.g. "2026-12-17T22:31:05.120Z"
  std::string tool;      // "ln48r" or "LN48R_ConfigTool"
  std::string version;
  std::string action;    // "write", "reset", "firmware" or "undo"
  std::string mac;       // 02:48:52:00:00:01
  std::string unitIp, hostIp;
  Bytes before;          // the unit's record as last read, tag first
  Bytes sent;            // a write's intent: the record of the request, as sent
  Bytes after;           // a write's outcome: the record the unit answered with
  std::optional<JournalFirmware> firmware;
  std::string result;    // the outcome: "done", "kept", "failed", "stopped", "unknown" or "no reply"
  std::string detail;    // the outcome in words; in an intent, why `before` is unknown
  std::string undoes;    // an undo's: the id of the change it takes back
  std::string run;       // the id of the run (an apply, an undo of one) the change was part of
  // A write's intent: the writable fields `sent` changes from `before`, by
  // name, so a change of a password is known even when neither can be read.
  // Written from the two records; read back as written.
  std::vector<std::string> fields;
  // Read back only: a protected password that could not be unprotected (by
  // another user, say) is left as zero bytes in the record; `unreadable`
  // names each such field as "record.field" ("before.connectPassword").
  bool secretsLost = false;
  std::vector<std::string> unreadable;
};

// The writable fields whose bytes differ between two records (tag first).
std::vector<std::string> ChangedFields(const Bytes& a, const Bytes& b);

// The event's line, without the line end. With a sealer the records'
// password fields are written as zero bytes and kept sealed beside them
// ("sealed": {"before": {"connectPassword": Base64, ...}, ...}); a password
// that cannot be sealed is left out (zero bytes), never written in the clear.
std::string JournalLine(const JournalEvent& event, const PasswordProtector* sealer);
// The event a line holds; nothing (and `error`) when it is not one.
std::optional<JournalEvent> ParseJournalLine(std::string_view line, const PasswordProtector* sealer, std::string& error);
