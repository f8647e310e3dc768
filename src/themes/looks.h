// The looks catalogue (themes.json, built in): the looks the page can wear and each program's default.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/error.h"

namespace corvane::themes {

// This program's key in the catalogue's per-application defaults.
inline constexpr std::string_view kAppLookKey = "CorvaneMealPlanner";

// One choice of a selector: the stored identifier, the shown label and an optional group heading.
struct ThemeOption {
  std::string Value;
  std::string Label;
  std::string Group;
};

// A parsed themes.json. Colour themes are carried for completeness; this program uses only the looks.
struct ThemesCatalog {
  std::string DefaultTheme;
  std::string DefaultLook;
  std::map<std::string, std::string> AppDefaults;
  std::map<std::string, std::string> AppLookDefaults;
  std::vector<ThemeOption> Themes;
  std::vector<ThemeOption> Looks;
};

// The catalogue used when the built-in file does not parse: defaults only, no looks, no themes.
ThemesCatalog FallbackThemesCatalog();

// Parses a themes.json text; fails when it is not JSON or a known member has the wrong type.
Result<ThemesCatalog> ParseThemesCatalog(std::string_view text);

// The built-in catalogue, parsed on first use (thread-safe) and read-only for the rest of the process.
const ThemesCatalog& BuiltinThemesCatalog();

// Each operation reads the built-in catalogue, or the one given.
std::string DefaultLook(const ThemesCatalog& catalog = BuiltinThemesCatalog());
std::string DefaultLookForApp(std::string_view appKey, const ThemesCatalog& catalog = BuiltinThemesCatalog());
bool IsValidLook(std::string_view value, const ThemesCatalog& catalog = BuiltinThemesCatalog());
// The looks as a list of {"value", "label"[, "group"]} objects.
nlohmann::json LookOptions(const ThemesCatalog& catalog = BuiltinThemesCatalog());
// Options with an empty value are left out; an empty label shows the value; "group" only when set.
nlohmann::json optionsFrom(const std::vector<ThemeOption>& options);

// The look in effect and the choices to offer: the requested look when the catalogue knows it (letter
// case counts), else the application's default look.
struct AppLook {
  std::string look;
  nlohmann::json options;
};
AppLook AppLookFields(std::string_view appKey, std::string_view requestedLook,
                      const ThemesCatalog& catalog = BuiltinThemesCatalog());

}  // namespace corvane::themes
