// The looks catalogue (themes.json, built in).
#include "themes/looks.h"

#include "base/json_read.h"
#include "embed/embed.h"

CORVANE_EMBED_DECLARE(themes_catalog)

namespace corvane::themes {
namespace {

using nlohmann::json;

constexpr std::string_view kFallbackDefaultTheme = "registry-dark";
// Also used by DefaultLook when a parsed catalogue leaves its default look empty.
constexpr std::string_view kFallbackDefaultLook = "bootstrap5";

// Reads an optional text member; a member of another kind makes the whole file unusable.
Result<void> readText(const json& object, const char* name, std::string& out) {
  auto it = object.find(name);
  // A missing or null member counts as success and leaves `out` as it was, so in a new catalogue
  // it stays empty.
  if (it == object.end() || it->is_null()) return {};
  if (!it->is_string()) return Fail(fmt::format("themes catalog: {} is not text", name));
  out = it->get<std::string>();
  return {};
}

// Entries read before a bad one remain in `out` on failure; ParseThemesCatalog then discards the
// whole catalogue.
Result<void> readMap(const json& object, const char* name, std::map<std::string, std::string>& out) {
  auto it = object.find(name);
  if (it == object.end() || it->is_null()) return {};
  if (!it->is_object()) return Fail(fmt::format("themes catalog: {} is not an object", name));
  for (const auto& [key, value] : it->items()) {
    if (!value.is_string()) return Fail(fmt::format("themes catalog: {}.{} is not text", name, key));
    out[key] = value.get<std::string>();
  }
  return {};
}

// Members of an entry other than these three are ignored. An entry without a value is accepted
// here and left out later by optionsFrom.
Result<void> readOptions(const json& object, const char* name, std::vector<ThemeOption>& out) {
  auto it = object.find(name);
  if (it == object.end() || it->is_null()) return {};
  if (!it->is_array()) return Fail(fmt::format("themes catalog: {} is not a list", name));
  for (const auto& element : *it) {
    if (!element.is_object())
      return Fail(fmt::format("themes catalog: an entry of {} is not an object", name));
    ThemeOption option;
    if (auto r = readText(element, "value", option.Value); !r) return r;
    if (auto r = readText(element, "label", option.Label); !r) return r;
    if (auto r = readText(element, "group", option.Group); !r) return r;
    out.push_back(std::move(option));
  }
  return {};
}

}  // namespace

ThemesCatalog FallbackThemesCatalog() {
  ThemesCatalog c;
  c.DefaultTheme = kFallbackDefaultTheme;
  c.DefaultLook = kFallbackDefaultLook;
  return c;
}

Result<ThemesCatalog> ParseThemesCatalog(std::string_view text) {
  auto parsed = ParseJson(text);
  if (!parsed) return Fail(std::string("themes catalog: not valid JSON"));
  const json& root = *parsed;
  if (!root.is_object()) return Fail(std::string("themes catalog: not a JSON object"));
  ThemesCatalog c;
  // The braced list calls all six readers, left to right, before the loop looks at a result.
  // Several members may be bad, but only the first failure in this order is reported, and the
  // partly filled catalogue is dropped.
  for (auto r :
       {readText(root, "default_theme", c.DefaultTheme), readText(root, "default_look", c.DefaultLook),
        readMap(root, "app_defaults", c.AppDefaults), readMap(root, "app_look_defaults", c.AppLookDefaults),
        readOptions(root, "themes", c.Themes), readOptions(root, "looks", c.Looks)}) {
    if (!r) return Fail(r.error());
  }
  return c;
}

const ThemesCatalog& BuiltinThemesCatalog() {
  // The lambda runs once, on the first call. A missing file and one that does not parse both end
  // in the fallback, so callers get a usable catalogue and no error to handle.
  static const ThemesCatalog catalog = [] {
    auto text = CORVANE_EMBED_BUNDLE(themes_catalog).Find("themes.json");
    if (!text) return FallbackThemesCatalog();
    auto parsed = ParseThemesCatalog(*text);
    return parsed ? std::move(*parsed) : FallbackThemesCatalog();
  }();
  return catalog;
}

std::string DefaultLook(const ThemesCatalog& catalog) {
  return catalog.DefaultLook.empty() ? std::string(kFallbackDefaultLook) : catalog.DefaultLook;
}

// The look is searched in three steps: the application's entry, the catalogue's default, then the
// built-in constant. The result is not checked against the list of looks.
std::string DefaultLookForApp(std::string_view appKey, const ThemesCatalog& catalog) {
  if (!appKey.empty()) {
    auto it = catalog.AppLookDefaults.find(std::string(appKey));
    // An empty entry counts as no entry, so it cannot produce an empty look.
    if (it != catalog.AppLookDefaults.end() && !it->second.empty()) return it->second;
  }
  return DefaultLook(catalog);
}

bool IsValidLook(std::string_view value, const ThemesCatalog& catalog) {
  for (const auto& look : catalog.Looks) {
    if (look.Value == value) return true;
  }
  return false;
}

// For example, {"a", "", ""} becomes {"value": "a", "label": "a"}, and an entry with an empty
// value disappears. The catalogue's order is kept, and an empty list gives [] rather than null.
json optionsFrom(const std::vector<ThemeOption>& options) {
  json out = json::array();
  for (const auto& option : options) {
    if (option.Value.empty()) continue;
    json entry = {{"value", option.Value}, {"label", option.Label.empty() ? option.Value : option.Label}};
    if (!option.Group.empty()) entry["group"] = option.Group;
    out.push_back(std::move(entry));
  }
  return out;
}

json LookOptions(const ThemesCatalog& catalog) { return optionsFrom(catalog.Looks); }

AppLook AppLookFields(std::string_view appKey, std::string_view requestedLook, const ThemesCatalog& catalog) {
  AppLook out;
  // The test for an empty request comes first because IsValidLook compares plainly and would
  // accept "" if the catalogue held an entry with an empty value. An unknown request is replaced
  // silently, without an error.
  out.look = !requestedLook.empty() && IsValidLook(requestedLook, catalog)
                 ? std::string(requestedLook)
                 : DefaultLookForApp(appKey, catalog);
  out.options = LookOptions(catalog);
  return out;
}

}  // namespace corvane::themes
