// JSON string literals that are also safe inside HTML and JavaScript source.
#pragma once

#include <string>
#include <string_view>

namespace corvane {

// Appends `s` as a double-quoted JSON string: quotes, backslashes and control characters escaped,
// `<`, `>` and `&` written as \u003c, \u003e and \u0026, U+2028 and U+2029 escaped (they end a line
// in older JavaScript), and bytes that are not valid UTF-8 written as \ufffd.
void AppendJsonString(std::string& out, std::string_view s);

}  // namespace corvane
