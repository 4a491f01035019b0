// The XML property-list format: dict, key, string, integer, real, true, false,
// array, data (Base64) and date.
//
// Reading: integers that do not fit an int become doubles; <data> becomes a
// DATA string holding the raw bytes; <date> a DATE string holding the text.
// Writing: dictionary keys are sorted; null values (which the format cannot
// hold) are left out; floats and doubles are written as <real>.
#pragma once

#include <string>
#include <string_view>

#include "engine/base/Value.h"

namespace engine::plist {

// Parses a whole property-list document. On failure returns false, leaves
// `out` null and, when given, describes the fault in `error`.
bool parse(std::string_view xml, Value& out, std::string* error = nullptr);

// The document text for a value, with the usual XML declaration and DOCTYPE.
// Fails (false, `out` untouched) for a text holding control characters that
// XML cannot carry: such a file could not be read back. Raw bytes belong in a
// DATA value instead.
bool serialize(const Value& root, std::string& out, std::string* error = nullptr);

}  // namespace engine::plist
