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

// A field of one value: page key, file tag and member.
template <class T>
struct FoodValueField {
  const char* key;
  const char* tag;
  T FoodItem::*field;
};

// The nutrition values per 100 g, in file order.
inline constexpr std::array<FoodValueField<double>, 8> kFoodNumbers{{
    {"kcal", "Kcal", &FoodItem::Kcal},
    {"total_fat", "TotalFat", &FoodItem::TotalFat},
    {"saturated_fat", "SaturatedFat", &FoodItem::SaturatedFat},
    {"proteins", "Proteins", &FoodItem::Proteins},
    {"total_carbs", "TotalCarbs", &FoodItem::TotalCarbs},
    {"sugars", "Sugars", &FoodItem::Sugars},
    {"fibers", "Fibers", &FoodItem::Fibers},
    {"salt", "Salt", &FoodItem::Salt},
}};

// The yes/no marks, in file order.
inline constexpr std::array<FoodValueField<bool>, 4> kFoodFlags{{
    {"validated", "Validated", &FoodItem::Validated},
    {"vegan", "Vegan", &FoodItem::Vegan},
    {"vegetarian", "Vegetarian", &FoodItem::Vegetarian},
    {"vegetarian_fish", "VegetarianFish", &FoodItem::VegetarianFish},
}};

}  // namespace corvane::models
