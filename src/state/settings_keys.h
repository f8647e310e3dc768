// Every key of the settings file with its default, and the list rule of the recent lists.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace corvane::state {

inline constexpr std::string_view kDailyTargets = "daily_targets";
inline constexpr std::string_view kDisplayLanguage = "display_language";
inline constexpr std::string_view kLanguagePromptDone = "language_prompt_done";
inline constexpr std::string_view kWorkingNationCodes = "working_nation_codes";
inline constexpr std::string_view kLookAndFeel = "look_and_feel";
inline constexpr std::string_view kRecentFoodIds = "recent_food_ids";
inline constexpr std::string_view kRecentMenuNames = "recent_menu_names";
inline constexpr std::string_view kWindowGeometry = "window_geometry";
inline constexpr std::string_view kTableSort = "table_sort";

// The main window's size when no usable size is saved (no position: the window manager places it).
inline constexpr int kDefaultWindowWidth = 1280;
inline constexpr int kDefaultWindowHeight = 800;

// The most entries a recent list keeps.
inline constexpr size_t kRecentListLimit = 40;

// One key of the settings file: its name, the JSON type it holds, and its default when missing or unusable.
struct SettingsKey {
  std::string_view name;
  std::string_view jsonType;
  nlohmann::json (*makeDefault)();
};

// The keys the program uses, in ascending order (the order the file lists them).
std::span<const SettingsKey> SettingsKeys();

// The default of a known key; null for a key the program does not use.
nlohmann::json SettingDefault(std::string_view key);

// The list rule of the recent lists: an array's elements as text (JsonText: strings as they are,
// numbers in their shortest decimal form, booleans as true/false, null as empty), trimmed of Unicode
// white space, empty and repeated entries dropped, at most `limit` kept in array order. Anything that
// is not an array gives an empty list.
std::vector<std::string> RecentList(const nlohmann::json& value, size_t limit = kRecentListLimit);

// The order chosen per list view: an object whose members name a view (the list views' names,
// letters and "_", at most 40) and hold {"column": a column key of the same form, "direction":
// "asc" or "desc"}. Members of another form are dropped, a direction other than "desc" is "asc";
// anything that is not an object gives an empty object.
nlohmann::json TableSortChoices(const nlohmann::json& value);

}  // namespace corvane::state
