// Checks every locale file shipped in src/i18n/locales and the built-in catalogue made from them.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>

#include "i18n/catalog.h"
#include "i18n/locale_file.h"

namespace corvane::i18n {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// What a shipped file is expected to contain, written out here independently of the files
// themselves.
struct Language {
  std::string code;
  std::string label;
  std::string intro;
  std::string note;
};

// The ten interface languages with the prompt texts every file must carry.
const std::vector<Language>& languages() {
  // The list is in ascending order of code. Files are named after their code, so this is also the
  // catalogue order, and the option list below is built from it without sorting.
  static const std::vector<Language> all = {
      {"ar", "العربية", "حدد لغة واجهة التطبيق.", "يمكنك تغيير هذه اللغة لاحقًا من الإعدادات."},
      {"de", "Deutsch", "Wählen Sie die Sprache der Benutzeroberfläche.",
       "Sie können diese Sprache später in den Einstellungen ändern."},
      {"en", "English", "Select the language for the application interface.",
       "You can change this language later in Settings."},
      {"es", "Español", "Seleccione el idioma de la interfaz gráfica.",
       "Podrá cambiar este idioma más adelante en Ajustes."},
      {"fr", "Français", "Sélectionnez la langue de l'interface graphique.",
       "Vous pourrez modifier cette langue plus tard dans les Paramètres."},
      {"hi", "हिन्दी", "एप्लिकेशन इंटरफ़ेस की भाषा चुनें।", "बाद में सेटिंग्स से इस भाषा को बदल सकते हैं।"},
      {"it", "Italiano", "Seleziona la lingua dell'interfaccia grafica.",
       "Potrai cambiare questa lingua in seguito dalle Impostazioni."},
      {"pt", "Português", "Selecione o idioma da interface do aplicativo.",
       "Você pode alterar este idioma mais tarde nas Configurações."},
      {"ru", "Русский", "Выберите язык интерфейса приложения.",
       "Этот язык можно изменить позже в Настройках."},
      {"zh", "中文", "请选择应用程序界面的语言。", "之后可在“设置”中更改此语言。"},
  };
  return all;
}

// The pointer stays valid after the call because languages() returns one static vector that does
// not change.
const Language* languageFor(const std::string& code) {
  for (const auto& l : languages()) {
    if (l.code == code) return &l;
  }
  return nullptr;
}

// Leads to the locale files in the source tree, so these can be compared with the copies built
// into the program.
fs::path localesDir() { return fs::path(CORVANE_SOURCE_DIR) / "src" / "i18n" / "locales"; }

std::string readText(const fs::path& path) {
  // Binary mode hands the parser the bytes as stored. A file that cannot be opened gives an empty
  // text, which ParseLocaleFile refuses, so parseAll reports it as a failure.
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// Collects names in braces: "Menu not found: {name}" gives the one element "{name}". As a set it
// ignores both how often a placeholder occurs and where, which a translation may change.
std::set<std::string> placeholders(const std::string& text) {
  static const std::regex re(R"(\{[A-Za-z0-9_]+\})");
  std::set<std::string> out;
  for (auto it = std::sregex_iterator(text.begin(), text.end(), re); it != std::sregex_iterator(); ++it) {
    out.insert(it->str());
  }
  return out;
}

// `order` keeps repeated ids while the map in `entry` merges them, so comparing their sizes shows
// whether an id occurs twice.
struct ParsedFile {
  std::string name;
  LocaleEntry entry;
  std::vector<std::string> order;
};

// Every *.xml file of the folder, parsed; a parse failure is reported and the file left out.
std::vector<ParsedFile> parseAll() {
  std::vector<ParsedFile> out;
  for (const auto& item : fs::directory_iterator(localesDir())) {
    if (item.path().extension() != ".xml") continue;
    ParsedFile file{item.path().filename().string(), {}, {}};
    auto entry = ParseLocaleFile(readText(item.path()), &file.order);
    if (!entry) {
      // ADD_FAILURE marks the test as failed without leaving it, so one broken file does not hide
      // the results of the others.
      ADD_FAILURE() << file.name << ": " << entry.error().message;
      continue;
    }
    file.entry = std::move(*entry);
    out.push_back(std::move(file));
  }
  // directory_iterator gives no fixed order. Sorting by name matches the sort in BuildCatalog,
  // which the comparison with the built-in catalogue relies on.
  std::sort(out.begin(), out.end(), [](auto& a, auto& b) { return a.name < b.name; });
  return out;
}

// Skips the calling test until every one of the ten locale files is present.
#define REQUIRE_ALL_LOCALE_FILES()                                                                  \
  for (const auto& l : languages()) {                                                               \
    if (!fs::exists(localesDir() / (l.code + ".xml"))) {                                            \
      GTEST_SKIP() << "locale file " << l.code << ".xml is not present yet (translations pending)"; \
    }                                                                                               \
  }

TEST(LocaleFilesTest, EveryFileMatchesEnglishIdForIdWithTheFixedTexts) {
  auto files = parseAll();
  auto english = std::find_if(files.begin(), files.end(), [](auto& f) { return f.name == "en.xml"; });
  ASSERT_NE(english, files.end()) << "en.xml is missing or broken";
  // `order` counts repeats and the map does not, so 514 in both means 514 different ids. The
  // number has to change along with the ids of en.xml.
  ASSERT_EQ(english->order.size(), 514u);
  ASSERT_EQ(english->entry.Strings.size(), 514u) << "en.xml repeats an id";

  for (const auto& file : files) {
    SCOPED_TRACE(file.name);
    const Language* language = languageFor(file.entry.Code);
    // Must be an ASSERT: the lines below dereference `language`. It ends the whole test, so files
    // later in the order are not checked in that run.
    ASSERT_NE(language, nullptr) << "unknown locale code " << file.entry.Code;
    EXPECT_EQ(file.name, language->code + ".xml");
    EXPECT_EQ(file.entry.Label, language->label);
    // Comparing the vectors catches a missing, extra, repeated or moved id in one step.
    EXPECT_EQ(file.order, english->order) << "ids differ from en.xml in set or order";
    for (const auto& [id, text] : file.entry.Strings) {
      EXPECT_FALSE(text.empty()) << id << " is empty";
      auto en = english->entry.Strings.find(id);
      // An id that English lacks has already been reported by the comparison of the orders, and it
      // has no English text to take placeholders from.
      if (en == english->entry.Strings.end()) continue;
      for (const auto& p : placeholders(en->second)) {
        EXPECT_NE(text.find(p), std::string::npos) << id << " lacks " << p;
      }
    }
    // The map is const here, so at() is used; it throws for a missing id, which ends the test.
    EXPECT_EQ(file.entry.Strings.at("languagePrompt.intro"), language->intro);
    EXPECT_EQ(file.entry.Strings.at("languagePrompt.settingsNote"), language->note);
  }
}

// Compares the copies built into the program with the folder, so a file that is in only one of
// them fails here. Both lists are in file name order and can be compared as they are.
TEST(LocaleFilesTest, BuiltInCatalogueHoldsEveryFileOfTheFolder) {
  std::vector<std::string> onDisk;
  for (const auto& file : parseAll()) onDisk.push_back(file.entry.Code);
  std::vector<std::string> builtIn;
  for (const auto& entry : BuiltinCatalog().Locales) builtIn.push_back(entry.Code);
  EXPECT_EQ(builtIn, onDisk);

  auto strings = GetUIStrings("en", "");
  // The 514 strings of en.xml plus "settings.languageLabel", which GetUIStrings adds.
  EXPECT_EQ(strings.size(), 515u);
  EXPECT_EQ(strings["language.auto"], "Automatic (system)");
  EXPECT_EQ(strings["error.menu_not_found"], "Menu not found: {name}");
  EXPECT_EQ(ResolveUILocale("auto", "ja"), "en");
}

TEST(LocaleFilesTest, TenLanguagesResolveAndListAsDocumented) {
  // This is a macro because GTEST_SKIP returns from the function it stands in; inside a helper it
  // would leave only the helper and the test would go on.
  REQUIRE_ALL_LOCALE_FILES();
  auto zh = GetUIStrings("zh", "");
  EXPECT_EQ(zh.size(), 515u);
  EXPECT_EQ(zh["languagePrompt.intro"], "请选择应用程序界面的语言。");
  // Nine words for ten languages: Portuguese shares "Idioma" with Spanish, which comes earlier, so
  // no separate word stands between "Lingua" and "Язык".
  EXPECT_EQ(languageSettingsCompositeLabel(" / "),
            "اللغة / Sprache / Language / Idioma / Langue / भाषा / Lingua / Язык / 语言");
  EXPECT_EQ(zh["settings.languageLabel"], languageSettingsCompositeLabel(" / "));
  EXPECT_EQ(ResolveUILocale("auto", "de-AT"), "de");
  EXPECT_EQ(ResolveDisplayLanguage(" IT "), "it");

  json options = json::array({{{"value", "auto"}, {"label", "Automatic (system)"}}});
  for (const auto& l : languages()) options.push_back({{"value", l.code}, {"label", l.label}});
  // The lists must be equal, so adding an eleventh locale file fails here until languages() has it
  // too.
  EXPECT_EQ(DisplayLanguageOptions("en", ""), options);
  EXPECT_EQ(DisplayLanguageOptions("auto", "de")[0]["label"], "Automatisch (System)");
}

TEST(LocaleFilesTest, PromptShowsEveryLanguageInTheFixedOrder) {
  REQUIRE_ALL_LOCALE_FILES();
  // The order and flags are written out again because kPromptLanguages is private to catalog.cc; a
  // change there has to be repeated here.
  const std::pair<const char*, const char*> order[] = {
      {"en", "🇬🇧"}, {"it", "🇮🇹"}, {"fr", "🇫🇷"}, {"de", "🇩🇪"}, {"es", "🇪🇸"},
      {"pt", "🇧🇷"}, {"ru", "🇷🇺"}, {"hi", "🇮🇳"}, {"ar", "🇸🇦"}, {"zh", "🇨🇳"},
  };
  json want = json::array();
  for (auto [code, flag] : order) {
    const Language* l = languageFor(code);
    // All ten languages have both texts, so the expected line is simply intro, blank and note.
    want.push_back({{"code", code}, {"flag", flag}, {"text", l->intro + " " + l->note}});
  }
  EXPECT_EQ(LanguagePromptLines(), want);
}

}  // namespace
}  // namespace corvane::i18n
