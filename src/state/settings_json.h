// The exact text form of the settings file: sorted keys, two-space indent, HTML-safe escapes.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

#include "base/error.h"

namespace corvane::state {

// Encodes `value` as the settings file text: object keys in ascending byte order, each level indented by
// two more spaces, one member or element per line, ": " between key and value, "{}" and "[]" for empty
// containers, `<` `>` `&` (and U+2028, U+2029) as \u escapes, invalid UTF-8 replaced by U+FFFD, whole
// numbers without a fraction, and one line feed at the end. Fails for a number that is not finite.
Result<std::string> EncodeSettingsJson(const nlohmann::json& value);

// Converts every number inside `value` (at any depth) to a double, as the settings file is read.
void NumbersToDoubles(nlohmann::json& value);

}  // namespace corvane::state
