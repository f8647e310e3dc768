// Loose JSON values from the page or the settings file turned into text and lists of text.
#pragma once

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace corvane::app {

// The most entries a recent list keeps.
inline constexpr int kRecentListLimit = 40;

// Null gives ""; text is taken as it is; a boolean gives "true"/"false"; a number its shortest
// decimal form, with an exponent when the decimal exponent is below -4 or 6 and above (1e+06).
std::string fmtStr(const nlohmann::json& value);

// The elements of a list as text (through fmtStr), trimmed, without blanks and repeats, in input
// order, at most `limit` of them (40 when `limit` <= 0). Anything but a list gives an empty list.
std::vector<std::string> stringSliceFromAny(const nlohmann::json& value, int limit);

}  // namespace corvane::app
