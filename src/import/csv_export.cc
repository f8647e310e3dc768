// Writing the foods as CSV through libcsv's quoting.
#include "import/csv_export.h"

#include <csv.h>

#include "base/number_text.h"
#include "import/field_map.h"
#include "models/food_fields.h"

namespace corvane::import {
namespace {

void appendField(std::string& out, std::string_view value) {
  std::string quoted(value.size() * 2 + 2, '\0');
  quoted.resize(csv_write(quoted.data(), quoted.size(), value.data(), value.size()));
  out += quoted;
}

std::string cellOf(const models::FoodItem& food, const ImportField& f) {
  const std::string_view key = f.key;
  for (const auto& n : models::kFoodNames) {
    if (key == n.key) return food.*(n.field);
  }
  for (const auto& n : models::kFoodNumbers) {
    if (key == n.key) return text::FormatFloat(food.*(n.field));
  }
  for (const auto& n : models::kFoodFlags) {
    if (key == n.key) return food.*(n.field) ? "1" : "0";
  }
  if (key == "brand") return models::NormalizeBrand(food.Brand);
  if (key == "notes") return food.Notes;
  if (key == "default_quantity") return std::to_string(food.DefaultQuantity);
  if (key == "nation_codes") {
    std::string codes;
    for (const auto& c : food.NationCodes) codes += (codes.empty() ? "" : " ") + c;
    return codes;
  }
  return {};
}

}  // namespace

std::string FoodsToCsv(const std::vector<models::FoodItem>& foods) {
  std::string out = "\xEF\xBB\xBF";
  appendField(out, "id");
  for (const auto& f : ImportFields()) {
    out += ',';
    appendField(out, f.key);
  }
  out += "\r\n";
  for (const auto& food : foods) {
    appendField(out, food.Id);
    for (const auto& f : ImportFields()) {
      out += ',';
      appendField(out, cellOf(food, f));
    }
    out += "\r\n";
  }
  return out;
}

}  // namespace corvane::import
