// The one rule for when two menu names are the same name: equal ignoring letter case and Unicode
// normalisation ("Café" typed as one code point or as "e" plus an accent).
#pragma once

#include <string>
#include <string_view>

namespace corvane::models {

// The comparison key of a name: trimmed, case-folded and in Unicode normal form C (invalid bytes
// read as U+FFFD). Two names are the same name when their keys are equal.
std::string NameKey(std::string_view name);

// NameKey(a) == NameKey(b).
bool SameName(std::string_view a, std::string_view b);

}  // namespace corvane::models
