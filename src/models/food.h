// The food of the catalogue, its page object, identifiers, brands and names by language.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include <nlohmann/json.hpp>

#include "nations/nations.h"

namespace corvane::models {

// One food of the catalogue; nutrition values are per 100 g.
struct FoodItem {
  std::string Id{};  // unique in the catalogue; generated ones are decimal digits
  std::string NameIT{}, NameEN{}, NameFR{}, NameDE{}, NameSP{}, NameZH{}, NameJA{}, NameAR{}, NamePT{},
      NameHI{}, NameRU{};
  std::string Brand{};  // empty for a generic food
  double Kcal = 0, TotalFat = 0, SaturatedFat = 0, Proteins = 0, TotalCarbs = 0, Sugars = 0, Fibers = 0,
         Salt = 0;
  bool Validated = false, Vegan = false, Vegetarian = false, VegetarianFish = false;
  std::int64_t DefaultQuantity = 0;  // grams proposed when the food joins a meal
  std::string Notes{};
  // Where an imported food comes from: the table's short name ("USDA SR") and the food's code in it,
  // kept as text ("01009"). A re-import of the same table finds the food by both.
  std::string Source{}, SourceCode{};
  // The inedible part of the bought weight in percent (0 to kMaxRefusePct); none = not measured.
  std::optional<double> RefusePct{};
  std::vector<std::string> NationCodes{};  // three-digit ISO 3166-1 codes, ascending; empty = everywhere
  // Numeric codes a food file holds that the nations catalogue in use does not know (a Nations.json
  // listing fewer nations): never shown or edited, written back as read so a save does not drop them.
  std::vector<std::string> OtherNationCodes{};

  bool operator==(const FoodItem&) const = default;
};

// Foods by id, as the store and the menu loader take the catalogue.
using FoodCatalog = std::unordered_map<std::string, FoodItem>;

// Milliseconds since 1970-01-01T00:00:00Z as decimal text; a default-constructed `t` means now.
std::string NewFoodID(std::chrono::system_clock::time_point t = {});

// `candidate` (trimmed; a new time-based id when empty) moved on until it is not in `taken`: a numeric
// id goes to the next number, any other to a new time-based id.
std::string NextUniqueFoodID(std::string_view candidate, const std::unordered_set<std::string>& taken);

// The trimmed brand, or "" when it only says there is none ("n/a", "none", "generic", ...).
std::string NormalizeBrand(std::string_view brand);

// The food's trimmed name for a language code ("it", "zh-CN", "es"), falling back to the other
// names in the order EN FR SP IT DE ZH JA AR PT HI RU; "" when every name is blank.
std::string LocalizedName(const FoodItem& food, std::string_view language);

// True when at least one of the eleven names holds more than white space.
bool HasDisplayName(const FoodItem& food);

// The food object exchanged with the page (keys "id", "name_it", ..., "nation_codes").
nlohmann::json ToDict(const FoodItem& food);

// A food from a page object, reading every value tolerantly; unknown keys are ignored, nation codes
// are those `nations` knows. Never fails.
FoodItem FoodItemFromDict(const nlohmann::json& obj, const nations::Catalog& nations);

}  // namespace corvane::models
