// The menu text table.
#include "export/menu_text.h"

#include <unordered_map>

#include <fmt/format.h>

#include "base/text.h"

namespace corvane::exporttext {
namespace {

struct Column {
  std::string_view heading;
  std::size_t width;
  bool right;
};
// The widths add up to 148, and eleven bars bring each line to 159 characters. The last seven
// columns must stay in the order Nutrients returns, because rows are filled by position.
constexpr std::array<Column, 10> kColumns{{
    {"Meal", 12, false},
    {"Food", 30, false},
    {"Quantity", 12, false},
    {"Kcal", 7, true},
    {"Protein g", 13, true},
    {"Carbs g", 15, true},
    {"Fat g", 12, true},
    {"Fiber g", 12, true},
    {"Of which Sugars", 16, true},
    {"Of which Sat. Fat", 19, true},
}};

constexpr std::array<bool, 10> Alignments() {
  std::array<bool, 10> out{};
  for (std::size_t i = 0; i < kColumns.size(); ++i) out[i] = kColumns[i].right;
  return out;
}
constexpr std::array<bool, 10> kRight = Alignments();

// The seven exported nutrients of a food, in column order, per 100 g.
std::array<double, 7> Nutrients(const models::FoodItem& f) {
  return {f.Kcal, f.Proteins, f.TotalCarbs, f.TotalFat, f.Fibers, f.Sugars, f.SaturatedFat};
}

}  // namespace

// Steps through whole code points, so a cut never splits a multibyte character. The loop stops at
// `width`, which keeps `width - chars` from wrapping below zero. For "é" and width 3, it takes 2
// bytes as 1 character and adds 2 blanks.
std::string formatCell(std::string_view text, std::size_t width, bool right) {
  std::size_t bytes = 0, chars = 0;
  while (bytes < text.size() && chars < width) {
    bytes += text::DecodeCodePoint(text, bytes).size;
    ++chars;
  }
  std::string cell(text.substr(0, bytes));
  const std::string pad(width - chars, ' ');
  return right ? pad + cell : cell + pad;
}

std::string lineSep() {
  std::string line = "+";
  for (const auto& c : kColumns) {
    line.append(c.width, '-');
    line += '+';
  }
  return line;
}

// Goes by the columns, not by `cells`: cells past the tenth are ignored.
std::string writeRow(const std::vector<std::string>& cells, const std::array<bool, 10>& rightAligned) {
  std::string row = "|";
  for (std::size_t i = 0; i < kColumns.size(); ++i) {
    row += formatCell(i < cells.size() ? cells[i] : std::string(), kColumns[i].width, rightAligned[i]);
    row += '|';
  }
  return row;
}

std::string ExportMenuToText(const models::Menu& menu) {
  std::unordered_map<std::string, const models::FoodItem*> foods;
  // The map points into `menu.Foods`, so that list must stay unchanged during the export. If an Id
  // occurs twice, the later food wins.
  for (const auto& f : menu.Foods) foods[f.Id] = &f;

  std::array<double, 7> totals{};
  std::vector<std::string> lines;
  lines.push_back(lineSep());
  std::vector<std::string> headings;
  for (const auto& c : kColumns) headings.emplace_back(c.heading);
  lines.push_back(writeRow(headings, kRight));
  lines.push_back(lineSep());

  for (const auto& type : models::kMealTypes) {
    auto meal = menu.Meals.find(std::string(type.code));
    // An absent or empty meal leaves no trace, while one whose foods are all unknown still gets
    // its separator below.
    if (meal == menu.Meals.end() || meal->second.empty()) continue;
    bool labelShown = false;
    for (const auto& item : meal->second) {
      auto it = foods.find(item.FoodId);
      if (it == foods.end()) continue;
      const models::FoodItem& food = *it->second;
      std::string name = models::LocalizedName(food, "en");
      if (name.empty()) name = food.Id;
      std::vector<std::string> cells{labelShown ? std::string() : std::string(type.label), name,
                                     fmt::format("{} g", item.Quantity)};
      const auto per100 = Nutrients(food);
      for (std::size_t i = 0; i < per100.size(); ++i) {
        // Nutrients are per 100 g: 52 kcal at 150 g gives 78.
        const double v = per100[i] * static_cast<double>(item.Quantity) / 100;
        // Sums the unrounded values, so the total can differ from the sum of the printed cells:
        // two rows of 0.045 each print 0.0, yet their total prints 0.1.
        totals[i] += v;
        cells.push_back(i == 0 ? fmt::format("{:.0f}", v) : fmt::format("{:.1f}", v));
      }
      lines.push_back(writeRow(cells, kRight));
      // Set only after a row is printed, so skipped items don't use up the meal's label.
      labelShown = true;
    }
    lines.push_back(lineSep());
  }

  std::vector<std::string> total{"Total", "", ""};
  // Every total has one decimal, Kcal included, unlike the whole Kcal figures in the meal rows.
  for (double t : totals) total.push_back(fmt::format("{:.1f}", t));
  lines.push_back(writeRow(total, kRight));
  lines.push_back(lineSep());

  std::string out;
  for (const auto& l : lines) {
    out += l;
    out += '\n';
  }
  return out;
}

}  // namespace corvane::exporttext
