// The built-in locale catalogue and the language resolution rules.
#include "i18n/catalog.h"

#include <algorithm>

#include "base/ascii.h"
#include "base/trim.h"

// The declaration stands at global scope, ahead of the namespace; BuiltinCatalog reads the bundle
// of the same name through CORVANE_EMBED_BUNDLE.
CORVANE_EMBED_DECLARE(locales)

namespace corvane::i18n {
namespace {

using nlohmann::json;

constexpr std::string_view kFallbackLocale = "en";
// GetUIStrings writes this id after it has copied the locale's strings, so a text under the same
// id in a locale file is overwritten.
constexpr std::string_view kLanguageLabelId = "settings.languageLabel";

// The prompt's fixed order and each language's flag (pairs of regional indicator symbols).
struct PromptLanguage {
  std::string_view code;
  std::string_view flag;
};
constexpr PromptLanguage kPromptLanguages[] = {
    {"en", "🇬🇧"}, {"it", "🇮🇹"}, {"fr", "🇫🇷"}, {"de", "🇩🇪"}, {"es", "🇪🇸"},
    {"pt", "🇧🇷"}, {"ru", "🇷🇺"}, {"hi", "🇮🇳"}, {"ar", "🇸🇦"}, {"zh", "🇨🇳"},
};
constexpr std::string_view kWhiteFlag = "\U0001F3F3\uFE0F";

// The lowering covers ASCII only and does not follow the C locale, so "IT" becomes "it" even where
// the C library maps 'I' differently.
std::string lowerTrimmed(std::string_view s) {
  std::string out = std::string(TrimChars(s));
  return AsciiLower(out);
}

// Only text counts as a language value; anything else reads as empty.
std::string textOf(const json& value) {
  return value.is_string() ? lowerTrimmed(value.get<std::string>()) : "";
}

// A missing id gives "", so callers handle an absent text and a blank one alike.
std::string stringOf(const LocaleEntry& entry, const std::string& id) {
  auto it = entry.Strings.find(id);
  return it == entry.Strings.end() ? "" : it->second;
}

}  // namespace

const LocaleEntry* Catalog::Find(std::string_view code) const {
  for (const auto& entry : Locales) {
    if (entry.Code == code) return &entry;
  }
  return nullptr;
}

Catalog BuildCatalog(std::span<const embed::File> files) {
  std::vector<const embed::File*> xml;
  for (const auto& file : files) {
    if (file.path.find('/') == std::string_view::npos && file.path.ends_with(".xml")) xml.push_back(&file);
  }
  // The order set here decides which of two files with one code Find returns, the order of the
  // selector entries and the last fallback of ResolveUILocale.
  std::sort(xml.begin(), xml.end(), [](auto* a, auto* b) { return a->path < b->path; });
  Catalog catalog;
  for (const auto* file : xml) {
    auto entry = ParseLocaleFile(file->data);
    if (!entry) continue;  // a broken file is skipped; the others still serve
    catalog.Codes.insert(entry->Code);
    catalog.Locales.push_back(std::move(*entry));
  }
  return catalog;
}

const Catalog& BuiltinCatalog() {
  static const Catalog catalog = BuildCatalog(CORVANE_EMBED_BUNDLE(locales).Files());
  return catalog;
}

std::string ResolveDisplayLanguage(const json& value, const Catalog& catalog) {
  std::string v = textOf(value);
  // There is no cut at a dash here, unlike in ResolveUILocale: "pt-br" gives "auto" even when "pt"
  // is in the catalogue.
  if (v != "auto" && catalog.Codes.contains(v)) return v;
  return "auto";
}

std::string ResolveUILocale(const json& value, std::string_view systemLanguage, const Catalog& catalog) {
  std::string candidate = textOf(value);
  // A value that is not text reads as empty, so null or 42 follows the system language just as
  // "auto" does. With a blank hint as well, the candidate is "en".
  if (candidate.empty() || candidate == "auto") {
    candidate = lowerTrimmed(systemLanguage);
    if (candidate.empty()) candidate = kFallbackLocale;
  }
  if (catalog.Codes.contains(candidate)) return candidate;
  // "pt-br" is cut to "pt". "-pt" has its dash at 0 and "pt_br" has none, so both go on to the
  // fallback. An unknown explicit setting does not turn to the system language: "fr" with hint
  // "de" and no French locale ends at "en".
  if (auto dash = candidate.find('-'); dash != std::string::npos && dash > 0) {
    std::string primary = candidate.substr(0, dash);
    if (catalog.Codes.contains(primary)) return primary;
  }
  // The test for an empty catalogue keeps front() below from running on an empty vector.
  if (catalog.Codes.contains(std::string(kFallbackLocale)) || catalog.Locales.empty()) {
    return std::string(kFallbackLocale);
  }
  return catalog.Locales.front().Code;
}

std::map<std::string, std::string> GetUIStrings(const json& value, std::string_view systemLanguage,
                                                const Catalog& catalog) {
  std::map<std::string, std::string> out;
  if (const LocaleEntry* entry = catalog.Find(ResolveUILocale(value, systemLanguage, catalog))) {
    out = entry->Strings;
  }
  out[std::string(kLanguageLabelId)] = languageSettingsCompositeLabel(" / ", catalog);
  return out;
}

json DisplayLanguageOptions(const json& value, std::string_view systemLanguage, const Catalog& catalog) {
  std::string locale = ResolveUILocale(value, systemLanguage, catalog);
  // The resolved code is passed on instead of `value`; it resolves to itself, so both calls agree
  // on the locale. The map is a private copy, so operator[] on a missing "language.auto" just
  // yields an empty label.
  auto strings = GetUIStrings(locale, systemLanguage, catalog);
  json options = json::array();
  options.push_back({{"value", "auto"}, {"label", strings["language.auto"]}});
  for (const auto& entry : catalog.Locales)
    options.push_back({{"value", entry.Code}, {"label", entry.Label}});
  return options;
}

json LanguagePromptLines(const Catalog& catalog) {
  std::vector<const LocaleEntry*> ordered;
  for (const auto& language : kPromptLanguages) {
    if (const LocaleEntry* entry = catalog.Find(language.code)) ordered.push_back(entry);
  }
  for (const auto& entry : catalog.Locales) {
    // The search compares addresses, not codes: when two entries share a code, Find puts the first
    // in its fixed place and the second still gets a line here.
    if (std::find(ordered.begin(), ordered.end(), &entry) == ordered.end()) ordered.push_back(&entry);
  }
  json lines = json::array();
  for (const LocaleEntry* entry : ordered) {
    std::string intro = std::string(TrimChars(stringOf(*entry, "languagePrompt.intro")));
    std::string note = std::string(TrimChars(stringOf(*entry, "languagePrompt.settingsNote")));
    if (intro.empty() && note.empty()) continue;
    std::string text = intro.empty() ? note : note.empty() ? intro : intro + " " + note;
    std::string_view flag = kWhiteFlag;
    for (const auto& language : kPromptLanguages) {
      if (language.code == entry->Code) flag = language.flag;
    }
    lines.push_back({{"code", entry->Code}, {"flag", flag}, {"text", text}});
  }
  return lines;
}

std::string languageSettingsCompositeLabel(std::string_view separator, const Catalog& catalog) {
  std::vector<std::string> words;
  for (const auto& entry : catalog.Locales) {
    std::string word = std::string(TrimChars(stringOf(entry, "settings.language")));
    // Keeps the first occurrence of a word. When Spanish and Portuguese both say "Idioma", it
    // appears once, at the place of Spanish.
    if (word.empty() || std::find(words.begin(), words.end(), word) != words.end()) continue;
    words.push_back(std::move(word));
  }
  std::string out;
  for (size_t i = 0; i < words.size(); ++i) {
    if (i > 0) out += separator;
    out += words[i];
  }
  return out;
}

}  // namespace corvane::i18n
