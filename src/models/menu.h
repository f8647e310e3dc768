// Meal types, the daily menu with its food snapshot, and the menu's page object.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "models/food.h"

namespace corvane::models {

// A meal type code such as "mtBreakfast".
using MealType = std::string;

// A meal type with its place in the meal order.
struct MealDef {
  MealType Code{};
  std::int64_t SortIndex = 0;
};

// One meal type of the fixed table: code, sort index and English label.
struct MealTypeInfo {
  std::string_view code;
  int sortIndex;
  std::string_view label;
};

// The six meal types in the meal order (read-only, any thread).
inline constexpr std::array<MealTypeInfo, 6> kMealTypes{{
    {"mtBreakfast", 0, "Breakfast"},
    {"mtMorningSnack", 1, "Morning Snack"},
    {"mtLunch", 2, "Lunch"},
    {"mtAfternoonSnack", 3, "Afternoon Snack"},
    {"mtDinner", 4, "Dinner"},
    {"mtEveningSnack", 5, "Evening Snack"},
}};

// The six MealDefs in the meal order.
std::vector<MealDef> MealDefs();

// The English label of a meal type ("" for a code outside the six).
std::string_view MealLabel(std::string_view code);

// One line of a meal.
struct MealItem {
  std::string FoodId{};
  std::int64_t Quantity = 0;  // grams

  bool operator==(const MealItem&) const = default;
};

// One named daily menu. `Foods` is the snapshot of the foods its meals use.
struct Menu {
  std::string Name{};
  std::chrono::year_month_day MenuDate{};  // only the calendar date matters
  // The menu has no date: its file's date is blank or not a date (MenuDate then holds today, as
  // before). Such a menu is written with a blank date and shown with none.
  bool Undated = false;
  std::map<MealType, std::vector<MealItem>> Meals{};
  std::vector<FoodItem> Foods{};
  // The identity of the file the menu was read from (storage/checked_write.h), "" when it was not
  // read from a file; never stored in the file. A save expects its file still to have it.
  std::string FileHash{};

  bool operator==(const Menu&) const = default;
};

// Today's date in local time.
std::chrono::year_month_day Today();

// A new menu: no name, today's date, the six meals empty, no foods.
Menu NewMenu();

// The food ids the meals use (trimmed, blanks skipped), each once, in meal order then line order.
std::vector<std::string> ReferencedFoodIDs(const Menu* menu);
inline std::vector<std::string> ReferencedFoodIDs(const Menu& menu) { return ReferencedFoodIDs(&menu); }

// The snapshot food whose Id equals the trimmed `id`, or nothing (also for a blank id or no menu).
std::optional<FoodItem> FindFood(const Menu* menu, std::string_view id);
inline std::optional<FoodItem> FindFood(const Menu& menu, std::string_view id) { return FindFood(&menu, id); }

// Puts `food` (its Id trimmed) into the snapshot: replaces the food of that Id in place or appends it.
// A food with a blank Id is ignored.
void UpsertFood(Menu& menu, FoodItem food);

// Keeps in the snapshot only the first food of each referenced Id, in snapshot order.
void PruneFoods(Menu& menu);

// The menu object exchanged with the page. Prunes the snapshot first, so it changes `menu`.
nlohmann::json ToDict(Menu& menu);

// A new menu from a page object, read tolerantly (snapshot foods as FoodItemFromDict reads them;
// quantities as QuantityFromDict reads them, 100 g where none reads). Never fails; CheckMenuDict
// (models/limits.h) says first whether the object holds anything this would lose.
Menu MenuFromDict(const nlohmann::json& obj, const nations::Catalog& nations);

// Replaces each snapshot food by the catalogue's version of the same Id; returns how many were
// replaced. Prunes first. A null menu gives 0.
int RealignFoodsFromCatalog(Menu* menu, const std::vector<FoodItem>& catalog);

// The date of a text "2024-06-30", "30/06/2024" or "06/30/2024" (day first when both slash forms
// fit); today when none reads.
std::chrono::year_month_day parseMenuDate(std::string_view text);
// The same, nothing when no form reads (a blank text, "soon", 2026-02-30).
std::optional<std::chrono::year_month_day> tryParseMenuDate(std::string_view text);
// The years a menu may be dated in when it is saved. A stored file may hold any year; the page lists
// a date outside these as no date.
inline constexpr int kFirstMenuYear = 1900, kLastMenuYear = 2999;
// tryParseMenuDate for a date given to save: nothing too for a year outside kFirstMenuYear to
// kLastMenuYear (a mistyped "0050" or "9999" is refused, not planned into a week no one shows).
std::optional<std::chrono::year_month_day> tryParseSavedMenuDate(std::string_view text);

// A line's quantity from the page in whole grams: a number or numeric text, rounded to the nearest
// gram ("150.5" gives 151); nothing for null, other kinds, other text and values that are not finite.
// Values beyond 64 bits are clamped, so the limits still refuse them.
std::optional<std::int64_t> QuantityFromDict(const nlohmann::json& value);

// "2024-06-30" and "30/06/2024".
std::string FormatISODate(std::chrono::year_month_day d);
std::string FormatDayMonthYear(std::chrono::year_month_day d);

}  // namespace corvane::models
