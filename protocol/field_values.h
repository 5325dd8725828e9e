// A named field's value between records: whether two records hold the same
// one, which writable fields differ (what a unit kept of a settings write
// is the writable fields its answer does not hold as sent), and the value
// as a person reads it. Both front ends take these rules from here.
#pragma once

#include <string>
#include <vector>

#include "protocol/device_config_block.h"

// By the field's bytes: a text's padding is part of its fixed width, and a
// NUL is not a blank.
bool SameFieldValue(const rec::Field& field, const DeviceConfigBlock& a, const DeviceConfigBlock& b);
// The writable fields whose values differ between two records, in record
// order.
std::vector<const rec::Field*> DifferingWritableFields(const DeviceConfigBlock& a, const DeviceConfigBlock& b);

// "244 (9600)", "10001", "true", "10.0.0.1", "example.org", "2B 2B 2B"; a
// text printable and without its padding, a password "********" (when not
// empty) unless `showPasswords`.
std::string FieldValueText(const rec::Field& field, const DeviceConfigBlock& record, bool showPasswords);
