// The exact text form of the settings file.
#include "state/settings_json.h"

#include <charconv>
#include <cmath>
#include <string_view>

#include <fmt/format.h>

namespace corvane::state {
namespace {

using nlohmann::json;

// Length of the valid UTF-8 sequence starting at s[i], or 0 when the bytes there are not valid UTF-8.
size_t utf8SequenceLength(std::string_view s, size_t i) {
  auto byte = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
  unsigned char c = byte(i);
  size_t n;
  unsigned cp;
  if (c < 0x80) return 1;
  if (c >= 0xC2 && c <= 0xDF) {
    n = 2, cp = c & 0x1F;
  } else if (c >= 0xE0 && c <= 0xEF) {
    n = 3, cp = c & 0x0F;
  } else if (c >= 0xF0 && c <= 0xF4) {
    n = 4, cp = c & 0x07;
  } else {
    return 0;
  }
  if (i + n > s.size()) return 0;
  for (size_t k = 1; k < n; ++k) {
    if ((byte(i + k) & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (byte(i + k) & 0x3F);
  }
  if ((n == 3 && cp < 0x800) || (n == 4 && (cp < 0x10000 || cp > 0x10FFFF))) return 0;
  if (cp >= 0xD800 && cp <= 0xDFFF) return 0;
  return n;
}

void appendString(std::string& out, std::string_view s) {
  out += '"';
  for (size_t i = 0; i < s.size();) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) {
      switch (c) {
        case '"':
          out += "\\\"";
          break;
        case '\\':
          out += "\\\\";
          break;
        case '\n':
          out += "\\n";
          break;
        case '\r':
          out += "\\r";
          break;
        case '\t':
          out += "\\t";
          break;
        case '<':
          out += "\\u003c";
          break;
        case '>':
          out += "\\u003e";
          break;
        case '&':
          out += "\\u0026";
          break;
        default:
          if (c < 0x20) {
            out += fmt::format("\\u{:04x}", c);
          } else {
            out += static_cast<char>(c);
          }
      }
      ++i;
      continue;
    }
    size_t n = utf8SequenceLength(s, i);
    if (n == 0) {
      out += "\\ufffd";
      ++i;
      continue;
    }
    std::string_view seq = s.substr(i, n);
    // Line and paragraph separators break JavaScript string literals; escape them like the HTML ones.
    if (seq == "\xE2\x80\xA8") {
      out += "\\u2028";
    } else if (seq == "\xE2\x80\xA9") {
      out += "\\u2029";
    } else {
      out += seq;
    }
    i += n;
  }
  out += '"';
}

// Shortest text that reads back to the same double: plain notation below 1e21 (so whole numbers carry
// no fraction), exponent notation for very large and very small magnitudes.
Result<void> appendDouble(std::string& out, double v) {
  if (!std::isfinite(v)) return Fail(fmt::format("json: unsupported value: {}", v));
  char buf[64];
  double a = std::fabs(v);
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
      text.erase(e + 2, 1);
    }
  }
  out += text;
  return {};
}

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
      out += std::to_string(v.get<std::int64_t>());
      return {};
    case json::value_t::number_unsigned:
      out += std::to_string(v.get<std::uint64_t>());
      return {};
    case json::value_t::number_float:
      return appendDouble(out, v.get<double>());
    case json::value_t::string:
      appendString(out, v.get_ref<const std::string&>());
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
        appendString(out, key);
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
    for (auto& element : value) NumbersToDoubles(element);
  }
}

}  // namespace corvane::state
