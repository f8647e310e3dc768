// The energy split of a menu: how its energy divides between protein, carbohydrate, fat and fibre.
#pragma once

#include <array>
#include <optional>
#include <string>

#include "models/menu.h"

namespace corvane::exporttext {

// kcal per gram: protein 4, carbohydrate 4, fat 9, fibre 2. Total carbohydrate includes fibre, so
// carbohydrate energy is 4 × (carbohydrate − fibre). Fibre is a share of its own, so the four
// shares make up the whole energy.
struct EnergyShares {
  double proteins = 0, carbs = 0, fats = 0, fibers = 0;  // each a share (0..1) of the energy from all four
};

// The shares for totals in grams; nothing when there is no energy. Values that are negative or not
// finite count as 0, and totals near the largest double still give finite shares.
std::optional<EnergyShares> EnergySplit(double proteins, double carbs, double fats, double fibers);

// The shares as whole percentages (protein, carbohydrate, fat, fibre) that add up to exactly 100:
// each rounded down, the points left over going to the largest remainders (the earlier share on a
// tie). The page rounds the same way (ui/js/nutrition.js), so both show the same numbers.
std::array<int, 4> WholePercents(const EnergyShares& shares);

// The words of the split line, in the interface language.
struct SplitLineWords {
  std::string line = "Energy split: protein {proteins}, carbohydrate {carbs}, fat {fats}, fibre {fibers}";
  std::string percent = "{value}%";  // a whole percentage
};

// The split of the menu's lines (foods from its own snapshot) as one line without a line feed;
// empty when the menu has no energy.
std::string EnergySplitLine(const models::Menu& menu, const SplitLineWords& words = {});

}  // namespace corvane::exporttext
