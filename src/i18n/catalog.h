// The built-in locale catalogue and the rules that turn a language setting into an interface locale.
#pragma once

#include <map>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "embed/embed.h"
#include "i18n/locale_file.h"

namespace corvane::i18n {

// The locales in ascending order of their file names, and the set of their codes.
struct Catalog {
  std::vector<LocaleEntry> Locales;
  std::set<std::string> Codes;

  // The first locale with this code, or null.
  const LocaleEntry* Find(std::string_view code) const;
};

// Builds a catalogue from the "*.xml" files among `files` (top level only), sorted by name. Files that are
// malformed or lack a code are skipped; two files with one code both stay, the earlier found first.
Catalog BuildCatalog(std::span<const embed::File> files);

// The catalogue of the locale files built into the program, built once on first use (concurrent first
// callers wait for it) and immutable afterwards, so later reads take no lock.
const Catalog& BuiltinCatalog();

// The display language setting: "auto", or a catalogue code when `value` is text that, trimmed and
// lower-cased, is one. Anything else gives "auto".
std::string ResolveDisplayLanguage(const nlohmann::json& value, const Catalog& catalog = BuiltinCatalog());

// The locale code the interface uses for a display language setting and the system's primary language
// subtag: the setting (or, for "auto", the hint) when it is a code, else its part before the first "-",
// else "en" (or some code of a catalogue without "en").
std::string ResolveUILocale(const nlohmann::json& value, std::string_view systemLanguage,
                            const Catalog& catalog = BuiltinCatalog());

// A fresh map of every string of the resolved locale plus "settings.languageLabel".
std::map<std::string, std::string> GetUIStrings(const nlohmann::json& value, std::string_view systemLanguage,
                                                const Catalog& catalog = BuiltinCatalog());

// The language selector's entries: {"value": "auto", "label": <language.auto of the resolved locale>},
// then {"value": code, "label": name in that language} for each locale in catalogue order.
nlohmann::json DisplayLanguageOptions(const nlohmann::json& value, std::string_view systemLanguage,
                                      const Catalog& catalog = BuiltinCatalog());

// The first-run prompt: one {"code", "flag", "text"} per locale, in the order en, it, fr, de, es, pt, ru,
// hi, ar, zh and then any other locale, "text" being the intro and the settings note joined by a blank.
nlohmann::json LanguagePromptLines(const Catalog& catalog = BuiltinCatalog());

// The distinct "settings.language" words of every locale, in catalogue order, joined by `separator`.
std::string languageSettingsCompositeLabel(std::string_view separator,
                                           const Catalog& catalog = BuiltinCatalog());

}  // namespace corvane::i18n
