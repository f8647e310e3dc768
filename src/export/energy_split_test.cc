/*
 * Tests the energy split at two levels. The first test reads totals and expected percentages from
 * a text table and compares them with EnergySplit and WholePercents; the second builds a menu in
 * memory and checks the finished line from EnergySplitLine, wording included. A new numeric case
 * therefore needs only a line in the table.
 */
#include "export/energy_split.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace corvane::exporttext {
namespace {

// The table the page's tests read as well (tests/page/nutrition.test.cjs): both sides must show the
// same whole percentages for the same totals.
TEST(EnergySplitTest, SharedTableOfWholePercents) {
  std::ifstream in(std::string(CORVANE_SOURCE_DIR) + "/tests/data/energy_split/cases.txt");
  ASSERT_TRUE(in) << "the table of cases is missing";
  int count = 0;
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line[0] == '#') continue;
    std::vector<std::string> cols;
    // Cuts the line at each " | ", three characters long; the last column has no bar after it and
    // takes the rest.
    for (size_t at = 0;;) {
      const size_t bar = line.find(" | ", at);
      cols.push_back(line.substr(at, bar == std::string::npos ? std::string::npos : bar - at));
      if (bar == std::string::npos) break;
      at = bar + 3;
    }
    ASSERT_EQ(cols.size(), 6u) << line;
    // Columns 1 to 4 hold protein, carbohydrate, fat and fibre in grams; column 0 only labels
    // failures.
    const auto grams = [&](int i) { return std::strtod(cols[i].c_str(), nullptr); };
    const auto split = EnergySplit(grams(1), grams(2), grams(3), grams(4));
    ++count;
    if (cols[5] == "none") {
      EXPECT_FALSE(split.has_value()) << cols[0];
      continue;
    }
    ASSERT_TRUE(split.has_value()) << cols[0];
    std::istringstream want(cols[5]);
    std::array<int, 4> expected{};
    for (int& v : expected) want >> v;
    EXPECT_EQ(WholePercents(*split), expected) << cols[0];
    EXPECT_NEAR(split->proteins + split->carbs + split->fats + split->fibers, 1.0, 1e-9) << cols[0];
  }
  // Guards against a table that opens but has lost its cases, which would otherwise pass without
  // checking anything.
  EXPECT_GE(count, 8);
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
  // Foods alone carry no energy; only the lines under the meals count.
  EXPECT_EQ(EnergySplitLine(menu), "");
  // 45 g of carbohydrate give 180 kcal and 10 g of fat give 90, so the shares are 66.67 and 33.33
  // percent. Rounding down leaves one point, which goes to carbohydrate. The line "gone" has no
  // food and changes nothing.
  menu.Meals["mtLunch"] = {{"oil", 10}, {"sugar", 45}, {"gone", 500}};
  EXPECT_EQ(EnergySplitLine(menu), "Energy split: protein 0%, carbohydrate 67%, fat 33%, fibre 0%");
  EXPECT_EQ(EnergySplitLine(menu, {"Energieverteilung: Eiweiß {proteins}, Kohlenhydrate {carbs}, Fett {fats}, "
                                   "Ballaststoffe {fibers}",
                                   "{value} %"}),
            "Energieverteilung: Eiweiß 0 %, Kohlenhydrate 67 %, Fett 33 %, Ballaststoffe 0 %");
  // With fibre the four shares still add up: 20 g of bran-like food (fibre in the carbohydrate).
  models::FoodItem bran;
  bran.Id = "bran";
  bran.Proteins = 15;
  bran.TotalCarbs = 60;
  bran.Fibers = 40;
  bran.TotalFat = 5;
  menu.Foods.push_back(bran);
  // Protein gives 60 kcal, carbohydrate without fibre (60 − 40) × 4 = 80, fat 45 and fibre 80,
  // together 265. The two points left after rounding down go to fat and protein.
  menu.Meals["mtLunch"] = {{"bran", 100}};
  EXPECT_EQ(EnergySplitLine(menu), "Energy split: protein 23%, carbohydrate 30%, fat 17%, fibre 30%");
}

}  // namespace
}  // namespace corvane::exporttext
