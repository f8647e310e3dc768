/*
 * Checks the catalogue functions against small catalogues made in memory, passing each one
 * explicitly in place of the built-in default. localeXml writes the text of a file, FixtureCatalog
 * sends such files through BuildCatalog, and the tests compare the results with literal values, so
 * the locale parser is exercised along the way. Most tests share the files of threeLanguages; the
 * others build a catalogue with the one trait they need, such as no English or no locale at all.
 * The Turkish case changes the locale of the whole process and sets it back before its
 * expectations run.
 */
#include "i18n/catalog.h"

#include <gtest/gtest.h>

#include <cctype>
#include <clocale>
#include <cstdlib>
#include <string>

#include "base/temp_dir_for_test.h"

namespace corvane::i18n {
namespace {

using nlohmann::json;

// A catalogue built from in-memory files; keeps the bytes alive for the bundle entries.
class FixtureCatalog {
 public:
  // `entries` only has to last for the call: BuildCatalog parses each file into a LocaleEntry with
  // strings of its own, so the finished catalogue does not point back into it.
  explicit FixtureCatalog(std::vector<std::pair<std::string, std::string>> files) : files_(std::move(files)) {
    std::vector<embed::File> entries;
    for (const auto& [path, data] : files_) entries.push_back({path, data});
    catalog_ = BuildCatalog(entries);
  }
  const Catalog& get() const { return catalog_; }

 private:
  std::vector<std::pair<std::string, std::string>> files_;
  Catalog catalog_;
};

// The arguments go into the XML unescaped, so they must not hold "&" or "<". An empty intro or
// note leaves its element out altogether, which covers the missing-id path of the prompt lines.
std::string localeXml(std::string code, std::string label, std::string language, std::string autoText,
                      std::string intro = "", std::string note = "") {
  std::string xml = "<locale code=\"" + code + "\" label=\"" + label + "\">";
  xml += "<string id=\"settings.language\">" + language + "</string>";
  xml += "<string id=\"language.auto\">" + autoText + "</string>";
  if (!intro.empty()) xml += "<string id=\"languagePrompt.intro\">" + intro + "</string>";
  if (!note.empty()) xml += "<string id=\"languagePrompt.settingsNote\">" + note + "</string>";
  return xml + "</locale>";
}

// de, en, es, it, pt plus files that must be skipped; Spanish and Portuguese share their word for language.
FixtureCatalog threeLanguages() {
  // The files are listed out of name order, so the order seen in the tests comes from the sort in
  // BuildCatalog. The blanks around " Lingua " must be gone in the composite label. English has
  // both prompt texts, Italian only the intro, German only the note, Spanish and Portuguese
  // neither.
  return FixtureCatalog({
      {"pt.xml", localeXml("pt", "Português", "Idioma", "Automático (sistema)")},
      {"it.xml", localeXml("it", "Italiano", " Lingua ", "Automatico (sistema)", "Scegli.", "")},
      {"en.xml", localeXml("en", "English", "Language", "Automatic (system)", "Select.", "Later.")},
      {"es.xml", localeXml("es", "Español", "Idioma", "Automático (sistema)")},
      {"de.xml", localeXml("de", "Deutsch", "Sprache", "Automatisch (System)", "", "Später.")},
      {"broken.xml", "<locale code=\"xx\">"},
      {"nocode.xml", "<locale label=\"None\"/>"},
      {"sub/fr.xml", localeXml("fr", "Français", "Langue", "Automatique")},
      {"NOTES.md", "not a locale"},
  });
}

TEST(CatalogTest, LoadsXmlFilesInNameOrderAndSkipsBrokenOnes) {
  auto fixture = threeLanguages();
  std::vector<std::string> codes;
  for (const auto& entry : fixture.get().Locales) codes.push_back(entry.Code);
  // Four files drop out: broken.xml never closes its root, nocode.xml has no code, sub/fr.xml lies
  // in a folder and NOTES.md has another extension.
  EXPECT_EQ(codes, (std::vector<std::string>{"de", "en", "es", "it", "pt"}));
  EXPECT_EQ(fixture.get().Codes.size(), 5u);
}

TEST(CatalogTest, ResolvesTheDisplayLanguageSetting) {
  auto fixture = threeLanguages();
  // "pt-br" gives "auto" although "pt" exists, because a display setting must match a code in
  // full. Null and 1 are not text and read as empty.
  struct Case {
    json value;
    std::string want;
  } cases[] = {
      {"auto", "auto"},  {"AUTO", "auto"}, {"xx", "auto"}, {"pt-br", "auto"}, {"", "auto"},
      {nullptr, "auto"}, {1, "auto"},      {"it", "it"},   {"  IT ", "it"},   {"EN ", "en"},
  };
  for (const auto& c : cases) EXPECT_EQ(ResolveDisplayLanguage(c.value, fixture.get()), c.want) << c.value;
}

TEST(CatalogTest, CodesReadTheSameUnderATurkishLocale) {
  // Under tr_TR the C library maps 'I' to the dotless i: a stored "IT" must still read as Italian.
  // The locale is compiled into a scratch folder (only its sources ship with the system).
  TempDir dir;
  const std::string locales = dir.Dir().string();
  // The slash in the output path makes localedef write a plain folder there instead of adding to
  // the system's locale archive; LOCPATH then points glibc at it.
  const std::string make = "localedef -i tr_TR -f UTF-8 '" + locales + "/tr_TR.UTF-8' >/dev/null 2>&1";
  if (std::system(make.c_str()) != 0) GTEST_SKIP() << "localedef cannot build tr_TR here";
  ::setenv("LOCPATH", locales.c_str(), 1);
  // Copied into a string because a later setlocale call may overwrite the buffer the pointer
  // refers to.
  const std::string before = std::setlocale(LC_ALL, nullptr);
  if (!std::setlocale(LC_ALL, "tr_TR.UTF-8")) GTEST_SKIP() << "tr_TR.UTF-8 does not load";
  const bool hazard = std::tolower('I') != 'i';
  FixtureCatalog fixture({{"en.xml", localeXml("en", "English", "Language", "Automatic")},
                          {"it.xml", localeXml("it", "Italiano", "Lingua", "Automatica")}});
  // "IT" is tried both as the stored setting and as the system hint, since each is lowered on its
  // own path in the resolver.
  const std::string display = ResolveDisplayLanguage(json("IT"), fixture.get());
  const std::string ui = ResolveUILocale(json("auto"), "IT", fixture.get());
  // The results are already in locals, so the locale can go back before the checks, and later
  // tests in this process run under the earlier one.
  std::setlocale(LC_ALL, before.c_str());
  ::unsetenv("LOCPATH");
  EXPECT_TRUE(hazard) << "the locale maps 'I' as C does: the case proves nothing here";
  EXPECT_EQ(display, "it");
  EXPECT_EQ(ui, "it");
}

TEST(CatalogTest, ResolvesTheInterfaceLocale) {
  auto fixture = threeLanguages();
  // "fr" with hint "de" gives "en": the only French file lies in a subfolder, and an explicit
  // setting does not fall back to the hint. "pt-BR" is lowered and cut to "pt", while "pt_BR" has
  // no dash and "-pt" has nothing before it. Null and 42 follow the hint.
  struct Case {
    json value;
    std::string hint;
    std::string want;
  } cases[] = {
      {"auto", "de", "de"},  {"auto", "de-AT", "de"}, {"auto", " DE ", "de"}, {"auto", "ja", "en"},
      {"auto", "", "en"},    {"", "it", "it"},        {"fr", "de", "en"},     {"it", "de", "it"},
      {"pt-BR", "", "pt"},   {"pt_BR", "", "en"},     {"-pt", "", "en"},      {"xx", "de", "en"},
      {nullptr, "de", "de"}, {42, "es", "es"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ResolveUILocale(c.value, c.hint, fixture.get()), c.want) << c.value << " / " << c.hint;
  }

  FixtureCatalog noEnglish({{"it.xml", localeXml("it", "Italiano", "Lingua", "Auto")}});
  // Without "en" the first locale serves; with no locale at all, "en" is still returned, though
  // Find then has nothing for it.
  EXPECT_EQ(ResolveUILocale("auto", "ja", noEnglish.get()), "it");
  Catalog empty;
  EXPECT_EQ(ResolveUILocale("it", "", empty), "en");
}

TEST(CatalogTest, UiStringsCarryTheCompositeLanguageLabel) {
  auto fixture = threeLanguages();
  EXPECT_EQ(languageSettingsCompositeLabel(" / ", fixture.get()), "Sprache / Language / Idioma / Lingua");
  // "de-CH" is cut to "de". The German file holds settings.language, language.auto and the
  // settings note, but no intro.
  auto strings = GetUIStrings("auto", "de-CH", fixture.get());
  EXPECT_EQ(strings.size(), 4u);  // the three German strings and the composite label
  EXPECT_EQ(strings["language.auto"], "Automatisch (System)");
  EXPECT_EQ(strings["settings.languageLabel"], "Sprache / Language / Idioma / Lingua");

  // Each call hands out its own map.
  strings["language.auto"] = "changed";
  EXPECT_EQ(GetUIStrings("de", "", fixture.get())["language.auto"], "Automatisch (System)");

  Catalog empty;
  EXPECT_EQ(GetUIStrings("en", "", empty),
            (std::map<std::string, std::string>{{"settings.languageLabel", ""}}));
}

TEST(CatalogTest, LanguageOptionsStartWithAutoInTheResolvedLanguage) {
  auto fixture = threeLanguages();
  EXPECT_EQ(DisplayLanguageOptions("auto", "de", fixture.get()), json::parse(R"J([
      {"value": "auto", "label": "Automatisch (System)"},
      {"value": "de", "label": "Deutsch"}, {"value": "en", "label": "English"},
      {"value": "es", "label": "Español"}, {"value": "it", "label": "Italiano"},
      {"value": "pt", "label": "Português"}])J"));
  // An explicit setting wins over the hint: "it" gives the Italian label although the system
  // language is "de".
  EXPECT_EQ(DisplayLanguageOptions("it", "de", fixture.get())[0]["label"], "Automatico (sistema)");
}

TEST(CatalogTest, PromptLinesFollowTheFixedOrderAndSkipEmptyOnes) {
  FixtureCatalog fixture({
      {"aa.xml", localeXml("zz", "Zed", "Zed", "Auto", "Pick.", "Later.")},
      {"de.xml", localeXml("de", "Deutsch", "Sprache", "Auto", "", "Später.")},
      {"en.xml", localeXml("en", "English", "Language", "Auto", "Select.", "Later.")},
      {"es.xml", localeXml("es", "Español", "Idioma", "Auto")},
      {"it.xml", localeXml("it", "Italiano", "Lingua", "Auto", "Scegli.", "")},
  });
  EXPECT_EQ(LanguagePromptLines(fixture.get()), json::parse(R"J([
      {"code": "en", "flag": "🇬🇧", "text": "Select. Later."},
      {"code": "it", "flag": "🇮🇹", "text": "Scegli."},
      {"code": "de", "flag": "🇩🇪", "text": "Später."},
      {"code": "zz", "flag": "\ud83c\udff3\ufe0f", "text": "Pick. Later."}])J"));
}

}  // namespace
}  // namespace corvane::i18n
