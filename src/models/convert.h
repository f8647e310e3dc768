// Tolerant conversions of values from page objects (parsed JSON) into the model's field types.
#pragma once

#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

#include "base/json_value.h"

namespace corvane::models {

// A JSON value as text: null gives ""; text is taken as it is; a boolean gives "true"/"false"; a number
// gives its shortest decimal form (FormatFloat; an integer counts as the double it names); anything
// else gives "".
std::string AsText(const nlohmann::json& v);

// A JSON value as a number: numbers give their value; text is trimmed and read as a decimal number (0
// when it is not one); anything else gives 0.
double AsNumber(const nlohmann::json& v);

// A JSON value as an integer: integers give their value; floating-point numbers are truncated toward
// zero; text is trimmed and read as a decimal integer; anything else, or text that is not an integer,
// gives `def`.
std::int64_t AsInt(const nlohmann::json& v, std::int64_t def);

// A JSON value as a boolean: booleans give their value; numbers are true when not zero; text is true
// when, trimmed, it equals "true" in any letter case; anything else is false.
bool AsBool(const nlohmann::json& v);

}  // namespace corvane::models
