// The exact text form of the settings file.
#include "state/settings_json.h"

#include "base/quote.h"

#include <charconv>
#include <cmath>
#include <string_view>

#include <fmt/format.h>

namespace corvane::state {
namespace {

using nlohmann::json;

// Shortest text that reads back to the same double: plain notation below 1e21 (so whole numbers carry
// no fraction), exponent notation for very large and very small magnitudes.
Result<void> appendDouble(std::string& out, double v) {
  // JSON has no text for infinity or NaN, so the whole encoding fails instead of writing something
  // a reader would reject.
  if (!std::isfinite(v)) return Fail(fmt::format("json: unsupported value: {}", v));
  char buf[64];
  double a = std::fabs(v);
  // Zero is kept out of the exponent form and prints as 0. 1e20 is still written out as 1 and
  // twenty zeros, while 1e21 becomes 1e+21.
  bool exponent = a != 0 && (a < 1e-6 || a >= 1e21);
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v,
                                 exponent ? std::chars_format::scientific : std::chars_format::fixed);
  if (ec != std::errc()) return Fail(std::string("json: number too long"));
  std::string text(buf, end);
  if (exponent) {
    // 1e-07 becomes 1e-7, as JSON readers and writers commonly print it.
    auto e = text.find('e');
    if (e != std::string::npos && e + 2 < text.size() && text[e + 1] == '-' && text[e + 2] == '0' &&
        e + 3 < text.size()) {
      // std::to_chars writes at least two exponent digits, so -07 to -09 have a zero to drop and
      // 1e-10 stays as it is. Positive exponents start at 21 here and need no change.
      text.erase(e + 2, 1);
    }
  }
  out += text;
  return {};
}

// Appends v as text, calling itself for elements and members. depth is the level of v itself:
// children go on lines at depth + 1 and the closing bracket returns to depth. The caller has
// already written what stands before v on its line. On failure out keeps the partial text, which
// EncodeSettingsJson discards.
Result<void> appendValue(std::string& out, const json& v, int depth) {
  auto newline = [&](int level) {
    out += '\n';
    out.append(static_cast<size_t>(level) * 2, ' ');
  };
  switch (v.type()) {
    case json::value_t::null:
    case json::value_t::discarded:
      out += "null";
      return {};
    case json::value_t::boolean:
      out += v.get<bool>() ? "true" : "false";
      return {};
    case json::value_t::number_integer:
      // Numbers read from the settings file are doubles, so integers come from the changes passed
      // to an update; 42 and 42.0 both print as 42.
      out += std::to_string(v.get<std::int64_t>());
      return {};
    case json::value_t::number_unsigned:
      out += std::to_string(v.get<std::uint64_t>());
      return {};
    case json::value_t::number_float:
      return appendDouble(out, v.get<double>());
    case json::value_t::string:
      AppendJsonString(out, v.get_ref<const std::string&>());
      return {};
    case json::value_t::binary:
      return Fail(std::string("json: unsupported value: binary"));
    case json::value_t::array: {
      if (v.empty()) {
        out += "[]";
        return {};
      }
      out += '[';
      bool first = true;
      for (const auto& element : v) {
        // The comma goes in front of each element but the first, so none trails before the closing
        // bracket.
        if (!first) out += ',';
        first = false;
        newline(depth + 1);
        if (auto r = appendValue(out, element, depth + 1); !r) return r;
      }
      newline(depth);
      out += ']';
      return {};
    }
    case json::value_t::object: {
      if (v.empty()) {
        out += "{}";
        return {};
      }
      // nlohmann's object is a std::map with std::less<>: iteration is ascending byte order.
      out += '{';
      bool first = true;
      for (const auto& [key, member] : v.items()) {
        if (!first) out += ',';
        first = false;
        newline(depth + 1);
        AppendJsonString(out, key);
        out += ": ";
        if (auto r = appendValue(out, member, depth + 1); !r) return r;
      }
      newline(depth);
      out += '}';
      return {};
    }
  }
  return {};
}

}  // namespace

Result<std::string> EncodeSettingsJson(const nlohmann::json& value) {
  std::string out;
  if (auto r = appendValue(out, value, 0); !r) return Fail(r.error());
  out += '\n';
  return out;
}

void NumbersToDoubles(nlohmann::json& value) {
  if (value.is_number_integer() || value.is_number_unsigned()) {
    value = value.get<double>();
  } else if (value.is_structured()) {
    // Iterating over an object visits its member values, so nested numbers change in place and
    // keys stay as they are.
    for (auto& element : value) NumbersToDoubles(element);
  }
}

}  // namespace corvane::state
