// What a food or menu from the page may hold: lengths of names and notes, ranges of numbers.
#pragma once

#include <cstddef>
#include <cstdint>

#include <nlohmann/json.hpp>

#include "models/food.h"
#include "models/menu.h"

namespace corvane::models {

// Far beyond what a real food or menu needs, near enough to keep every file and answer small.
inline constexpr std::size_t kMaxNameChars = 200;     // each name, the brand, a menu's name
inline constexpr std::size_t kMaxNotesChars = 10000;  // a food's notes
inline constexpr std::int64_t kMaxQuantityGrams = 100000;
// Energy per 100 g, the one limit of the editor, the import and the food files: above every real
// food (pure fats are 902 kcal in national tables).
inline constexpr double kMaxKcalPer100g = 1000;
// The inedible part of a bought food, in percent of its weight.
inline constexpr double kMaxRefusePct = 95;

// Why a food or menu is refused, the first found; kNone when it may be saved.
enum class Refusal {
  kNone,
  kNameTooLong,       // a name or brand longer than kMaxNameChars characters
  kNotesTooLong,      // notes longer than kMaxNotesChars characters
  kInvalidNumber,     // a nutrition value or quantity below zero or not finite, energy above
                      // kMaxKcalPer100g, a refuse percentage outside 0 to kMaxRefusePct
  kQuantityTooLarge,  // a quantity above kMaxQuantityGrams
  kInvalidDate,       // a menu date that is no calendar date, or of a year outside 1900 to 2999
  kInvalidMenuLine,   // a menu line of an unknown meal, without a food id, or not a line at all
};

// The names, brand, notes, nutrition values and default quantity of a food.
Refusal CheckFood(const FoodItem& food);

// What reading a menu's page object would lose or guess: a date given but no date ("soon",
// 2026-02-30), lines of an unknown meal or without a food id, a quantity given but no number. An
// absent or empty date (today) and an absent quantity (100 g) are fine.
Refusal CheckMenuDict(const nlohmann::json& obj);

// The name of a menu and the quantities of its lines (its snapshot foods come from the catalogue
// and are not checked again).
Refusal CheckMenu(const Menu& menu);

}  // namespace corvane::models
