// The energy split of a menu: how its energy divides between protein, carbohydrate and fat.
#include "export/energy_split.h"

#include <algorithm>
#include <cmath>
#include <string_view>
#include <unordered_map>

namespace corvane::exporttext {
namespace {

double usable(double v) { return std::isfinite(v) && v > 0 ? v : 0; }

void replaceAll(std::string& text, std::string_view from, std::string_view to) {
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
}

std::string percent(double share, const SplitLineWords& words) {
  std::string out = words.percent;
  replaceAll(out, "{value}", std::to_string(static_cast<long>(std::lround(share * 100))));
  return out;
}

}  // namespace

std::optional<EnergyShares> EnergySplit(double proteins, double carbs, double fats, double fibers) {
  const double fib = usable(fibers);
  const double g[4] = {usable(proteins), std::max(0.0, usable(carbs) - fib), usable(fats), fib};
  const double scale = std::max({g[0], g[1], g[2], g[3]});
  if (!(scale > 0)) return std::nullopt;
  // Scaled first, so the energies never overflow.
  const double e[4] = {g[0] / scale * 4, g[1] / scale * 4, g[2] / scale * 9, g[3] / scale * 2};
  const double sum = e[0] + e[1] + e[2] + e[3];
  return EnergyShares{e[0] / sum, e[1] / sum, e[2] / sum};
}

std::string EnergySplitLine(const models::Menu& menu, const SplitLineWords& words) {
  std::unordered_map<std::string_view, const models::FoodItem*> foods;
  for (const auto& f : menu.Foods) foods.insert_or_assign(f.Id, &f);  // a later equal id wins
  double p = 0, c = 0, f = 0, fib = 0;
  for (const auto& [meal, lines] : menu.Meals) {
    for (const auto& line : lines) {
      auto it = foods.find(line.FoodId);
      if (it == foods.end()) continue;
      const double factor = static_cast<double>(line.Quantity) / 100;
      p += it->second->Proteins * factor;
      c += it->second->TotalCarbs * factor;
      f += it->second->TotalFat * factor;
      fib += it->second->Fibers * factor;
    }
  }
  const auto split = EnergySplit(p, c, f, fib);
  if (!split) return "";
  std::string out = words.line;
  replaceAll(out, "{proteins}", percent(split->proteins, words));
  replaceAll(out, "{carbs}", percent(split->carbs, words));
  replaceAll(out, "{fats}", percent(split->fats, words));
  return out;
}

}  // namespace corvane::exporttext
