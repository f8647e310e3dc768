// The nutrient totals of a menu, computed from the menu's own food snapshot.
#include "app/menu_totals.h"

#include <array>
#include <cmath>
#include <limits>
#include <string_view>
#include <unordered_map>

namespace corvane::app {
namespace {

struct TotalField {
  std::string_view key;
  double models::FoodItem::*value;
};

constexpr std::array<TotalField, 8> kTotalFields{{
    {"kcal", &models::FoodItem::Kcal},
    {"proteins", &models::FoodItem::Proteins},
    {"carbs", &models::FoodItem::TotalCarbs},
    {"fats", &models::FoodItem::TotalFat},
    {"sat_fat", &models::FoodItem::SaturatedFat},
    {"sugars", &models::FoodItem::Sugars},
    {"fibers", &models::FoodItem::Fibers},
    {"salt", &models::FoodItem::Salt},
}};

}  // namespace

nlohmann::json menuTotals(const models::Menu* menu) {
  std::array<double, kTotalFields.size()> sums{};
  if (menu != nullptr) {
    std::unordered_map<std::string_view, const models::FoodItem*> byId;
    for (const auto& food : menu->Foods) byId.insert_or_assign(food.Id, &food);  // a later equal id wins
    for (const auto& [meal, lines] : menu->Meals) {
      for (const auto& line : lines) {
        auto it = byId.find(line.FoodId);
        if (it == byId.end()) continue;
        double factor = static_cast<double>(line.Quantity) / 100.0;
        for (size_t i = 0; i < kTotalFields.size(); ++i)
          sums[i] += it->second->*kTotalFields[i].value * factor;
      }
    }
  }
  nlohmann::json out = nlohmann::json::object();
  for (size_t i = 0; i < kTotalFields.size(); ++i) {
    // Hand-edited files may hold values whose sum leaves the doubles (or is NaN): a total is always
    // a number, the largest one when it overflowed, never null.
    double sum = sums[i];
    if (std::isnan(sum)) sum = 0;
    if (std::isinf(sum)) sum = std::copysign(std::numeric_limits<double>::max(), sum);
    out[std::string(kTotalFields[i].key)] = sum;
  }
  return out;
}

}  // namespace corvane::app
