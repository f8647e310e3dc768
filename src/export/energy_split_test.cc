#include "export/energy_split.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace corvane::exporttext {
namespace {

TEST(EnergySplitTest, SharesOfTheEnergyFromAllFour) {
  constexpr double kMax = std::numeric_limits<double>::max();
  const double nan = std::nan("");
  struct Case {
    const char* name;
    double p, c, f, fib;
    bool some;
    double wantP, wantC, wantF;
  } cases[] = {
      {"no energy", 0, 0, 0, 0, false, 0, 0, 0},
      {"negative and NaN count as nothing", -4, nan, -1, 0, false, 0, 0, 0},
      {"fibre only", 0, 10, 0, 10, true, 0, 0, 0},
      {"equal energies", 9, 9, 4, 0, true, 1.0 / 3, 1.0 / 3, 1.0 / 3},
      {"fibre above carbohydrate", 10, 1, 0, 5, true, 0.8, 0, 0},
      {"totals at the largest double", kMax, kMax, kMax, 0, true, 4.0 / 17, 4.0 / 17, 9.0 / 17},
  };
  for (const auto& k : cases) {
    const auto split = EnergySplit(k.p, k.c, k.f, k.fib);
    ASSERT_EQ(split.has_value(), k.some) << k.name;
    if (!split) continue;
    EXPECT_NEAR(split->proteins, k.wantP, 1e-9) << k.name;
    EXPECT_NEAR(split->carbs, k.wantC, 1e-9) << k.name;
    EXPECT_NEAR(split->fats, k.wantF, 1e-9) << k.name;
  }
}

TEST(EnergySplitTest, LineInTheGivenWordsAndNoneWithoutEnergy) {
  models::Menu menu = models::NewMenu();
  models::FoodItem oil;
  oil.Id = "oil";
  oil.TotalFat = 100;
  models::FoodItem sugar;
  sugar.Id = "sugar";
  sugar.TotalCarbs = 100;
  menu.Foods = {oil, sugar};
  EXPECT_EQ(EnergySplitLine(menu), "");
  menu.Meals["mtLunch"] = {{"oil", 10}, {"sugar", 45}, {"gone", 500}};
  EXPECT_EQ(EnergySplitLine(menu), "Energy split: protein 0%, carbohydrate 67%, fat 33%");
  EXPECT_EQ(EnergySplitLine(menu, {"Energieverteilung: Eiweiß {proteins}, Kohlenhydrate {carbs}, Fett {fats}",
                                   "{value} %"}),
            "Energieverteilung: Eiweiß 0 %, Kohlenhydrate 67 %, Fett 33 %");
}

}  // namespace
}  // namespace corvane::exporttext
