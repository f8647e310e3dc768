/*
 * Runs CheckFood over a table of foods and CheckMenu over one menu that is changed step by step,
 * comparing the refusal reason each time. The upper limits are tried at the last accepted value
 * and just beyond it, so a changed constant or a comparison turned from > to >= fails here. Table
 * rows start from the same valid food, which ties the result to the field the row changes.
 */
#include "models/limits.h"

#include <gtest/gtest.h>

#include <limits>

namespace corvane::models {
namespace {

TEST(LimitsTest, FoodsAndMenusBeyondTheLimitsAreRefused) {
  // Builds a new valid food on each call and lets `change` alter it, so no row can affect another.
  auto food = [](auto change) {
    FoodItem f{.Id = "1", .NameEN = "Apple", .Kcal = 52, .DefaultQuantity = 150};
    change(f);
    return f;
  };
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    const char* what;
    FoodItem food;
    Refusal want;
  } cases[] = {
      {"plain", food([](FoodItem&) {}), Refusal::kNone},
      {"200 characters", food([](FoodItem& f) { f.NameEN = std::string(200, 'x'); }), Refusal::kNone},
      {"200 CJK characters", food([](FoodItem& f) {
         // This character takes three bytes in UTF-8, so the name is 600 bytes long and passes
         // only if the limit counts characters.
         for (int i = 0; i < 200; ++i) f.NameZH += "果";
       }),
       Refusal::kNone},
      {"201 characters", food([](FoodItem& f) { f.NameRU = std::string(201, 'x'); }), Refusal::kNameTooLong},
      {"long brand", food([](FoodItem& f) { f.Brand = std::string(201, 'x'); }), Refusal::kNameTooLong},
      {"10000 notes", food([](FoodItem& f) { f.Notes = std::string(10000, 'x'); }), Refusal::kNone},
      {"long notes", food([](FoodItem& f) { f.Notes = std::string(10001, 'x'); }), Refusal::kNotesTooLong},
      {"negative kcal", food([](FoodItem& f) { f.Kcal = -1; }), Refusal::kInvalidNumber},
      {"pure fat, 902 kcal", food([](FoodItem& f) { f.Kcal = 902; }), Refusal::kNone},
      {"1000 kcal", food([](FoodItem& f) { f.Kcal = 1000; }), Refusal::kNone},
      {"1000.5 kcal", food([](FoodItem& f) { f.Kcal = 1000.5; }), Refusal::kInvalidNumber},
      {"refuse 95 %", food([](FoodItem& f) { f.RefusePct = 95; }), Refusal::kNone},
      {"refuse 96 %", food([](FoodItem& f) { f.RefusePct = 96; }), Refusal::kInvalidNumber},
      {"refuse -1 %", food([](FoodItem& f) { f.RefusePct = -1; }), Refusal::kInvalidNumber},
      {"NaN salt", food([](FoodItem& f) { f.Salt = std::nan(""); }), Refusal::kInvalidNumber},
      {"infinite fat", food([inf](FoodItem& f) { f.TotalFat = inf; }), Refusal::kInvalidNumber},
      {"negative quantity", food([](FoodItem& f) { f.DefaultQuantity = -80; }), Refusal::kInvalidNumber},
      {"zero quantity", food([](FoodItem& f) { f.DefaultQuantity = 0; }), Refusal::kNone},
      {"100 kg", food([](FoodItem& f) { f.DefaultQuantity = 100000; }), Refusal::kNone},
      {"10^18 g", food([](FoodItem& f) { f.DefaultQuantity = 1'000'000'000'000'000'000; }),
       Refusal::kQuantityTooLarge},
  };
  // The row's label is printed on failure, as the values alone would not tell which row it was.
  for (const auto& c : cases) EXPECT_EQ(CheckFood(c.food), c.want) << c.what;

  Menu m = NewMenu();
  m.Name = "Lunch";
  // Exactly the largest quantity, which is still accepted.
  m.Meals["mtLunch"] = {{"1", 100000}};
  EXPECT_EQ(CheckMenu(m), Refusal::kNone);
  // The lunch line stays valid, so the refusal has to come from the dinner line.
  m.Meals["mtDinner"] = {{"1", -5}};
  EXPECT_EQ(CheckMenu(m), Refusal::kInvalidNumber);
  m.Meals["mtDinner"] = {{"1", 100001}};
  EXPECT_EQ(CheckMenu(m), Refusal::kQuantityTooLarge);
  // Removing the dinner line leaves the long name as the only reason to refuse.
  m.Meals.erase("mtDinner");
  m.Name = std::string(201, 'x');
  EXPECT_EQ(CheckMenu(m), Refusal::kNameTooLong);
}

}  // namespace
}  // namespace corvane::models
