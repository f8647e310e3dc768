// Texts written between double quotes: JSON string literals and the quoted texts of log lines.
#pragma once

#include <string>
#include <string_view>

namespace corvane {

// How a quoted text escapes what it cannot hold as it is.
enum class QuoteStyle {
  // A JSON string that is also safe inside HTML and JavaScript source: quotes, backslashes and control
  // characters escaped (\n, \r, \t, else \u00XX), `<`, `>` and `&` written as \u003c, \u003e and
  // \u0026, U+2028 and U+2029 escaped (they end a line in older JavaScript), and bytes that are not
  // valid UTF-8 written as \ufffd.
  kJson,
  // A log line's text: quotes and backslashes escaped, control characters as \a \b \f \n \r \t \v or
  // \xNN, DEL and every byte that is not valid UTF-8 as \xNN, the C1 controls as \u0080 to \u009f;
  // all other characters as they are.
  kLog,
};

// Appends `s` between double quotes, escaped as `style` says.
void AppendQuoted(std::string& out, std::string_view s, QuoteStyle style);

// AppendQuoted in the JSON style.
inline void AppendJsonString(std::string& out, std::string_view s) {
  AppendQuoted(out, s, QuoteStyle::kJson);
}

}  // namespace corvane
