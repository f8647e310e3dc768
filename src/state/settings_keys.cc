// Every key of the settings file with its default, and the list rule of the recent lists.
#include "state/settings_keys.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>

#include "themes/looks.h"

namespace corvane::state {
namespace {

using nlohmann::json;

const SettingsKey kKeys[] = {
    {kDisplayLanguage, "string", [] { return json("auto"); }},
    {kLanguagePromptDone, "boolean", [] { return json(false); }},
    {kLookAndFeel, "string", [] { return json(themes::DefaultLookForApp(themes::kAppLookKey)); }},
    {kRecentFoodIds, "array of strings", [] { return json::array(); }},
    {kRecentMenuNames, "array of strings", [] { return json::array(); }},
    // No position: the window manager places the first window.
    {kWindowGeometry, "object",
     [] {
       return json{{"width", 1280}, {"height", 800}};
     }},
    {kWorkingNationCodes, "array of strings", [] { return json::array({"380"}); }},
};

std::string trim(std::string_view s) {
  auto isSpace = [](char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
  };
  while (!s.empty() && isSpace(s.front())) s.remove_prefix(1);
  while (!s.empty() && isSpace(s.back())) s.remove_suffix(1);
  return std::string(s);
}

// Shortest round-trip decimal text in general style: plain for decimal exponents -4 to 5, otherwise
// d.ddde±XX (1000000 gives 1e+06, 12.5 gives 12.5).
std::string numberText(double v) {
  if (std::isnan(v)) return "NaN";
  if (std::isinf(v)) return v > 0 ? "+Inf" : "-Inf";
  if (v == 0) return "0";
  char buf[64];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific);
  std::string sci(buf, end);
  size_t e = sci.find('e');
  int exponent = std::atoi(sci.c_str() + e + 1);
  if (exponent < -4 || exponent > 5) return sci;
  auto [end2, ec2] = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed);
  return std::string(buf, end2);
}

std::string elementText(const json& v) {
  switch (v.type()) {
    case json::value_t::string:
      return v.get<std::string>();
    case json::value_t::boolean:
      return v.get<bool>() ? "true" : "false";
    case json::value_t::number_integer:
      return std::to_string(v.get<std::int64_t>());
    case json::value_t::number_unsigned:
      return std::to_string(v.get<std::uint64_t>());
    case json::value_t::number_float:
      return numberText(v.get<double>());
    default:
      return "";  // null, and nested arrays or objects, which a list of names never holds
  }
}

}  // namespace

std::span<const SettingsKey> SettingsKeys() { return kKeys; }

json SettingDefault(std::string_view key) {
  for (const auto& k : kKeys) {
    if (k.name == key) return k.makeDefault();
  }
  return nullptr;
}

std::vector<std::string> RecentList(const json& value) {
  std::vector<std::string> out;
  if (!value.is_array()) return out;
  for (const auto& element : value) {
    if (out.size() >= kRecentListLimit) break;
    std::string text = trim(elementText(element));
    if (text.empty() || std::find(out.begin(), out.end(), text) != out.end()) continue;
    out.push_back(std::move(text));
  }
  return out;
}

}  // namespace corvane::state
