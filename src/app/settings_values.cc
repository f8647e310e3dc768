// Fixed values and small rules of the settings and preference operations.
#include "app/settings_values.h"

#include "base/json_value.h"
#include "base/text.h"
#include "state/settings_keys.h"

namespace corvane::app {

// Serves a fixed table of page resource paths and decides from loosely typed JSON settings whether
// the language prompt was answered; the two functions share no state.
const std::vector<std::pair<std::string_view, std::string_view>>& SharedUIPaths() {
  // Built on the first call and kept until the process ends, so the returned reference stays valid
  // and the views point at string literals. A vector keeps the pairs in the order written here.
  static const std::vector<std::pair<std::string_view, std::string_view>> kPaths = {
      {"about_css", "./lib/ui/about/about.css"},
      {"about_js", "./lib/ui/about/about.js"},
      {"shell_css", "./lib/ui/shell/shell.css"},
      {"web_shell_css", "./lib/ui/web/web-shell.css"},
      {"themes_css", "./lib/ui/themes/themes.css"},
      {"looks_css", "./lib/ui/themes/looks.css"},
      {"xp_theme_css", "./lib/ui/themes/xp-theme.css"},
      {"theme_selector_js", "./lib/ui/themes/theme-selector.js"},
      {"themes_catalog_js", "./lib/ui/themes/themes-catalog.js"},
      {"app_ui_js", "./lib/ui/shell/app-ui.js"},
      {"donation_banner_js", "./lib/ui/shell/donation-banner.js"},
      {"web_init_js", "./lib/ui/web/web-init.js"},
      {"logo", "./lib/assets/images/logo.svg"},
      {"logo_bordered_black", "./lib/assets/images/logo-bordered-black.svg"},
      {"logo_bordered_transparent", "./lib/assets/images/logo-bordered-transparent.svg"},
      {"app_icon", "./app-icon.svg"},
  };
  return kPaths;
}

// Each type is tested before its get, because nlohmann's get throws on a value of another kind.
bool languagePromptDone(const std::map<std::string, nlohmann::json>& settings) {
  const nlohmann::json& v = JsonMember(settings, state::kLanguagePromptDone);
  if (v.is_boolean()) return v.get<bool>();
  // Compared as a double so that a fraction such as 0.5 counts as answered; an integer read would
  // cut it to 0.
  if (v.is_number()) return v.get<double>() != 0;
  if (v.is_string()) {
    std::string s = text::ToLower(text::TrimSpace(v.get<std::string>()));
    // Stricter than the number branch: the number 2 counts as answered, the text "2" does not,
    // while " Yes " passes after trimming and lower-casing.
    return s == "1" || s == "true" || s == "yes";
  }
  // Null, an array or an object counts as not answered.
  return false;
}

}  // namespace corvane::app
