// The nutrient totals of a menu, computed from the menu's own food snapshot.
#pragma once

#include <nlohmann/json.hpp>

#include "models/menu.h"

namespace corvane::app {

// The eight sums ("kcal", "proteins", "carbs", "fats", "sat_fat", "sugars", "fibers", "salt") over every
// meal line of value per 100 g times grams / 100, unrounded. Lines whose food is not in the snapshot
// count nothing; a null menu gives zeros. The catalogue is never consulted.
nlohmann::json menuTotals(const models::Menu* menu);

}  // namespace corvane::app
