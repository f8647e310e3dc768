// Tests of the menu operations and totals through the script contract against a scratch data folder.
#include "app/menu_totals.h"

#include <set>

#include "app/bridge_test_util.h"
#include "models/menu.h"
#include "storage/file_names.h"

namespace corvane::app::testing {
namespace {

using nlohmann::json;

TEST(MenuTotalsTest, SumsSnapshotValuesByGrams) {
  models::Menu menu = models::NewMenu();
  models::FoodItem apple;
  apple.Id = "1";
  apple.Kcal = 52;
  apple.Proteins = 0.3;
  apple.Salt = 0.01;
  menu.Foods.push_back(apple);
  menu.Meals["mtBreakfast"] = {{"1", 150}, {"missing", 500}};
  menu.Meals["mtLunch"] = {{"1", 50}, {"1", 0}};
  json totals = menuTotals(&menu);
  EXPECT_DOUBLE_EQ(totals["kcal"].get<double>(), 104);
  EXPECT_DOUBLE_EQ(totals["proteins"].get<double>(), 0.6);
  EXPECT_DOUBLE_EQ(totals["salt"].get<double>(), 0.02);
  EXPECT_EQ(totals.size(), 8u);
  for (const char* key : {"carbs", "fats", "sat_fat", "sugars", "fibers"}) EXPECT_EQ(totals[key], 0.0) << key;
  EXPECT_EQ(menuTotals(nullptr), json({{"kcal", 0.0},
                                       {"proteins", 0.0},
                                       {"carbs", 0.0},
                                       {"fats", 0.0},
                                       {"sat_fat", 0.0},
                                       {"sugars", 0.0},
                                       {"fibers", 0.0},
                                       {"salt", 0.0}}));
}

class MenuOpsTest : public BridgeTest {
 protected:
  // The menus as listed, by name.
  std::map<std::string, json> MenusByName() {
    std::map<std::string, json> out;
    for (const auto& m : Call("get_menus")) out[m["name"]] = m;
    return out;
  }
};

TEST_F(MenuOpsTest, ListsMenusWithTotalsFromTheirSnapshot) {
  EXPECT_EQ(Call("get_menus"), json::array());
  std::string apple = Call("save_food", {Food("Apple", 52), ""});
  EXPECT_EQ(Call("save_menu", {Menu("Day", {{apple, 150}, {apple, 50}}), "", true}), "Day");
  json menus = Call("get_menus");
  ASSERT_EQ(menus.size(), 1u);
  EXPECT_DOUBLE_EQ(menus[0]["totals"]["kcal"].get<double>(), 104);
  ASSERT_EQ(menus[0]["foods"].size(), 1u) << "the snapshot was filled from the catalogue";

  // Changing the catalogue food leaves the menu's totals alone until it is realigned.
  Call("save_food", {Food("Apple", 60), apple});
  EXPECT_DOUBLE_EQ(Call("get_menus")[0]["totals"]["kcal"].get<double>(), 104);
  json realigned = Call("realign_menu_foods", {"Day "});
  EXPECT_EQ(realigned["realigned"], 1);
  EXPECT_DOUBLE_EQ(realigned["totals"]["kcal"].get<double>(), 120);
  EXPECT_DOUBLE_EQ(Call("get_menus")[0]["totals"]["kcal"].get<double>(), 120);
}

TEST_F(MenuOpsTest, GetMenuMatchesTheNameExactly) {
  Call("save_menu", {Menu("Lunch", {}), "", true});
  json menu = Call("get_menu", {"Lunch"});
  EXPECT_EQ(menu["name"], "Lunch");
  EXPECT_FALSE(menu.contains("totals"));
  EXPECT_EQ(menu["meals"].size(), 6u);
  EXPECT_EQ(Call("get_menu", {"lunch"}), R"(ERROR:menu_not_found:{"name":"lunch"})");
  EXPECT_EQ(Call("get_menu", {"Lunch "}), R"(ERROR:menu_not_found:{"name":"Lunch "})");
  EXPECT_EQ(Call("realign_menu_foods", {"Nope "}), R"(ERROR:menu_not_found:{"name":"Nope"})");
}

TEST_F(MenuOpsTest, SaveMenuNamesAndRenames) {
  EXPECT_EQ(Call("save_menu", {Menu("  ", {}), "", true}), "ERROR:menu_name_required");
  EXPECT_EQ(Call("save_menu", {nullptr, "", false}), "ERROR:menu_name_required");
  EXPECT_EQ(CountFiles(MenusDir()), 0u);

  std::string apple = Call("save_food", {Food("Apple", 52), ""});
  EXPECT_EQ(Call("save_menu", {Menu("Lunch", {{apple, 100}}), "", true}), "Lunch");
  // As new under a taken name (any letter case): the next free name; the existing menu is untouched.
  EXPECT_EQ(Call("save_menu", {Menu("lunch", {}), "", true}), "lunch_1");
  EXPECT_EQ(Call("save_menu", {Menu("Lunch", {}), "", true}), "Lunch_2");
  EXPECT_EQ(MenusByName()["Lunch"]["meals"]["mtBreakfast"].size(), 1u);

  // Not new, edited name empty: saved under its own name, nothing deleted.
  EXPECT_EQ(Call("save_menu", {Menu("Dinner", {}), "", false}), "Dinner");
  EXPECT_EQ(MenusByName().size(), 4u);

  // Renamed A -> B: B saved, A gone.
  EXPECT_EQ(Call("save_menu", {Menu("Supper", {{apple, 80}}), "Dinner", false}), "Supper");
  auto menus = MenusByName();
  EXPECT_FALSE(menus.contains("Dinner"));
  EXPECT_TRUE(menus.contains("Supper"));

  // A rename that only changes letter case keeps the menu just written.
  EXPECT_EQ(Call("save_menu", {Menu("SUPPER", {{apple, 90}}), "Supper", false}), "SUPPER");
  menus = MenusByName();
  EXPECT_FALSE(menus.contains("Supper"));
  ASSERT_TRUE(menus.contains("SUPPER"));
  EXPECT_EQ(menus["SUPPER"]["meals"]["mtBreakfast"][0]["quantity"], 90);
  EXPECT_EQ(Call("get_menu", {"SUPPER"})["name"], "SUPPER") << "and the file is there after a reload";
}

TEST_F(MenuOpsTest, AFailedRenameKeepsTheOldMenu) {
  std::string apple = Call("save_food", {Food("Apple", 52), ""});
  Call("save_menu", {Menu("Old", {{apple, 100}}), "", true});
  std::string error;
  {
    FrozenFolder frozen(MenusDir().string());  // the renamed menu's file cannot be written
    if (!frozen.Frozen()) GTEST_SKIP() << "no way to keep files from being written here";
    error = Call("save_menu", {Menu("New", {{apple, 200}}), "Old", false});
  }
  EXPECT_TRUE(error.starts_with("ERROR:generic:")) << error;
  json old = Call("get_menu", {"Old"});
  ASSERT_TRUE(old.is_object()) << "the old menu is still there";
  EXPECT_EQ(old["meals"]["mtBreakfast"][0]["quantity"], 100);
}

TEST_F(MenuOpsTest, SnapshotIsFilledFromTheCatalogueAndPruned) {
  std::string apple = Call("save_food", {Food("Apple", 52), ""});
  std::string pear = Call("save_food", {Food("Pear", 57), ""});
  // The page sends its own copy of the pear (kept as sent), no apple (filled in), and an unused food.
  json sentPear = Food("Pear as sent", 1, pear);
  json unused = Food("Unused", 9, "999");
  Call("save_menu", {Menu("Day", {{apple, 100}, {pear, 100}, {"404", 100}}, {sentPear, unused}), "", true});
  json menu = Call("get_menu", {"Day"});
  std::map<std::string, std::string> snapshot;
  for (const auto& f : menu["foods"]) snapshot[f["id"]] = f["name_en"];
  EXPECT_EQ(snapshot, (std::map<std::string, std::string>{{apple, "Apple"}, {pear, "Pear as sent"}}));
  EXPECT_DOUBLE_EQ(MenusByName()["Day"]["totals"]["kcal"].get<double>(), 53);
}

TEST_F(MenuOpsTest, RealignCountsEverySnapshotFoodTheCatalogueHas) {
  std::string apple = Call("save_food", {Food("Apple", 52), ""});
  std::string pear = Call("save_food", {Food("Pear", 57), ""});
  Call("save_menu", {Menu("Day", {{apple, 100}, {pear, 100}}), "", true});
  json out = Call("realign_menu_foods", {"Day"});
  EXPECT_EQ(out["realigned"], 2);
  EXPECT_EQ(out["name"], "Day");
  EXPECT_DOUBLE_EQ(out["totals"]["kcal"].get<double>(), 109);
}

TEST_F(MenuOpsTest, DeleteMenu) {
  EXPECT_EQ(Call("delete_menu", {" "}), "ERROR:name_required_short");
  Call("save_menu", {Menu("Lunch", {}), "", true});
  Call("save_menu", {Menu("Dinner", {}), "", true});
  EXPECT_EQ(Call("delete_menu", {" Lunch "}), "OK");
  EXPECT_EQ(Call("get_menus").size(), 1u);
  EXPECT_EQ(Call("delete_menu", {"Nothing"}), R"(ERROR:menu_not_found:{"name":"Nothing"})");
}

// Names equal ignoring letter case and Unicode normalisation are one name: a menu saved or renamed
// onto the name of another is refused with that menu's name, and the other menu keeps its meals.
// Replacing it is the page's explicit delete, then the same save.
TEST_F(MenuOpsTest, ASaveNeverTakesTheNameOfAnotherMenu) {
  std::string apple = Call("save_food", {Food("Apple", 52), ""});
  ASSERT_EQ(Call("save_menu", {Menu("Light day", {{apple, 100}}), "", true}), "Light day");
  ASSERT_EQ(Call("save_menu", {Menu("Vegan day", {{apple, 200}}), "", true}), "Vegan day");
  ASSERT_EQ(Call("save_menu", {Menu("Caf\u00e9", {{apple, 300}}), "", true}), "Caf\u00e9");
  struct Case {
    std::string name, edited, want;
  } cases[] = {
      {"Vegan day", "Light day", R"(ERROR:menu_name_taken:{"name":"Vegan day"})"},
      {"VEGAN DAY", "Light day", R"(ERROR:menu_name_taken:{"name":"Vegan day"})"},
      {" vegan Day ", "", R"(ERROR:menu_name_taken:{"name":"Vegan day"})"},           // saved as itself
      {"Cafe\u0301", "Light day", "ERROR:menu_name_taken:{\"name\":\"Caf\u00e9\"}"},  // NFD
      {"CAFE\u0301", "", "ERROR:menu_name_taken:{\"name\":\"Caf\u00e9\"}"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Call("save_menu", {Menu(c.name, {{apple, 999}}), c.edited, false}), c.want) << c.name;
  }
  auto menus = MenusByName();
  ASSERT_EQ(menus.size(), 3u);
  EXPECT_EQ(menus["Light day"]["meals"]["mtBreakfast"][0]["quantity"], 100);
  EXPECT_EQ(menus["Vegan day"]["meals"]["mtBreakfast"][0]["quantity"], 200);
  EXPECT_EQ(menus["Caf\u00e9"]["meals"]["mtBreakfast"][0]["quantity"], 300);
  // New menus take the next free name under the same rule.
  EXPECT_EQ(Call("save_menu", {Menu("cafe\u0301", {}), "", true}), "cafe\u0301_1");

  // The user chose to replace "Vegan day": the page deletes it, then saves the rename again.
  EXPECT_EQ(Call("delete_menu", {"Vegan day"}), "OK");
  EXPECT_EQ(Call("save_menu", {Menu("Vegan day", {{apple, 150}}), "Light day", false}), "Vegan day");
  menus = MenusByName();
  EXPECT_FALSE(menus.contains("Light day"));
  EXPECT_EQ(menus["Vegan day"]["meals"]["mtBreakfast"][0]["quantity"], 150);
}

// Twins left on disk by an older version (names equal but for letter case) stay two menus: a delete
// or rename touches exactly the one it names; a name that could mean either is not found.
TEST_F(MenuOpsTest, TwinsOnDiskAreDeletedAndRenamedOneByOne) {
  for (const char* name : {"Vegan day", "VEGAN DAY", "Vegetarian day", "vegetarian DAY"}) {
    ASSERT_TRUE(WriteFileAtomic((MenusDir() / storage::EntityFileBaseName(name)).string(),
                                std::string("<Menu><Name>") + name + "</Name></Menu>"));
  }
  struct Step {
    json call;  // [operation, args]
    json want;
    std::set<std::string> left;
  } steps[] = {
      {{"delete_menu", {"vegan Day"}},
       R"(ERROR:menu_not_found:{"name":"vegan Day"})",
       {"Vegan day", "VEGAN DAY", "Vegetarian day", "vegetarian DAY"}},
      {{"delete_menu", {"VEGAN DAY"}}, "OK", {"Vegan day", "Vegetarian day", "vegetarian DAY"}},
      {{"delete_menu", {"vegan DAY"}}, "OK", {"Vegetarian day", "vegetarian DAY"}},  // one menu has it now
      {{"save_menu", {Menu("Sunday", {}), "vegetarian DAY", false}}, "Sunday", {"Vegetarian day", "Sunday"}},
  };
  for (const auto& step : steps) {
    EXPECT_EQ(Call(step.call[0], step.call[1]), step.want) << step.call.dump();
    std::set<std::string> left;
    for (const auto& [name, menu] : MenusByName()) left.insert(name);
    EXPECT_EQ(left, step.left) << step.call.dump();
  }
}

// A file name, a file stem or a shared file name never stands in for a menu: only a file holding
// the menu's name is replaced or removed; two names cleaned to one file name get two files.
TEST_F(MenuOpsTest, FileNamesNeverStandInForMenus) {
  ASSERT_EQ(Call("save_menu", {Menu("High-protein day", {}), "", true}), "High-protein day");
  ASSERT_EQ(Call("save_menu", {Menu("Day_:*<>plan", {}), "", true}), "Day_:*<>plan");
  ASSERT_TRUE(WriteFileAtomic((MenusDir() / "Sunday.xml").string(), "<Menu><Name>Weekend</Name></Menu>"));
  const std::string sundayStem = "Sunday_" + storage::NameFingerprint("Sunday");
  const std::string proteinStem = storage::EntityFileBaseName("High-protein day").substr(0, 25);
  ASSERT_EQ(proteinStem, "High-protein_day_" + storage::NameFingerprint("High-protein day"));
  ASSERT_EQ(storage::EntityFileBaseName("Day_:*<>plan"), storage::EntityFileBaseName("Day>\"_<|plan"))
      << "the two names share a file name";

  struct Case {
    json call;
    json want;
  } cases[] = {
      {{"save_menu", {Menu("Sunday", {}), "", true}}, "Sunday"},
      {{"save_menu", {Menu(proteinStem, {}), "", true}}, proteinStem},
      {{"save_menu", {Menu("Day>\"_<|plan", {}), "", true}}, "Day>\"_<|plan"},
      {{"save_menu", {Menu("Day>\"_<|plan", {}), "", false}}, "Day>\"_<|plan"},  // saved again in its file
      {{"delete_menu", {sundayStem}}, "ERROR:menu_not_found:{\"name\":\"" + sundayStem + "\"}"},
      {{"delete_menu", {proteinStem + "x"}}, "ERROR:menu_not_found:{\"name\":\"" + proteinStem + "x\"}"},
  };
  for (const auto& c : cases) EXPECT_EQ(Call(c.call[0], c.call[1]), c.want) << c.call.dump();
  std::set<std::string> names;
  for (const auto& [name, menu] : MenusByName()) names.insert(name);
  EXPECT_EQ(names, (std::set<std::string>{"Day_:*<>plan", "Day>\"_<|plan", "High-protein day", proteinStem,
                                          "Sunday", "Weekend"}));
  EXPECT_EQ(CountFiles(MenusDir()), 6u) << "one file each, none left over";

  // Each delete removes its own menu alone.
  EXPECT_EQ(Call("delete_menu", {"Day_:*<>plan"}), "OK");
  EXPECT_EQ(Call("delete_menu", {"Sunday"}), "OK");
  names.clear();
  for (const auto& [name, menu] : MenusByName()) names.insert(name);
  EXPECT_EQ(names, (std::set<std::string>{"Day>\"_<|plan", "High-protein day", proteinStem, "Weekend"}));
}

// A menu whose file would be larger than the reader accepts is refused, and the menu saved before
// stays as it was (a larger file would be written "OK" and then be missing from the list).
TEST_F(MenuOpsTest, AMenuTooLargeToReadBackIsRefused) {
  std::string apple = Call("save_food", {Food("Apple", 52), ""});
  ASSERT_EQ(Call("save_menu", {Menu("Light day", {{apple, 100}}), "", true}), "Light day");

  std::vector<std::pair<std::string, int>> manyLines(110000, {apple, 100});
  std::vector<std::pair<std::string, int>> manyFoods;
  json notedFoods = json::array();
  for (int i = 0; i < 300; ++i) {
    manyFoods.push_back({std::to_string(1000 + i), 100});
    json food = Food("Noted", 1, std::to_string(1000 + i));
    food["notes"] = std::string(10000, '<');  // the longest notes, four bytes a character when written
    notedFoods.push_back(food);
  }
  struct Case {
    const char* what;
    json menu;
  } cases[] = {{"110,000 lines", Menu("Light day", manyLines)},
               {"300 foods with the longest notes", Menu("Light day", manyFoods, notedFoods)}};
  for (const auto& c : cases) {
    EXPECT_EQ(Call("save_menu", {c.menu, "Light day", false}), R"(ERROR:file_too_large:{"max":"8"})")
        << c.what;
    json kept = Call("get_menu", {"Light day"});
    ASSERT_TRUE(kept.is_object()) << c.what;
    EXPECT_EQ(kept["meals"]["mtBreakfast"].size(), 1u) << c.what;
  }
  EXPECT_EQ(CountFiles(MenusDir()), 1u) << "no file left behind";
}

// What the page sends is kept or refused, never guessed or dropped: dates that are no dates and lines
// that fit no meal are refused, quantities round to the nearest gram, and a free name made from the
// longest name stays within the name limit.
TEST_F(MenuOpsTest, DatesQuantitiesAndLinesAreKeptOrRefused) {
  std::string apple = Call("save_food", {Food("Apple", 52), ""});
  auto with = [&](const char* key, json value) {
    json m = Menu("Day", {{apple, 100}});
    m[key] = std::move(value);
    return m;
  };
  auto lunch = [&](json lines) { return json{{"mtLunch", std::move(lines)}}; };
  auto line = [&](json quantity) {
    return lunch(json::array({json{{"food_id", apple}, {"quantity", std::move(quantity)}}}));
  };
  struct Case {
    json menu;
    json want;
    json lunchGrams = nullptr;  // the stored quantity of the lunch line, when saved
  } cases[] = {
      {with("date", "soon"), "ERROR:invalid_date"},
      {with("date", "31/12/2026"), "Day"},
      {with("date", "2026-02-30"), "ERROR:invalid_date"},
      // Dated years run from 1900 to 2999: a mistyped year is refused, not planned out of sight.
      {with("date", "0050-06-15"), "ERROR:invalid_date"},
      {with("date", "1899-12-31"), "ERROR:invalid_date"},
      {with("date", "1900-01-01"), "Day"},
      {with("date", "2999-12-31"), "Day"},
      {with("date", "3000-01-01"), "ERROR:invalid_date"},
      {with("date", "9999-12-31"), "ERROR:invalid_date"},
      {with("date", ""), "Day"},
      {with("meals", line("150.5")), "Day", 151},
      {with("meals", line(99.99)), "Day", 100},
      {with("meals", line(" 80 ")), "Day", 80},
      {with("meals", line("lots")), "ERROR:invalid_number"},
      {with("meals", line(nullptr)), "Day", 100},
      {with("meals", json{{"mtBrunch", json::array({json{{"food_id", apple}}})}}), "ERROR:invalid_menu_line"},
      {with("meals", lunch(json::array({json{{"quantity", 5}}}))), "ERROR:invalid_menu_line"},
      {with("meals", lunch(json::array({json{{"food_id", " "}}}))), "ERROR:invalid_menu_line"},
      {with("meals", lunch(json::array({"oops"}))), "ERROR:invalid_menu_line"},
      {with("meals", lunch("oops")), "ERROR:invalid_menu_line"},
  };
  for (const auto& c : cases) {
    const std::string before = Raw("get_menu", json::array({"Day"}).dump()).json;
    EXPECT_EQ(Call("save_menu", {c.menu, "", false}), c.want) << c.menu.dump();
    if (!c.lunchGrams.is_null()) {
      EXPECT_EQ(Call("get_menu", {"Day"})["meals"]["mtLunch"][0]["quantity"], c.lunchGrams) << c.menu.dump();
    }
    if (c.want != "Day") {
      EXPECT_EQ(Raw("get_menu", json::array({"Day"}).dump()).json, before) << "refused, nothing changed";
    }
  }

  const std::string longest(200, 'x');
  ASSERT_EQ(Call("save_menu", {Menu(longest, {}), "", true}), longest);
  const std::string second = Call("save_menu", {Menu(longest, {}), "", true});
  EXPECT_EQ(second, std::string(198, 'x') + "_1");
  EXPECT_EQ(Call("save_menu", {Menu(second, {{apple, 5}}), second, false}), second) << "and it saves again";
}

// A menu file whose name is not UTF-8 (and that holds no name) is listed under its name with the
// invalid bytes replaced; the other menus stay listed.
TEST_F(MenuOpsTest, AFileNameThatIsNotUTF8IsShownNotFatal) {
  ASSERT_EQ(Call("save_menu", {Menu("Day", {}), "", true}), "Day");
  ASSERT_TRUE(
      WriteFileAtomic((MenusDir() / "Caf\xe9 \xff.xml").string(), "<Menu><Date>30/06/2024</Date></Menu>"));
  json menus = Call("get_menus");
  ASSERT_TRUE(menus.is_array()) << menus.dump();
  std::set<std::string> names;
  for (const auto& m : menus) names.insert(m["name"].get<std::string>());
  EXPECT_EQ(names, (std::set<std::string>{"Day", "Caf\uFFFD \uFFFD"}));
  EXPECT_EQ(Call("get_menu", {"Caf\uFFFD \uFFFD"})["name"], "Caf\uFFFD \uFFFD");
  EXPECT_EQ(Call("delete_menu", {"Caf\uFFFD \uFFFD"}), "OK");
  EXPECT_EQ(Call("get_menus").size(), 1u);
}

// Control characters and non-characters leave a name before it becomes a file name, file content
// or an answer, so the answered name finds the menu and names stay unique.
TEST_F(MenuOpsTest, NamesAreCleanedOnceForFileAndAnswer) {
  const std::string raw = std::string("\x01Lun") + '\0' + "ch\r\xef\xbf\xbe";
  ASSERT_EQ(Call("save_menu", {Menu(raw, {}), "", true}), "Lunch");
  EXPECT_EQ(Call("get_menu", {"Lunch"})["name"], "Lunch");
  EXPECT_TRUE(std::filesystem::exists(MenusDir() / storage::EntityFileBaseName("Lunch")));
  EXPECT_EQ(Call("save_menu", {Menu("Lunch", {}), "", true}), "Lunch_1");
  EXPECT_EQ(Call("save_menu", {Menu("Two\tlines\nhere", {}), "", true}), "Two lines here");

  std::string id = Call("save_food", {Food("Ap\x01ple\tpie\x7f"), ""});
  json foods = Call("get_foods");
  ASSERT_EQ(foods.size(), 1u);
  EXPECT_EQ(foods[0]["name_en"], "Apple pie");
  EXPECT_EQ(foods[0]["id"], id);
}

// Hand-edited files whose values overflow every sum still give numbers as totals, never null.
TEST_F(MenuOpsTest, TotalsStayNumbersWhenFilesHoldHugeValues) {
  ASSERT_TRUE(WriteFileAtomic((FoodsDir() / "Huge_7.xml").string(),
                              "<Food><Id>7</Id><Name.EN>Huge</Name.EN><Kcal>1e308</Kcal><Salt>NaN</Salt>"
                              "<DefaultQuantity>1000000000000000000</DefaultQuantity></Food>"));
  ASSERT_TRUE(
      WriteFileAtomic((MenusDir() / "Day.xml").string(),
                      "<Menu><Name>Day</Name><mtLunch><Item><FoodId>7</FoodId></Item></mtLunch></Menu>"));
  json menus = Call("get_menus");
  ASSERT_EQ(menus.size(), 1u);
  for (const auto& [key, value] : menus[0]["totals"].items())
    EXPECT_TRUE(value.is_number()) << key << " " << value;
}

}  // namespace
}  // namespace corvane::app::testing
