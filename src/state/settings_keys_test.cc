/*
 * Checks the defaults of the settings keys and the two functions that clean stored JSON,
 * RecentList and TableSortChoices. The cleaning rules are mostly tables of an input and the result
 * wanted, run in one loop that labels a failure with its case, so a new case is a new row. The
 * expected defaults and the limit of 40 are written out as literals, so a change to one of them in
 * the code has to be made here too.
 */
#include "state/settings_keys.h"

#include <gtest/gtest.h>

namespace corvane::state {
namespace {

using nlohmann::json;

TEST(SettingsKeysTest, DefaultsOfEveryKey) {
  EXPECT_EQ(SettingDefault(kDisplayLanguage), "auto");
  EXPECT_EQ(SettingDefault(kLanguagePromptDone), false);
  EXPECT_EQ(SettingDefault(kWorkingNationCodes), json::array({"380"}));
  EXPECT_EQ(SettingDefault(kLookAndFeel), "vivaldi");
  EXPECT_EQ(SettingDefault(kRecentFoodIds), json::array());
  EXPECT_EQ(SettingDefault(kRecentMenuNames), json::array());
  EXPECT_EQ(SettingDefault(kWindowGeometry), (json{{"width", 1280}, {"height", 800}}));
  // operator[] on an object that lacks the member adds a null, so a missing "kcal" shows up as a
  // failed comparison.
  EXPECT_EQ(SettingDefault(kDailyTargets)["kcal"], (json{{"value", 2000.0}, {"unit", "kcal"}}));
  EXPECT_TRUE(SettingDefault("theme").is_null());
  EXPECT_EQ(SettingDefault(kTableSort), json::object());
  // Fails when a key is added, which the lookups above would not notice, as they ask only for the
  // keys they name.
  EXPECT_EQ(SettingsKeys().size(), 9u);
}

// In the "bad keys dropped" row each member falls for its own reason: an upper-case view, a column
// with "<", a choice that is not an object, an empty column.
TEST(SettingsKeysTest, TableSortKeepsOnlyWellFormedChoices) {
  struct Case {
    const char* name;
    json value;
    json want;
  } cases[] = {
      {"two views",
       json::parse(R"({"foods": {"column": "kcal", "direction": "desc"}, "menus": {"column": "date"}})"),
       json::parse(
           R"({"foods": {"column": "kcal", "direction": "desc"}, "menus": {"column": "date", "direction": "asc"}})")},
      {"odd direction is ascending", json::parse(R"({"foods": {"column": "name", "direction": "up"}})"),
       json::parse(R"({"foods": {"column": "name", "direction": "asc"}})")},
      {"bad keys dropped",
       json::parse(
           R"({"Foods": {"column": "name"}, "menus": {"column": "<b>"}, "x": 3, "y": {"column": ""}})"),
       json::object()},
      {"not an object", json::array({"foods"}), json::object()},
      {"null", json(nullptr), json::object()},
  };
  for (const auto& c : cases) EXPECT_EQ(TableSortChoices(c.value), c.want) << c.name;
}

TEST(SettingsKeysTest, RecentListRule) {
  json fifty = json::array();
  std::vector<std::string> firstForty;
  for (int i = 0; i < 50; ++i) {
    fifty.push_back("id" + std::to_string(i));
    // Entries id0 to id39 are the ones wanted; id40 to id49 lie past the default limit.
    if (i < 40) firstForty.push_back("id" + std::to_string(i));
  }
  struct Case {
    const char* name;
    json value;
    std::vector<std::string> want;
  } cases[] = {
      {"fifty distinct entries keep the first forty", fifty, firstForty},
      {"blank and repeated entries skipped, text trimmed",
       json::array({" a ", "", "  ", "b", "a", nullptr, "b "}),
       {"a", "b"}},
      {"scalars taken as text",
       json::array({12.0, 12.5, 1000000.0, 0.00001, true, false, 7}),
       {"12", "12.5", "1e+06", "1e-05", "true", "false", "7"}},
      {"not an array", json("a,b"), {}},
      {"object", json{{"a", 1}}, {}},
      {"null", json(nullptr), {}},
  };
  for (const auto& c : cases) EXPECT_EQ(RecentList(c.value), c.want) << c.name;
}

TEST(SettingsKeysTest, RecentListTakesAnyScalarTrimsUnicodeSpaceAndHonoursALimit) {
  json fifty = json::array();
  for (int i = 0; i < 50; ++i) fifty.push_back(std::to_string(i));
  EXPECT_EQ(RecentList(fifty, 3), (std::vector<std::string>{"0", "1", "2"}));

  struct Case {
    json value;
    std::vector<std::string> want;
  } cases[] = {
      {json::parse(R"(["12", "12", "", " 12 ", "b"])"), {"12", "b"}},
      {json::parse(R"([" a ", null, true, 1.5])"), {"a", "true", "1.5"}},
      {json::parse("[1718000000000.0]"), {"1.718e+12"}},
      {json::array({"\u00a0lunch\u3000", "lunch"}), {"lunch"}},
      {json(), {}},
      {json("abc"), {}},
      {json::parse(R"({"a": "b"})"), {}},
  };
  for (const auto& c : cases) EXPECT_EQ(RecentList(c.value), c.want) << c.value.dump();
}

// Of 55 elements the ten blanks are skipped and "0" to "39" kept. Counting elements read instead
// would stop after 40 of them, with only "0" to "29".
TEST(SettingsKeysTest, SkipsBlanksBeforeCountingForty) {
  json v = json::array();
  for (int i = 0; i < 10; ++i) v.push_back("");
  for (int i = 0; i < 45; ++i) v.push_back(std::to_string(i));
  auto list = RecentList(v);
  // Fatal, since front() and back() on an empty list are undefined.
  ASSERT_EQ(list.size(), 40u);
  EXPECT_EQ(list.front(), "0");
  EXPECT_EQ(list.back(), "39");
}

}  // namespace
}  // namespace corvane::state
