// Texts written between double quotes: JSON string literals and the quoted texts of log lines.
#include "base/quote.h"

#include <algorithm>
#include <cstdint>
#include <span>

#include <fmt/format.h>

#include "base/text.h"

namespace corvane {
namespace {

struct Escape {
  char c;
  std::string_view text;
};

// The characters each style writes with a short escape of its own.
constexpr Escape kJsonEscapes[] = {
    {'"', "\\\""}, {'\\', "\\\\"},   {'\n', "\\n"},    {'\r', "\\r"},
    {'\t', "\\t"}, {'<', "\\u003c"}, {'>', "\\u003e"}, {'&', "\\u0026"},
};
constexpr Escape kLogEscapes[] = {
    {'"', "\\\""}, {'\\', "\\\\"}, {'\a', "\\a"}, {'\b', "\\b"}, {'\f', "\\f"},
    {'\n', "\\n"}, {'\r', "\\r"},  {'\t', "\\t"}, {'\v', "\\v"},
};

// A byte that the style writes in hexadecimal: \u00XX in JSON, \xNN in a log line.
void appendByteEscape(std::string& out, unsigned char c, QuoteStyle style) {
  out += style == QuoteStyle::kJson ? fmt::format("\\u{:04x}", c) : fmt::format("\\x{:02x}", c);
}

}  // namespace

void AppendQuoted(std::string& out, std::string_view s, QuoteStyle style) {
  const bool json = style == QuoteStyle::kJson;
  const std::span<const Escape> escapes = json ? std::span<const Escape>(kJsonEscapes) : kLogEscapes;
  out += '"';
  for (std::size_t i = 0; i < s.size();) {
    const auto c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) {
      const auto escape = std::ranges::find(escapes, static_cast<char>(c), &Escape::c);
      if (escape != escapes.end()) {
        out += escape->text;
      } else if (c < 0x20 || (!json && c == 0x7F)) {
        appendByteEscape(out, c, style);
      } else {
        out += static_cast<char>(c);
      }
      ++i;
      continue;
    }
    const auto d = text::DecodeCodePoint(s, i);
    if (d.size == 1) {  // not valid UTF-8 (a valid U+FFFD takes three bytes)
      if (json) {
        out += "\\ufffd";
      } else {
        appendByteEscape(out, c, style);
      }
    } else if ((json && (d.codePoint == 0x2028 || d.codePoint == 0x2029)) ||
               (!json && d.codePoint >= 0x80 && d.codePoint < 0xA0)) {
      // Line and paragraph separators break JavaScript string literals; escape them like the HTML
      // ones. The C1 controls (U+0080 to U+009F, CSI among them) act on a terminal a log line or an
      // error message may be shown in.
      out += fmt::format("\\u{:04x}", static_cast<std::uint32_t>(d.codePoint));
    } else {
      out.append(s.substr(i, d.size));
    }
    i += d.size;
  }
  out += '"';
}

}  // namespace corvane
