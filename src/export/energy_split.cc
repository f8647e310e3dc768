// The energy split of a menu: how its energy divides between protein, carbohydrate, fat and fibre.
#include "export/energy_split.h"

#include <algorithm>
#include <cmath>
#include <string_view>
#include <unordered_map>

namespace corvane::exporttext {
namespace {

// NaN, infinities and negative amounts all become 0, so later steps see only finite values of at
// least 0.
double usable(double v) { return std::isfinite(v) && v > 0 ? v : 0; }

// The search goes on after the inserted text, so a replacement that contains `from` cannot loop.
// `from` must not be empty.
void replaceAll(std::string& text, std::string_view from, std::string_view to) {
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
}

std::string percent(int whole, const SplitLineWords& words) {
  std::string out = words.percent;
  replaceAll(out, "{value}", std::to_string(whole));
  return out;
}

}  // namespace

std::optional<EnergyShares> EnergySplit(double proteins, double carbs, double fats, double fibers) {
  const double fib = usable(fibers);
  // Fibre is taken out of the carbohydrate so that it is not counted twice; with more fibre than
  // carbohydrate the difference stops at 0.
  const double g[4] = {usable(proteins), std::max(0.0, usable(carbs) - fib), usable(fats), fib};
  const double scale = std::max({g[0], g[1], g[2], g[3]});
  if (!(scale > 0)) return std::nullopt;
  // Scaled first, so the energies never overflow.
  const double e[4] = {g[0] / scale * 4, g[1] / scale * 4, g[2] / scale * 9, g[3] / scale * 2};
  // The largest amount is now exactly 1 and the smallest factor is 2, so the sum is at least 2 and
  // the division is well defined.
  const double sum = e[0] + e[1] + e[2] + e[3];
  return EnergyShares{e[0] / sum, e[1] / sum, e[2] / sum, e[3] / sum};
}

// For shares of 0.125, 0.375, 0.25 and 0.25 the rounded-down values are 12, 37, 25 and 25, which
// leaves one point. The first two tie with a remainder of 0.5, and the stable sort keeps the first
// ahead, giving 13, 37, 25, 25.
std::array<int, 4> WholePercents(const EnergyShares& shares) {
  const double exact[4] = {shares.proteins * 100, shares.carbs * 100, shares.fats * 100, shares.fibers * 100};
  std::array<int, 4> out{};
  int left = 100;
  for (int i = 0; i < 4; ++i) {
    out[i] = static_cast<int>(std::floor(std::clamp(exact[i], 0.0, 100.0)));
    left -= out[i];
  }
  std::array<int, 4> order = {0, 1, 2, 3};
  std::stable_sort(order.begin(), order.end(),
                   [&](int a, int b) { return exact[a] - out[a] > exact[b] - out[b]; });
  for (int i = 0; left > 0 && i < 4; ++i, --left) ++out[order[i]];
  return out;
}

// Keys and pointers refer into `menu.Foods` without copying. Lines whose food is not in that list
// are skipped and add nothing.
std::string EnergySplitLine(const models::Menu& menu, const SplitLineWords& words) {
  std::unordered_map<std::string_view, const models::FoodItem*> foods;
  for (const auto& f : menu.Foods) foods.insert_or_assign(f.Id, &f);  // a later equal id wins
  double p = 0, c = 0, f = 0, fib = 0;
  for (const auto& [meal, lines] : menu.Meals) {
    for (const auto& line : lines) {
      auto it = foods.find(line.FoodId);
      if (it == foods.end()) continue;
      // Nutrient values are per 100 units of quantity: 10 of a food with 100 fat adds 10 g.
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
  const auto whole = WholePercents(*split);
  replaceAll(out, "{proteins}", percent(whole[0], words));
  replaceAll(out, "{carbs}", percent(whole[1], words));
  replaceAll(out, "{fats}", percent(whole[2], words));
  replaceAll(out, "{fibers}", percent(whole[3], words));
  return out;
}

}  // namespace corvane::exporttext
