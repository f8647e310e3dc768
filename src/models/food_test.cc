/*
 * Builds foods from JSON page objects and compares the fields, the object written back, the shown
 * name and the ids with fixed expectations. FoodItemFromDict and ToDict are checked as a pair:
 * writing a food and reading the result must give an equal item. Reading needs a nation catalogue,
 * so the reading tests share kNations.
 */
#include "models/food.h"

#include <gtest/gtest.h>

namespace corvane::models {
namespace {

using nlohmann::json;

const nations::Catalog& kNations = nations::BuiltInCatalog();

TEST(FoodTest, EmptyObjectGivesDefaults) {
  FoodItem f = FoodItemFromDict(json::object(), kNations);
  FoodItem want;
  // Only the quantity is set by hand: every other field must equal that of a default-built
  // FoodItem.
  want.DefaultQuantity = 100;
  EXPECT_EQ(f, want);
  EXPECT_FALSE(HasDisplayName(f));
}

TEST(FoodTest, FromDictReadsTolerantlyAndRoundTrips) {
  json obj = {{"id", " 17 "},
              {"name_en", " Apple "},
              {"name_it", "Mela"},
              {"brand", " Acme "},
              {"kcal", " 52.5 "},
              {"proteins", true},
              {"vegan", "True"},
              {"vegetarian", 1},
              {"vegetarian_fish", "1"},
              {"default_quantity", 150.7},
              {"notes", "  keep blanks "},
              {"nation_codes", {"it", "380", "999", 300}},
              {"display_name", "ignored"}};
  FoodItem f = FoodItemFromDict(obj, kNations);
  EXPECT_EQ(f.Id, "17");
  EXPECT_EQ(f.NameEN, "Apple");
  EXPECT_EQ(f.Brand, "Acme");
  EXPECT_DOUBLE_EQ(f.Kcal, 52.5);
  // JSON true is not read as the number 1, so the proteins stay 0.
  EXPECT_EQ(f.Proteins, 0);
  EXPECT_TRUE(f.Vegan);
  EXPECT_TRUE(f.Vegetarian);
  // The number 1 and the text "True" read as true, but the text "1" does not.
  EXPECT_FALSE(f.VegetarianFish);
  EXPECT_EQ(f.DefaultQuantity, 150);
  EXPECT_EQ(f.Notes, "  keep blanks ");
  // "it" and "380" are one nation and merge, the unknown "999" is dropped, the number 300 becomes
  // text, and the result is sorted.
  EXPECT_EQ(f.NationCodes, (std::vector<std::string>{"300", "380"}));

  json back = ToDict(f);
  EXPECT_FALSE(back.contains("display_name"));
  EXPECT_EQ(back["nation_codes"], json({"300", "380"}));
  EXPECT_EQ(FoodItemFromDict(back, kNations), f);
  f.NationCodes.clear();
  // An empty list is written as null, not as [].
  EXPECT_TRUE(ToDict(f)["nation_codes"].is_null());
}

TEST(FoodTest, DefaultQuantityTexts) {
  // Numbers lose their fraction towards zero (-2.5 gives -2), but text must be a whole number:
  // "150.5" falls back to 100.
  for (auto [v, want] : std::initializer_list<std::pair<json, std::int64_t>>{
           {"150", 150}, {"150.5", 100}, {"abc", 100}, {nullptr, 100}, {-2.5, -2}}) {
    EXPECT_EQ(FoodItemFromDict({{"default_quantity", v}}, kNations).DefaultQuantity, want) << v.dump();
  }
}

TEST(FoodTest, NormalizeBrand) {
  for (const char* none : {"", "  ", "N/A", " none ", "Generico.", "GENERIC", "nd", "n.d.", "na"}) {
    EXPECT_EQ(NormalizeBrand(none), "") << none;
  }
  EXPECT_EQ(NormalizeBrand(" Acme "), "Acme");
  // A placeholder word counts only when it is the whole brand.
  EXPECT_EQ(NormalizeBrand("Generic Foods"), "Generic Foods");
  EXPECT_EQ(ToDict(FoodItem{.Brand = "none"})["brand"], "");
}

TEST(FoodTest, LocalizedNameFallsBackInOrder) {
  FoodItem f{.NameIT = "Mela",
             .NameEN = " Apple ",
             .NameFR = "Pomme",
             .NameSP = "Manzana",
             .NameZH = "苹果",
             .NameJA = "りんご",
             .NameRU = "Яблоко"};
  struct Case {
    const char* lang;
    const char* want;
  } cases[] = {{"es-ES", "Manzana"}, {"jp", "りんご"},  {"zh-CN", "苹果"}, {"CN", "苹果"},
               {" it ", "Mela"},     {"xx", "Apple"},   {"-", "Apple"},    {"", "Apple"},
               {"ru", "Яблоко"},     {"pt-BR", "Apple"}};
  for (const auto& c : cases) EXPECT_EQ(LocalizedName(f, c.lang), c.want) << c.lang;

  f.NameEN = "   ";
  EXPECT_EQ(LocalizedName(f, "xx"), "Pomme");
  // With English blank the next choice is French, although Italian is filled in.
  EXPECT_EQ(LocalizedName(f, "en"), "Pomme");
  FoodItem onlyRussian{.NameRU = "Яблоко"};
  EXPECT_EQ(LocalizedName(onlyRussian, "it"), "Яблоко");
  EXPECT_TRUE(HasDisplayName(onlyRussian));
  // A no-break space counts as blank too.
  EXPECT_FALSE(HasDisplayName(FoodItem{.NameIT = " \t", .NameEN = "\u00a0"}));
}

TEST(FoodTest, FoodIds) {
  using namespace std::chrono;
  EXPECT_EQ(NewFoodID(system_clock::time_point(milliseconds(1719741600123))), "1719741600123");
  EXPECT_EQ(NewFoodID().size(), 13u);

  // "5" and "6" are taken, so counting up stops at "7".
  EXPECT_EQ(NextUniqueFoodID("5", {"5", "6"}), "7");
  EXPECT_EQ(NextUniqueFoodID(" 5 ", {}), "5");
  std::string fresh = NextUniqueFoodID("abc", {"abc"});
  EXPECT_EQ(fresh.size(), 13u);
  EXPECT_EQ(fresh.find_first_not_of("0123456789"), std::string::npos);
  EXPECT_EQ(NextUniqueFoodID("", {}).size(), 13u);
  // The largest 64-bit id cannot be counted up, so a fresh 13-digit id is given.
  EXPECT_EQ(NextUniqueFoodID("9223372036854775807", {"9223372036854775807"}).size(), 13u);
}

}  // namespace
}  // namespace corvane::models
