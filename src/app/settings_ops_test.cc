// Tests of the settings, language and preference operations through the script contract.
#include "app/settings_values.h"

#include "app/bridge_test_util.h"
#include "state/daily_targets.h"

namespace corvane::app::testing {
namespace {

using nlohmann::json;

// Calls the settings operations by name, as the page does, and checks both the answer and the
// settings file left behind. WriteSettings puts a file in place of one left by an earlier run or
// changed by another program, and Settings() reads it back, giving null when there is none. Since
// the bridge loads its state again for each call, a test can change the file between two calls and
// see the effect.
class SettingsOpsTest : public BridgeTest {};

TEST_F(SettingsOpsTest, AppSettingsDefaultsWithoutWritingAFile) {
  EXPECT_EQ(Call("get_app_settings"), json({{"working_nation_codes", {"380"}},
                                            {"display_language", "auto"},
                                            {"language_prompt_done", false},
                                            {"daily_targets", state::DefaultDailyTargets()}}));
  // Without stored settings the prompt flag is not inferred either, so this read has nothing to
  // write back.
  EXPECT_TRUE(Settings().is_null()) << "reading creates no settings file";
}

TEST_F(SettingsOpsTest, SettingsFromAnEarlierRunCountAsPromptDone) {
  // One key that has nothing to do with languages is enough to show that the program ran before.
  WriteSettings({{"look_and_feel", "xp"}});
  EXPECT_EQ(Call("get_app_settings")["language_prompt_done"], true);
  // The read itself added the flag and left the other key alone.
  EXPECT_EQ(Settings(), json({{"look_and_feel", "xp"}, {"language_prompt_done", true}}));
}

TEST(LanguagePromptDoneTest, ReadsLooseValues) {
  // Numbers count as true when not zero, and text is compared without regard to case or outer
  // spaces. A value of another kind, such as an array, counts as not done.
  struct Case {
    json value;
    bool done;
  } cases[] = {
      {true, true},   {false, false}, {1.0, true},   {0.0, false}, {" Yes ", true},
      {"TRUE", true}, {"1", true},    {"no", false}, {"", false},  {json::array(), false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(languagePromptDone({{"language_prompt_done", c.value}}), c.done) << c.value.dump();
  }
  EXPECT_FALSE(languagePromptDone({}));
}

TEST_F(SettingsOpsTest, SaveAppSettingsValidates) {
  // Neither code is a known nation, so none is left after normalising and the valid language is
  // not saved either.
  EXPECT_EQ(
      Call("save_app_settings", {{{"working_nation_codes", {"zz", "999"}}, {"display_language", "de"}}}),
      "ERROR:select_at_least_one_nation");
  // A null argument is handled like an empty object, so it fails on the nations and not on the
  // call itself.
  EXPECT_EQ(Call("save_app_settings", {nullptr}), "ERROR:select_at_least_one_nation");
  EXPECT_TRUE(Settings().is_null());

  // "it" becomes "380" and the number 300 becomes text, and they are stored as 300, 380 whatever
  // order was sent. The language is not one of the choices and falls back to "auto"; the unknown
  // member "other" is not stored.
  EXPECT_EQ(Call("save_app_settings",
                 {{{"working_nation_codes", {"it", 300}}, {"display_language", "pt-br"}, {"other", 1}}}),
            "OK");
  EXPECT_EQ(Settings(), json({{"working_nation_codes", {"300", "380"}},
                              {"display_language", "auto"},
                              {"language_prompt_done", true}}));
  EXPECT_EQ(Call("get_app_settings")["working_nation_codes"], json({"300", "380"}));
}

TEST_F(SettingsOpsTest, DailyTargetsAreCheckedOnSaveAndFallBackOnRead) {
  const json base = {{"working_nation_codes", {"380"}}, {"display_language", "de"}};
  json targets = state::DefaultDailyTargets();
  targets["fats"] = {{"value", 30}, {"unit", "pct"}};
  targets["kcal"]["value"] = 1800;
  json page = base;
  page["daily_targets"] = targets;
  // json::array makes the one-element argument list explicit, because plain braces round a single
  // json value can be taken as a copy of that value.
  ASSERT_EQ(Call("save_app_settings", json::array({page})), "OK");
  EXPECT_EQ(Settings()["daily_targets"], targets);
  EXPECT_EQ(Call("get_app_settings")["daily_targets"], targets);

  // A bad target refuses the whole save and leaves the file as it was.
  const json before = Settings();
  // A valid change sent along with the bad target: if the save were partial, "fr" would show up in
  // the file.
  page["display_language"] = "fr";
  page["daily_targets"]["kcal"]["value"] = 25000;
  EXPECT_EQ(Call("save_app_settings", json::array({page})),
            R"(ERROR:invalid_targets:{"field":"kcal","problem":"too_large"})");
  // Targets that are not an object are reported against the first field, kcal, as not being a
  // number.
  page["daily_targets"] = "lots";
  EXPECT_EQ(Call("save_app_settings", json::array({page})),
            R"(ERROR:invalid_targets:{"field":"kcal","problem":"number"})");
  EXPECT_EQ(Settings(), before);

  // A save without targets keeps the stored ones.
  ASSERT_EQ(Call("save_app_settings", json::array({base})), "OK");
  EXPECT_EQ(Settings()["daily_targets"], targets);

  // A bad stored member reads as its default; the file is not rewritten for it.
  json stored = Settings();
  stored["daily_targets"]["salt"] = {{"value", -1}, {"unit", "g"}};
  // An unknown member must also survive the read. The prompt flag is already in the file, so
  // get_app_settings has no reason of its own to write.
  stored["daily_targets"]["note"] = "mine";
  WriteSettings(stored);
  EXPECT_EQ(Call("get_app_settings")["daily_targets"]["salt"], state::DefaultDailyTargets()["salt"]);
  EXPECT_EQ(Settings(), stored);
  // Targets another program changed while the dialog was open, and the dialog left alone, stay.
  json changed = Settings();
  // The page read 1800 and sends 1800 while the disk now holds 1500, so the key is dropped from
  // the save and 1500 stays. The bad salt still in the file reads as its default, which equals
  // what the page has, and so adds no difference.
  changed["daily_targets"]["kcal"]["value"] = 1500;
  WriteSettings(changed);
  json unchanged = base;
  unchanged["daily_targets"] = targets;
  unchanged["opened"] = {
      {"working_nation_codes", {"380"}}, {"display_language", "de"}, {"daily_targets", targets}};
  EXPECT_EQ(Call("save_app_settings", json::array({unchanged})), "OK:merged");
  EXPECT_EQ(Settings()["daily_targets"]["kcal"]["value"], 1500);
}

// The settings file changed on disk while the dialog was open: keys the page left as it read them
// keep their disk value, keys it changed take the page's value.
TEST_F(SettingsOpsTest, SaveMergesKeysChangedOnDiskSinceRead) {
  // Shared by the cases as what the page read before the change. It has no daily_targets, so the
  // merge skips that key.
  const json opened = {{"working_nation_codes", {"380"}}, {"display_language", "de"}};
  struct Case {
    const char* name;
    json page;      // what the page saves
    json disk;      // the file when the save runs
    json expected;  // the two keys afterwards
    const char* answer;
  } cases[] = {
      {"page changed nations, disk changed language",
       {{"working_nation_codes", {"250"}}, {"display_language", "de"}},
       {{"working_nation_codes", {"380"}}, {"display_language", "fr"}},
       {{"working_nation_codes", {"250"}}, {"display_language", "fr"}},
       "OK:merged"},
      {"both changed the same key: the page's choice stands",
       {{"working_nation_codes", {"250"}}, {"display_language", "de"}},
       {{"working_nation_codes", {"276"}}, {"display_language", "de"}},
       {{"working_nation_codes", {"250"}}, {"display_language", "de"}},
       "OK:merged"},
      {"disk unchanged",
       {{"working_nation_codes", {"250"}}, {"display_language", "it"}},
       {{"working_nation_codes", {"380"}}, {"display_language", "de"}},
       {{"working_nation_codes", {"250"}}, {"display_language", "it"}},
       "OK"},
  };
  // In the first case each side changed a different key and both changes survive. In the second,
  // nations went from 380 to 276 on disk and to 250 in the page, and 250 is kept. In the third the
  // disk still matches what was read, so the answer is a plain OK.
  for (const auto& c : cases) {
    json disk = c.disk;
    disk["language_prompt_done"] = true;
    // Not part of this save; it must come through the merge untouched.
    disk["look_and_feel"] = "xp";
    WriteSettings(disk);
    json page = c.page;
    page["opened"] = opened;
    EXPECT_EQ(Call("save_app_settings", json::array({page})), c.answer) << c.name;
    const json after = Settings();
    EXPECT_EQ(after["working_nation_codes"], c.expected["working_nation_codes"]) << c.name;
    EXPECT_EQ(after["display_language"], c.expected["display_language"]) << c.name;
    EXPECT_EQ(after["look_and_feel"], "xp") << c.name;
  }
}

TEST_F(SettingsOpsTest, CompleteLanguagePrompt) {
  EXPECT_EQ(Call("complete_language_prompt", {"de"}), "OK");
  EXPECT_EQ(Settings(), json({{"display_language", "de"}, {"language_prompt_done", true}}));
  // An unknown language still completes the prompt and is stored as "auto" in place of the earlier
  // "de".
  EXPECT_EQ(Call("complete_language_prompt", {"klingon"}), "OK");
  EXPECT_EQ(Settings()["display_language"], "auto");
  EXPECT_EQ(Call("get_app_settings")["display_language"], "auto");
}

TEST_F(SettingsOpsTest, LanguageOperationsUseTheStoredLanguageWhenNoneIsGiven) {
  json english = Call("get_ui_strings", {"", ""});
  ASSERT_TRUE(english.is_object());
  EXPECT_TRUE(english.contains("settings.languageLabel"));
  // The given language wins over the system hint, and the equality shows that the call without
  // either had fallen back to English.
  EXPECT_EQ(Call("get_ui_strings", {"en", "fr"}), english);
  json options = Call("get_display_language_options", {"", ""});
  ASSERT_TRUE(options.is_array());
  EXPECT_EQ(options[0]["value"], "auto");
  json lines = Call("get_language_prompt_lines");
  ASSERT_TRUE(lines.is_array());
  EXPECT_FALSE(lines.empty());
  EXPECT_TRUE(lines[0].contains("flag"));
}

TEST_F(SettingsOpsTest, LookAndFeel) {
  EXPECT_EQ(Call("set_look_and_feel", {"  VIVALDI "}), "OK");
  EXPECT_EQ(Settings()["look_and_feel"], "vivaldi");
  // The error carries the text as typed, with its spaces and capitals, while a valid look is
  // stored trimmed and in lower case.
  EXPECT_EQ(Call("set_look_and_feel", {" Nope "}), R"(ERROR:invalid_theme:{"value":" Nope "})");
  EXPECT_EQ(Call("set_look_and_feel", {"registry-dark"}), R"(ERROR:invalid_theme:{"value":"registry-dark"})")
      << "colour themes are not looks";
  // Neither refused call touched the file.
  EXPECT_EQ(Settings()["look_and_feel"], "vivaldi");

  EXPECT_EQ(Call("set_look_and_feel", {"xp"}), "OK");
  json prefs = Call("get_ui_preferences");
  EXPECT_EQ(prefs["look_and_feel"], "xp");
  EXPECT_EQ(prefs["theme"], "xp");
  // Fixed count: a look added to or removed from the choices has to be reflected here.
  EXPECT_EQ(prefs["look_and_feel_options"].size(), 8u);
  EXPECT_EQ(prefs["theme_options"], prefs["look_and_feel_options"]);
}

TEST_F(SettingsOpsTest, TableSortIsKeptAndReadBackChecked) {
  EXPECT_EQ(Call("get_ui_preferences")["table_sort"], json::object());
  // The second entry is unusable and is dropped without failing the save, so the foods entry is
  // still stored.
  json choices = {{"foods", {{"column", "kcal"}, {"direction", "desc"}}},
                  {"bad view!", {{"column", "name"}}}};
  EXPECT_EQ(Call("save_table_sort", json::array({choices})), "OK");
  json want = {{"foods", {{"column", "kcal"}, {"direction", "desc"}}}};
  EXPECT_EQ(Settings()["table_sort"], want);
  EXPECT_EQ(Call("get_ui_preferences")["table_sort"], want);
  // Text instead of an object is answered with OK, but it replaces the earlier choices with an
  // empty object.
  EXPECT_EQ(Call("save_table_sort", {"nonsense"}), "OK");
  EXPECT_EQ(Settings()["table_sort"], json::object());
}

TEST_F(SettingsOpsTest, RecentLists) {
  json fifty = json::array();
  // Ten more than a list may hold: the first 40 are kept, so index 39 is "id39" and the tail is
  // cut.
  for (int i = 0; i < 50; ++i) fifty.push_back("id" + std::to_string(i));
  // The repeated "12" is stored once, the empty name is dropped and the number is turned into
  // text.
  EXPECT_EQ(Call("save_recent_lists", {fifty, {"12", "12", "", 1718000000000}}), "OK");
  json stored = Settings();
  ASSERT_EQ(stored["recent_food_ids"].size(), 40u);
  EXPECT_EQ(stored["recent_food_ids"][39], "id39");
  EXPECT_EQ(stored["recent_menu_names"], json({"12", "1.718e+12"})) << "numbers arrive as doubles";

  json prefs = Call("get_ui_preferences");
  EXPECT_EQ(prefs["recent_food_ids"].size(), 40u);
  EXPECT_EQ(prefs["recent_menu_names"], json({"12", "1.718e+12"}));

  // Arguments that are not lists are not errors; they clear both stored lists.
  EXPECT_EQ(Call("save_recent_lists", {"not a list", nullptr}), "OK");
  EXPECT_EQ(Settings()["recent_food_ids"], json::array());
  EXPECT_EQ(Settings()["recent_menu_names"], json::array());
}

TEST_F(SettingsOpsTest, PreferencesCarryMetaAndBannerTimings) {
  json prefs = Call("get_ui_preferences");
  EXPECT_EQ(prefs["app_name"], "Corvane Meal Planner");
  EXPECT_EQ(prefs["app_version"], "3.0");
  EXPECT_EQ(prefs["donate_button_label"], "Make a donation");
  for (const char* key : {"app_description", "copyright", "website", "website_label", "suite_tagline",
                          "donate_url", "donate_invite", "product_page_url"}) {
    EXPECT_FALSE(prefs[key].get<std::string>().empty()) << key;
  }
  EXPECT_EQ(prefs["debug_mode"], false);
  EXPECT_EQ(prefs["donation_banner_visible_ms"], 60000);
  // Thirty minutes, 30 * 60 * 1000 ms; debug mode below shortens it to three minutes, 180000 ms.
  EXPECT_EQ(prefs["donation_banner_interval_ms"], 1800000);
  // No look has been stored yet, so this is the default.
  EXPECT_EQ(prefs["look_and_feel"], "vivaldi");
  EXPECT_EQ(prefs["recent_food_ids"], json::array());

  // The bridge is opened again in debug mode, so the preferences have to be fetched anew.
  Open(/*debug=*/true);
  prefs = Call("get_ui_preferences");
  EXPECT_EQ(prefs["debug_mode"], true);
  EXPECT_EQ(prefs["donation_banner_interval_ms"], 180000);
}

TEST_F(SettingsOpsTest, SharedUIPaths) {
  json paths = Call("get_shared_ui_paths");
  // The exact count makes an added or removed path fail here even when the two paths checked below
  // are unchanged.
  EXPECT_EQ(paths.size(), 16u);
  EXPECT_EQ(paths["about_css"], "./lib/ui/about/about.css");
  EXPECT_EQ(paths["app_icon"], "./app-icon.svg");
}

TEST_F(SettingsOpsTest, SettingsWriteFailuresAreGenericErrors) {
  // A folder where the settings file belongs: it can be neither read nor replaced.
  std::filesystem::create_directory(SettingsFile());
  // Each argument list is valid, so the calls get past their own checks and fail at the write. For
  // save_app_settings that takes a known nation code.
  for (auto [op, args] : std::vector<std::pair<std::string, json>>{
           {"complete_language_prompt", {"de"}},
           {"set_look_and_feel", {"xp"}},
           {"save_recent_lists", {json::array(), json::array()}},
           {"save_app_settings", {{{"working_nation_codes", {"380"}}}}},
       }) {
    std::string result = Call(op, args);
    // Just the start is compared, because the detail is the text of the failed write and can
    // differ between systems.
    EXPECT_TRUE(result.starts_with("ERROR:generic:{\"detail\":")) << op << ": " << result;
  }
  EXPECT_EQ(Call("get_app_settings")["display_language"], "auto") << "reading still gives the defaults";
}

}  // namespace
}  // namespace corvane::app::testing
