// Texts of native dialogs in the interface language, taken from the page's string tables.
#pragma once

#include <string>

#include "i18n/catalog.h"

namespace corvane::app {

// The text `id` in `language`, or `fallback` where the table has none (or it is blank).
inline std::string UIText(const std::string& language, const char* id, std::string fallback) {
  const auto strings = i18n::GetUIStrings(nlohmann::json(language), "");
  if (auto it = strings.find(id); it != strings.end() && !it->second.empty()) return it->second;
  return fallback;
}

}  // namespace corvane::app
