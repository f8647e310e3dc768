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
  // A folder sits where the renamed menu's file would go: the write fails.
  std::filesystem::create_directory(MenusDir() / storage::EntityFileBaseName("New"));

  std::string error = Call("save_menu", {Menu("New", {{apple, 200}}), "Old", false});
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
  EXPECT_EQ(Call("delete_menu", {"Nothing"}), "OK");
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
