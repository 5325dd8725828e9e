// How `ln48r` reads a field's value from text, by the field's rule in
// protocol/record_fields.h, and how it describes the values a field takes.
// Text fields are read as the settings pages read them, refusing where the
// pages cut or replace (protocol/typed_text.h).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "protocol/address_text.h"
#include "protocol/device_config_block.h"

// Which values a field takes.
enum class Acceptance {
  Pages,  // what the settings pages accept: a FIELD=VALUE typed by a person
  Fits,   // anything its bytes can hold: a value restored from a unit's own record
};

// Checks `text` against the field and, when it passes, writes the value into
// `record`. Returns the complaint (naming the field) otherwise; the record
// is then unchanged. A read-only field is always refused.
std::optional<std::string> ApplyFieldText(const rec::Field& field, std::string_view text, DeviceConfigBlock record,
                                          Acceptance acceptance = Acceptance::Pages);

// A text field's bytes as JSON carries them: each byte is the character of
// the same number (Latin-1), so bytes beyond ASCII survive a backup.
std::string TextBytesToUtf8(std::string_view bytes);
// The way back; nullopt for text that is not UTF-8 or holds a character
// beyond U+00FF.
std::optional<std::string> Utf8ToTextBytes(std::string_view text);

// The values a field takes when typed, in a few words ("1..65535",
// "a.b.c.d, not 0.0.0.0", "TCP Client (0) | Mixed (1) | TCP Server (2)").
std::string FieldForm(const rec::Field& field);

// The field a person names: its name in any case (dashes, blanks and
// underscores ignored), or one of its short aliases (ip, mask, port, baud...).
// nullptr when there is none.
const rec::Field* FieldNamed(std::string_view name);
// The short aliases of a field, as `ln48r fields` lists them.
std::vector<std::string_view> FieldAliases(const rec::Field& field);

// The field closest to a mistyped name (by its name or an alias), for "did
// you mean"; nullptr when none is close or the closest is read-only.
const rec::Field* ClosestField(std::string_view name);
// "<name>: no such field (did you mean X?); `ln48r fields` lists them all".
std::string NoSuchField(std::string_view name);
