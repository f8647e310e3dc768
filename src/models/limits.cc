// Checking a food or menu from the page against the limits.
#include "models/limits.h"

#include <array>
#include <cmath>

#include "base/json_value.h"
#include "base/text.h"
#include "models/convert.h"

namespace corvane::models {
namespace {

// Both ends are allowed: 0 and 100000 pass, -1 and 100001 do not. CheckFood and CheckMenu share
// this rule.
Refusal checkQuantity(std::int64_t grams) {
  if (grams < 0) return Refusal::kInvalidNumber;
  if (grams > kMaxQuantityGrams) return Refusal::kQuantityTooLarge;
  return Refusal::kNone;
}

}  // namespace

Refusal CheckFood(const FoodItem& food) {
  const std::array names{&food.NameIT, &food.NameEN, &food.NameFR, &food.NameDE, &food.NameSP, &food.NameZH,
                         &food.NameJA, &food.NameAR, &food.NamePT, &food.NameHI, &food.NameRU, &food.Brand};
  for (const std::string* name : names) {
    // Characters are counted, not bytes, so a name in a multi-byte script gets the same 200 as a
    // Latin one.
    if (text::CodePointCount(*name) > kMaxNameChars) return Refusal::kNameTooLong;
  }
  if (text::CodePointCount(food.Notes) > kMaxNotesChars) return Refusal::kNotesTooLong;
  for (double v : {food.Kcal, food.TotalFat, food.SaturatedFat, food.Proteins, food.TotalCarbs, food.Sugars,
                   food.Fibers, food.Salt}) {
    // NaN < 0 is false, so without the isfinite test a NaN would pass.
    if (!std::isfinite(v) || v < 0) return Refusal::kInvalidNumber;
  }
  if (food.Kcal > kMaxKcalPer100g) return Refusal::kInvalidNumber;
  // Written as a negated range so that NaN, which fails both comparisons, is refused. An absent
  // percentage passes.
  if (food.RefusePct && !(*food.RefusePct >= 0 && *food.RefusePct <= kMaxRefusePct)) return Refusal::kInvalidNumber;
  if (text::CodePointCount(food.Source) > kMaxNameChars || text::CodePointCount(food.SourceCode) > kMaxNameChars)
    return Refusal::kNameTooLong;
  return checkQuantity(food.DefaultQuantity);
}

// Looks at the raw object because MenuFromDict drops or replaces what it cannot read, after which
// the loss no longer shows.
Refusal CheckMenuDict(const nlohmann::json& obj) {
  if (const auto& date = JsonMember(obj, "date"); !text::TrimSpace(AsText(date)).empty()) {
    if (!tryParseSavedMenuDate(AsText(date))) return Refusal::kInvalidDate;
  }
  const auto& meals = JsonMember(obj, "meals");
  if (!meals.is_object()) return Refusal::kNone;  // no meals: an empty menu
  for (const auto& [meal, lines] : meals.items()) {
    // A null list passes as an empty meal; any other value that is not an array is refused.
    if (MealLabel(meal).empty() || !(lines.is_array() || lines.is_null())) return Refusal::kInvalidMenuLine;
    if (lines.is_null()) continue;
    for (const auto& line : lines) {
      if (!line.is_object() || text::TrimSpace(AsText(JsonMember(line, "food_id"))).empty())
        return Refusal::kInvalidMenuLine;
      const auto& quantity = JsonMember(line, "quantity");
      // Only readability is checked here. A quantity of 1e30 is clamped by QuantityFromDict and
      // passes, then CheckMenu refuses it as too large; -5 also gets its refusal there.
      if (!quantity.is_null() && !QuantityFromDict(quantity)) return Refusal::kInvalidNumber;
    }
  }
  return Refusal::kNone;
}

Refusal CheckMenu(const Menu& menu) {
  if (text::CodePointCount(menu.Name) > kMaxNameChars) return Refusal::kNameTooLong;
  for (const auto& [meal, lines] : menu.Meals) {
    for (const auto& line : lines) {
      // Meals is a map sorted by code, so with several bad lines the first in code order decides
      // the reason.
      if (Refusal r = checkQuantity(line.Quantity); r != Refusal::kNone) return r;
    }
  }
  return Refusal::kNone;
}

}  // namespace corvane::models
