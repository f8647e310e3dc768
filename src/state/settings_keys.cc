// Every key of the settings file with its default, and the list rule of the recent lists.
#include "state/settings_keys.h"

#include <unordered_set>

#include "base/json_value.h"
#include "base/text.h"
#include "state/daily_targets.h"
#include "themes/looks.h"

namespace corvane::state {
namespace {

using nlohmann::json;

// Rows stay in ascending order of the key strings, because SettingsKeys hands this array out as it
// stands. makeDefault is a plain function pointer, so the lambdas capture nothing and the JSON is
// built anew on each call.
const SettingsKey kKeys[] = {
    {kDailyTargets, "object", DefaultDailyTargets},
    {kDisplayLanguage, "string", [] { return json("auto"); }},
    {kLanguagePromptDone, "boolean", [] { return json(false); }},
    {kLookAndFeel, "string", [] { return json(themes::DefaultLookForApp(themes::kAppLookKey)); }},
    {kRecentFoodIds, "array of strings", [] { return json::array(); }},
    {kRecentMenuNames, "array of strings", [] { return json::array(); }},
    {kTableSort, "object", [] { return json::object(); }},
    // No position: the window manager places the first window.
    {kWindowGeometry, "object",
     [] {
       return json{{"width", kDefaultWindowWidth}, {"height", kDefaultWindowHeight}};
     }},
    {kWorkingNationCodes, "array of strings", [] { return json::array({"380"}); }},
};

// A view or column key: 1 to 40 lower-case letters, digits or "_".
bool isSortKey(const json& value) {
  if (!value.is_string()) return false;
  const auto& s = value.get_ref<const std::string&>();
  if (s.empty() || s.size() > 40) return false;
  for (char c : s) {
    // Plain ASCII ranges, so a byte of a multi-byte UTF-8 character fails whatever the locale.
    if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_')) return false;
  }
  return true;
}

}  // namespace

std::span<const SettingsKey> SettingsKeys() { return kKeys; }

json SettingDefault(std::string_view key) {
  for (const auto& k : kKeys) {
    if (k.name == key) return k.makeDefault();
  }
  return nullptr;
}

std::vector<std::string> RecentList(const json& value, size_t limit) {
  std::vector<std::string> out;
  if (!value.is_array()) return out;
  std::unordered_set<std::string> seen;
  for (const auto& element : value) {
    // Counts entries kept, not elements read, so blanks and repeats use up no room; a limit of 0
    // gives an empty list.
    if (out.size() >= limit) break;
    std::string text = text::TrimSpace(JsonText(element));
    // The trimmed text is what is compared: " a " and "a" are one entry, and the first one sets
    // the place.
    if (text.empty() || !seen.insert(text).second) continue;
    out.push_back(std::move(text));
  }
  return out;
}

json TableSortChoices(const json& value) {
  json out = json::object();
  if (!value.is_object()) return out;
  for (const auto& [view, choice] : value.items()) {
    if (!isSortKey(json(view)) || !choice.is_object()) continue;
    // A missing column becomes null, which isSortKey refuses. value() throws on anything but an
    // object, hence the test above.
    const json column = choice.value("column", json());
    if (!isSortKey(column)) continue;
    // Compared as JSON, so a number or null here counts as "asc" without a throw.
    const bool desc = choice.value("direction", json()) == "desc";
    out[view] = {{"column", column}, {"direction", desc ? "desc" : "asc"}};
  }
  return out;
}

}  // namespace corvane::state
