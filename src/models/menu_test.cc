/*
 * Feeds page objects and hand-built menus through reading, writing and snapshot upkeep, then
 * compares meals, foods and dates. Two rules for duplicate foods meet here: adding through
 * UpsertFood keeps the last version, while PruneFoods keeps the first one it finds. Most menus are
 * changed in place, so later expectations in a test depend on the calls before them.
 */
#include "models/menu.h"

#include <gtest/gtest.h>

namespace corvane::models {
namespace {

using namespace std::chrono;
using nlohmann::json;

const nations::Catalog& kNations = nations::BuiltInCatalog();

// The quantity is any JSON value, so a line can also carry text that is no number.
json Line(const char* id, json qty) { return {{"food_id", id}, {"quantity", qty}}; }

TEST(MenuTest, FromDictKeepsLaterDuplicatesAndPrunesUnusedFoods) {
  json obj = {{"name", " Monday "},
              {"date", "2024-06-30"},
              {"meals",
               {{"mtBreakfast", {Line("1", 150), "not an object", Line(" 2 ", "abc")}},
                {"mtLunch", "not a list"},
                {"mtBrunch", {Line("3", 10)}}}},
              {"foods",
               {{{"id", "1"}, {"name_en", "Old"}},
                {{"id", "1"}, {"name_en", "New"}},
                {{"id", "2"}, {"name_en", "Pear"}},
                {{"id", "3"}, {"name_en", "Unused"}},
                {{"id", " "}, {"name_en", "Blank"}},
                "skipped"}},
              {"totals", {}}};
  Menu m = MenuFromDict(obj, kNations);
  EXPECT_EQ(m.Name, "Monday");
  EXPECT_EQ(m.MenuDate, 2024y / June / 30);
  // The unknown mtBrunch adds no seventh meal.
  EXPECT_EQ(m.Meals.size(), 6u);
  // The text entry is dropped, " 2 " keeps its blanks, and the unreadable "abc" becomes 100 g.
  EXPECT_EQ(m.Meals["mtBreakfast"], (std::vector<MealItem>{{"1", 150}, {" 2 ", 100}}));
  EXPECT_TRUE(m.Meals["mtLunch"].empty());
  // Food 3 is used only by the dropped mtBrunch, so it is pruned; the food with a blank id was
  // never added.
  ASSERT_EQ(m.Foods.size(), 2u);
  EXPECT_EQ(m.Foods[0].NameEN, "New");
  EXPECT_EQ(m.Foods[1].Id, "2");

  json back = ToDict(m);
  EXPECT_EQ(back["date"], "2024-06-30");
  EXPECT_EQ(back["meals"]["mtBreakfast"], json({Line("1", 150), Line(" 2 ", 100)}));
  EXPECT_EQ(back["foods"].size(), 2u);
  // Reading the written object again must lose nothing, including the blanks in " 2 ".
  Menu again = MenuFromDict(back, kNations);
  EXPECT_EQ(again.Meals, m.Meals);
  EXPECT_EQ(again.Foods, m.Foods);
}

TEST(MenuTest, MissingMealsGiveSixEmptyLists) {
  Menu m = MenuFromDict(json::object(), kNations);
  EXPECT_EQ(m.MenuDate, Today());
  json back = ToDict(m);
  ASSERT_EQ(back["meals"].size(), 6u);
  for (const auto& t : kMealTypes) EXPECT_EQ(back["meals"][std::string(t.code)], json::array());
  EXPECT_EQ(back["foods"], json::array());
}

TEST(MenuTest, ParseMenuDate) {
  const year_month_day june30 = 2024y / June / 30;
  struct Case {
    const char* text;
    // An empty value stands for a text that does not read, for which parseMenuDate gives today.
    std::optional<year_month_day> want;  // nothing = today
  } cases[] = {
      {"2024-06-30", june30},
      {" 30/06/2024 ", june30},
      {"06/30/2024", june30},
      {"01/02/2024", 2024y / February / 1},
      {"04/13/2024", 2024y / April / 13},
      {"2024-02-29", 2024y / February / 29},
      {"2024-02-30", {}},
      {"2023-02-29", {}},
      {"30-06-2024", {}},
      {"", {}},
      {"1/2/2024", {}},
      {"2024-06-30T10:00", {}},
  };
  // "04/13/2024" cannot be day first, as there is no month 13, so it reads as 13 April. 29
  // February reads in 2024 but not in 2023, which is no leap year.
  for (const auto& c : cases) EXPECT_EQ(parseMenuDate(c.text), c.want.value_or(Today())) << c.text;
}

TEST(MenuTest, SnapshotOperations) {
  Menu m = NewMenu();
  m.Meals["mtBreakfast"] = {{"2", 10}, {"1", 10}};
  m.Meals["mtLunch"] = {{"1", 5}, {" 3 ", 5}, {"  ", 5}};
  m.Meals["mtOther"] = {{"9", 5}};
  // Breakfast gives 2 and 1, lunch repeats 1 and adds the trimmed 3. The blank id and the line
  // under mtOther are left out.
  EXPECT_EQ(ReferencedFoodIDs(m), (std::vector<std::string>{"2", "1", "3"}));
  EXPECT_TRUE(ReferencedFoodIDs(nullptr).empty());

  UpsertFood(m, {.Id = " 1 ", .NameEN = "A"});
  UpsertFood(m, {.Id = "2", .NameEN = "B"});
  UpsertFood(m, {.Id = "1", .NameEN = "A2"});
  UpsertFood(m, {.Id = "  ", .NameEN = "ignored"});
  UpsertFood(m, {.Id = "9", .NameEN = "unreferenced"});
  // Five calls leave three foods: "1" was replaced and the blank one ignored. Food 9 stays because
  // UpsertFood does not look at the meals.
  ASSERT_EQ(m.Foods.size(), 3u);
  EXPECT_EQ(m.Foods[0].NameEN, "A2");
  EXPECT_EQ(FindFood(m, " 2 ")->NameEN, "B");
  EXPECT_FALSE(FindFood(m, " "));
  EXPECT_FALSE(FindFood(nullptr, "1"));

  // Pushed directly, since UpsertFood would replace food 2 instead of making a duplicate.
  m.Foods.push_back({.Id = "2", .NameEN = "duplicate"});
  PruneFoods(m);
  ASSERT_EQ(m.Foods.size(), 2u);
  EXPECT_EQ(m.Foods[1].NameEN, "B");

  // The catalogue only knows food 2: it is replaced, food 1 keeps its values.
  std::vector<FoodItem> catalog{{.Id = "2", .NameEN = "B new", .Kcal = 7}};
  EXPECT_EQ(RealignFoodsFromCatalog(&m, catalog), 1);
  EXPECT_EQ(m.Foods[0].NameEN, "A2");
  EXPECT_EQ(m.Foods[1].NameEN, "B new");
  EXPECT_EQ(RealignFoodsFromCatalog(nullptr, catalog), 0);

  m.Meals.clear();
  PruneFoods(m);
  // Without meals nothing is referenced, so the snapshot empties.
  EXPECT_TRUE(m.Foods.empty());
}

}  // namespace
}  // namespace corvane::models
