/*
 * Checks the look selection on three kinds of catalogue: the built-in one, small ones parsed from
 * literals, and the fallback. Calls without a catalogue argument read the built-in one, so their
 * expected values pin the contents of themes.json and must change along with it. One test compares
 * the embedded copy with the file in the source tree.
 */
#include "themes/looks.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace corvane::themes {
namespace {

TEST(LooksTest, AppLookFieldsPicksTheRequestedOrTheDefaultLook) {
  struct Case {
    std::string_view app;
    std::string_view requested;
    std::string want;
  } cases[] = {
      {kAppLookKey, "", "vivaldi"},
      {kAppLookKey, "xp", "xp"},
      {kAppLookKey, "vivaldi-light", "vivaldi-light"},
      {kAppLookKey, "XP", "vivaldi"},             // callers lower-case first
      {kAppLookKey, "registry-dark", "vivaldi"},  // a colour theme is not a look
      {"", "", "bootstrap5"},
      {"UnknownApp", "", "bootstrap5"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(AppLookFields(c.app, c.requested).look, c.want) << c.app << " / " << c.requested;
  }
  // The choices offered do not depend on the application or the request.
  EXPECT_EQ(AppLookFields(kAppLookKey, "").options, LookOptions());
}

TEST(LooksTest, TheEightLooksInCatalogueOrder) {
  nlohmann::json want = nlohmann::json::array();
  // Only the first element spells out std::pair; the list's type is deduced from it and the others
  // convert.
  for (auto [value, label] : {std::pair{"bootstrap5", "Bootstrap 5 - Compact"},
                              {"bootstrap5-pure", "Bootstrap 5 - Pure"},
                              {"xp", "Windows XP"},
                              {"vista", "Windows Vista"},
                              {"win7", "Windows 7"},
                              {"macos", "MakOS"},
                              {"vivaldi", "Vivaldi Dark"},
                              {"vivaldi-light", "Vivaldi Light"}}) {
    want.push_back({{"value", value}, {"label", label}});
    EXPECT_TRUE(IsValidLook(value)) << value;
  }
  // JSON arrays compare element by element, so this pins the order too, and a look that gained a
  // group would fail here.
  EXPECT_EQ(LookOptions(), want);
  EXPECT_EQ(DefaultLook(), "bootstrap5");
  EXPECT_EQ(DefaultLookForApp(kAppLookKey), "vivaldi");
  EXPECT_EQ(BuiltinThemesCatalog().DefaultTheme, "registry-dark");
  EXPECT_EQ(BuiltinThemesCatalog().Themes.size(), 8u);
  EXPECT_FALSE(IsValidLook(""));
  EXPECT_FALSE(IsValidLook("Vivaldi"));
}

TEST(LooksTest, BuiltInCatalogueIsTheServedFile) {
  // A file that cannot be opened leaves the text empty, which does not parse, so the assertion
  // below stops the test.
  std::ifstream in(CORVANE_SOURCE_DIR "/ui/lib/ui/themes/themes.json", std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  auto parsed = ParseThemesCatalog(ss.str());
  ASSERT_TRUE(parsed);
  EXPECT_EQ(optionsFrom(parsed->Looks), LookOptions());
  EXPECT_EQ(parsed->AppLookDefaults, BuiltinThemesCatalog().AppLookDefaults);
}

TEST(LooksTest, OptionsFromDropsEmptyValuesAndFillsLabels) {
  std::vector<ThemeOption> options = {{"a", "", ""}, {"", "No value", ""}, {"b", "Bee", "Group"}};
  EXPECT_EQ(optionsFrom(options), nlohmann::json::parse(R"([{"value": "a", "label": "a"},
      {"value": "b", "label": "Bee", "group": "Group"}])"));
}

TEST(LooksTest, UnusableCatalogueFallsBackToDefaultsOnly) {
  // The first two texts are not JSON, the third is JSON but not an object, and the rest have a
  // known member of the wrong type at increasing depth.
  for (const char* text : {"", "{", "[]", R"({"looks": "xp"})", R"({"looks": [{"value": 1}]})",
                           R"({"app_look_defaults": {"CorvaneMealPlanner": 5}})"}) {
    EXPECT_FALSE(ParseThemesCatalog(text)) << text;
  }
  ThemesCatalog fallback = FallbackThemesCatalog();
  EXPECT_EQ(fallback.DefaultTheme, "registry-dark");
  EXPECT_TRUE(fallback.Looks.empty());
  EXPECT_FALSE(IsValidLook("vivaldi", fallback));
  // The fallback knows no looks and has no per-application defaults, so both the request and the
  // application key are passed over.
  EXPECT_EQ(AppLookFields(kAppLookKey, "vivaldi", fallback).look, "bootstrap5");
  EXPECT_EQ(AppLookFields(kAppLookKey, "", fallback).options, nlohmann::json::array());
  // An empty default look still yields a usable one.
  auto blank = ParseThemesCatalog(R"({"default_look": ""})");
  ASSERT_TRUE(blank);
  EXPECT_EQ(DefaultLookForApp("", *blank), "bootstrap5");
}

}  // namespace
}  // namespace corvane::themes
