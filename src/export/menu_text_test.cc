/*
 * Checks the text table both as a whole and through its helpers. One test compares a full export
 * with a stored table, byte for byte, and then checks that table's line widths. Others split the
 * output into lines and look at fixed positions, which depend on the column widths and on the
 * order of heading, meals and total. The last calls the cell and row functions directly. Changing
 * a width, heading or number format therefore means updating the stored table and the positions
 * together.
 */
#include "export/menu_text.h"

#include <gtest/gtest.h>

#include <sstream>

#include "base/text.h"

namespace corvane::exporttext {
namespace {

using models::FoodItem;
using models::Menu;

// Salt has no column, so its 9 must not turn up in the output.
FoodItem Apple() {
  return {.Id = "1",
          .NameEN = "Apple",
          .Kcal = 52,
          .TotalFat = 0.2,
          .SaturatedFat = 0.03,
          .Proteins = 0.4,
          .TotalCarbs = 13.8,
          .Sugars = 10.4,
          .Fibers = 2.4,
          .Salt = 9};
}

// The line feed at the end of the text yields no extra empty element, so the sizes tested below
// count real table lines.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) out.push_back(l);
  return out;
}

// Each table line is split over two adjacent literals that the compiler joins; only the "\n" ends
// a line.
const char* kGolden =
    "+------------+------------------------------+------------+-------+-------------+---------------+--------"
    "----+------------+----------------+-------------------+\n"
    "|Meal        |Food                          |Quantity    |   Kcal|    Protein g|        Carbs g|       "
    "Fat g|     Fiber g| Of which Sugars|  Of which Sat. Fat|\n"
    "+------------+------------------------------+------------+-------+-------------+---------------+--------"
    "----+------------+----------------+-------------------+\n"
    "|Breakfast   |Apple                         |150 g       |     78|          0.6|           20.7|        "
    " 0.3|         3.6|            15.6|                0.0|\n"
    "|            |Apple                         |150 g       |     78|          0.6|           20.7|        "
    " 0.3|         3.6|            15.6|                0.0|\n"
    "+------------+------------------------------+------------+-------+-------------+---------------+--------"
    "----+------------+----------------+-------------------+\n"
    "|Lunch       |Pâte à tartiner aux noisettes |0 g         |      0|          0.0|            0.0|        "
    " 0.0|         0.0|             0.0|                0.0|\n"
    "+------------+------------------------------+------------+-------+-------------+---------------+--------"
    "----+------------+----------------+-------------------+\n"
    "+------------+------------------------------+------------+-------+-------------+---------------+--------"
    "----+------------+----------------+-------------------+\n"
    "|Total       |                              |            |  156.0|          1.2|           41.4|        "
    " 0.6|         7.2|            31.2|                0.1|\n"
    "+------------+------------------------------+------------+-------+-------------+---------------+--------"
    "----+------------+----------------+-------------------+\n";

TEST(MenuTextTest, GoldenTable) {
  Menu m = models::NewMenu();
  // Only the French name is set, so the row relies on the name lookup falling back from English.
  // The name has 38 characters and is cut to 30, the last of them a blank.
  FoodItem spread{.Id = "2", .NameFR = "Pâte à tartiner aux noisettes et cacao", .Kcal = 539};
  m.Foods = {Apple(), spread};
  m.Meals["mtBreakfast"] = {{"1", 150}, {"1", 150}};
  m.Meals["mtLunch"] = {{"missing", 100}, {"2", 0}};  // the label moves to the first printed row
  m.Meals["mtDinner"] = {{"missing", 100}};           // all lines skipped: only a separator
  EXPECT_EQ(ExportMenuToText(m), kGolden);
  // Counts code points, since the row with accented letters has more than 159 bytes.
  for (const auto& line : Lines(kGolden)) EXPECT_EQ(text::CodePointCount(line), 159u) << line;
}

TEST(MenuTextTest, EmptyMenuGivesFiveLines) {
  auto lines = Lines(ExportMenuToText(models::NewMenu()));
  // Separator, headings, separator, total, separator: with no meals, two separators frame the
  // total directly.
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(lines[0], lineSep());
  EXPECT_EQ(lines[3].substr(0, 14), "|Total       |");
  // Four blanks before 0.0 fill the 7 characters of the Kcal column; the other number columns are
  // wider and cannot match.
  EXPECT_NE(lines[3].find("|    0.0|"), std::string::npos);
}

TEST(MenuTextTest, NamesAreCutByCharactersAndFallBackToTheId) {
  Menu m = models::NewMenu();
  const std::string chinese =
      "番茄意大利面配罗勒叶和帕尔马干酪加橄榄油与大蒜以及黑胡椒和海盐调味";  // 34 characters
  m.Foods = {{.Id = "1", .NameEN = std::string(35, 'x')}, {.Id = "2", .NameZH = chinese}, {.Id = "3"}};
  m.Meals["mtLunch"] = {{"1", 100}, {"2", 100}, {"3", 100}};
  auto lines = Lines(ExportMenuToText(m));
  // Three heading lines, three food rows, the meal's separator, the total and the last separator.
  ASSERT_EQ(lines.size(), 9u);
  // Offset 14 skips the bar, the 12-character meal cell and the next bar; 31 covers the food cell
  // and its closing bar, so the 35 letters must be cut to 30.
  EXPECT_EQ(lines[3].substr(14, 31), std::string(30, 'x') + "|");
  std::string cut;
  // `i` counts bytes and `n` characters, so the expected text ends after 30 whole characters.
  for (std::size_t i = 0, n = 0; n < 30; ++n) {
    auto d = text::DecodeCodePoint(chinese, i);
    cut.append(chinese, i, d.size);
    i += d.size;
  }
  EXPECT_NE(lines[4].find("|" + cut + "|"), std::string::npos);
  EXPECT_EQ(text::CodePointCount(lines[4]), 159u);
  EXPECT_NE(lines[5].find("|3                             |"), std::string::npos);
}

TEST(MenuTextTest, Cells) {
  EXPECT_EQ(formatCell("Kcal", 7, true), "   Kcal");
  // Text longer than the width is cut without padding, even though the rest is lost.
  EXPECT_EQ(formatCell("abc", 2, false), "ab");
  EXPECT_EQ(formatCell("é", 3, false), "é  ");
  // The empty array makes every column left-aligned, and the nine missing cells come out as blanks
  // of full width.
  EXPECT_EQ(writeRow({"a"}, {}),
            "|a           |" + std::string(30, ' ') + "|" + std::string(12, ' ') + "|" + std::string(7, ' ') +
                "|" + std::string(13, ' ') + "|" + std::string(15, ' ') + "|" + std::string(12, ' ') + "|" +
                std::string(12, ' ') + "|" + std::string(16, ' ') + "|" + std::string(19, ' ') + "|");
}

}  // namespace
}  // namespace corvane::exporttext
