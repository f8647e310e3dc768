// Writing the foods as CSV through libcsv's quoting.
#include "import/csv_export.h"

#include <csv.h>

#include "base/number_text.h"
#include "import/field_map.h"
#include "models/food_fields.h"

namespace corvane::import {
namespace {

// A spreadsheet reads a cell that begins with one of these as a formula; such a cell is written
// with a leading apostrophe, the usual guard, which the import takes off again.
bool looksLikeFormula(std::string_view value) {
  // The empty test comes first because front() on an empty view is undefined.
  return !value.empty() && std::string_view("=+-@\t\r").find(value.front()) != std::string_view::npos;
}

void appendField(std::string& out, std::string_view value) {
  // Declared outside the if because value may point into it and is still read by csv_write below.
  std::string guarded;
  if (looksLikeFormula(value)) {
    guarded = "'" + std::string(value);
    value = guarded;
  }
  // Room for the worst case, every byte a quote mark that is doubled, plus the two enclosing
  // marks. csv_write returns the length of its output and the resize cuts to that: a"b gets 8
  // bytes and keeps 6.
  std::string quoted(value.size() * 2 + 2, '\0');
  quoted.resize(csv_write(quoted.data(), quoted.size(), value.data(), value.size()));
  out += quoted;
}

// The first table or name that matches the key decides. A key that matches none gives an empty
// cell, so the row keeps its column count.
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
  if (key == "id") return food.Id;
  if (key == "brand") return models::NormalizeBrand(food.Brand);
  if (key == "source") return food.Source;
  if (key == "source_code") return food.SourceCode;
  // An unset percentage gives an empty cell, which keeps it distinct from a stored 0.
  if (key == "refuse_pct") return food.RefusePct ? text::FormatFloat(*food.RefusePct) : std::string();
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
  bool first = true;
  // Header and rows walk the same ImportFields() list, which keeps each cell under its key.
  for (const auto& f : ImportFields()) {
    if (!first) out += ',';
    first = false;
    appendField(out, f.key);
  }
  out += "\r\n";
  for (const auto& food : foods) {
    // Without this reset every row would begin with a comma and its cells would shift by one
    // column.
    first = true;
    for (const auto& f : ImportFields()) {
      if (!first) out += ',';
      first = false;
      appendField(out, cellOf(food, f));
    }
    out += "\r\n";
  }
  return out;
}

}  // namespace corvane::import
