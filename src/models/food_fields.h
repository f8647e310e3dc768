// The FoodItem fields described once: for each, its member, its page (JSON) key and its file (XML) tag.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

#include "models/food.h"

namespace corvane::models {

// One of the eleven names: language code, page key, file tag and member.
struct FoodNameField {
  std::string_view code;
  const char* key;
  const char* tag;
  std::string FoodItem::*field;
};

// The eleven names in the order of a food file: IT EN FR DE SP ZH JA AR PT HI RU.
inline constexpr std::array<FoodNameField, 11> kFoodNames{{
    {"IT", "name_it", "Name.IT", &FoodItem::NameIT},
    {"EN", "name_en", "Name.EN", &FoodItem::NameEN},
    {"FR", "name_fr", "Name.FR", &FoodItem::NameFR},
    {"DE", "name_de", "Name.DE", &FoodItem::NameDE},
    {"SP", "name_sp", "Name.SP", &FoodItem::NameSP},
    {"ZH", "name_zh", "Name.ZH", &FoodItem::NameZH},
    {"JA", "name_ja", "Name.JA", &FoodItem::NameJA},
    {"AR", "name_ar", "Name.AR", &FoodItem::NameAR},
    {"PT", "name_pt", "Name.PT", &FoodItem::NamePT},
    {"HI", "name_hi", "Name.HI", &FoodItem::NameHI},
    {"RU", "name_ru", "Name.RU", &FoodItem::NameRU},
}};

// The names as indexes into kFoodNames in the order LocalizedName falls back through them and the page
// object is filled: EN FR SP IT DE ZH JA AR PT HI RU.
inline constexpr std::array<std::size_t, 11> kFoodNameFallbackOrder{1, 2, 4, 0, 3, 5, 6, 7, 8, 9, 10};

// Each name once in the fallback order.
static_assert([] {
  std::array<bool, kFoodNames.size()> seen{};
  for (std::size_t i : kFoodNameFallbackOrder) {
    if (i >= seen.size() || seen[i]) return false;
    seen[i] = true;
  }
  return true;
}());

// A nutrition value per 100 g: page key, file tag and member, in file order.
struct FoodNumberField {
  const char* key;
  const char* tag;
  double FoodItem::*field;
};
inline constexpr std::array<FoodNumberField, 8> kFoodNumbers{{
    {"kcal", "Kcal", &FoodItem::Kcal},
    {"total_fat", "TotalFat", &FoodItem::TotalFat},
    {"saturated_fat", "SaturatedFat", &FoodItem::SaturatedFat},
    {"proteins", "Proteins", &FoodItem::Proteins},
    {"total_carbs", "TotalCarbs", &FoodItem::TotalCarbs},
    {"sugars", "Sugars", &FoodItem::Sugars},
    {"fibers", "Fibers", &FoodItem::Fibers},
    {"salt", "Salt", &FoodItem::Salt},
}};

// A yes/no mark: page key, file tag and member, in file order.
struct FoodFlagField {
  const char* key;
  const char* tag;
  bool FoodItem::*field;
};
inline constexpr std::array<FoodFlagField, 4> kFoodFlags{{
    {"validated", "Validated", &FoodItem::Validated},
    {"vegan", "Vegan", &FoodItem::Vegan},
    {"vegetarian", "Vegetarian", &FoodItem::Vegetarian},
    {"vegetarian_fish", "VegetarianFish", &FoodItem::VegetarianFish},
}};

}  // namespace corvane::models
