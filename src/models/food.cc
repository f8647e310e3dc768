// The food record: identifiers, brands, names by language and the page object.
#include "models/food.h"

#include <array>
#include <limits>

#include "base/json_value.h"
#include "base/number_text.h"
#include "base/text.h"
#include "models/clean_name.h"
#include "models/convert.h"
#include "models/food_fields.h"
#include "nations/nations.h"

namespace corvane::models {
namespace {

// Language codes that name a field besides the eleven two-letter ones.
struct Alias {
  // Compared exactly, so it has to be in upper case, as LocalizedName makes its code.
  std::string_view code;
  std::string_view target;
};
constexpr std::array<Alias, 6> kAliases{{
    {"ES", "SP"},
    {"CN", "ZH"},
    {"ZH-CN", "ZH"},
    {"ZH-TW", "ZH"},
    {"JP", "JA"},
    {"JA", "JA"},
}};

// Returns a pointer into kFoodNames, or null for an unknown language. Aliases are resolved first:
// "ES" becomes "SP", the code under which the table holds that name.
const FoodNameField* FieldForCode(std::string_view code) {
  for (const auto& a : kAliases) {
    if (a.code == code) code = a.target;
  }
  for (const auto& n : kFoodNames) {
    if (n.code == code) return &n;
  }
  return nullptr;
}

}  // namespace

std::string NewFoodID(std::chrono::system_clock::time_point t) {
  // The epoch itself doubles as the "now" marker, so it cannot be asked for as a time.
  if (t == std::chrono::system_clock::time_point{}) t = std::chrono::system_clock::now();
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(t.time_since_epoch()).count();
  return std::to_string(ms);
}

std::string NextUniqueFoodID(std::string_view candidate, const std::unordered_set<std::string>& taken) {
  std::string id = text::TrimSpace(candidate);
  if (id.empty()) id = NewFoodID();
  // With "7" and "8" taken, "7" moves on to "8" and then to "9".
  while (taken.contains(id)) {
    auto n = text::ParseIntText(id);
    // The largest int64 has no successor, and adding one would overflow, so it takes the
    // time-based branch like text that is not a number.
    if (n && *n < std::numeric_limits<std::int64_t>::max()) {
      id = std::to_string(*n + 1);
    } else {
      id = NewFoodID();
      // A fresh time-based id can itself be taken; the numeric branch then moves it on.
    }
  }
  return id;
}

std::string NormalizeBrand(std::string_view brand) {
  std::string trimmed = text::TrimSpace(brand);
  static constexpr std::array<std::string_view, 9> kNoBrand{"",     "na",      "nd",       "n/a",      "n.d.",
                                                            "none", "generic", "generico", "generico."};
  const std::string lower = text::ToLower(trimmed);
  // The whole trimmed brand must match: "N/A" becomes empty, but "Generic Foods" is kept.
  for (auto w : kNoBrand) {
    if (lower == w) return "";
  }
  return trimmed;
}

std::string LocalizedName(const FoodItem& food, std::string_view language) {
  std::string code = text::ToUpper(text::TrimSpace(language));
  // Only the part before the dash counts, so "es-MX" becomes "ES". A dash in first place is left
  // alone, since cutting there would empty the code.
  if (auto dash = code.find('-'); dash != std::string::npos && dash > 0) code.resize(dash);
  const FoodNameField* first = FieldForCode(code);
  if (first) {
    if (std::string v = text::TrimSpace(food.*(first->field)); !v.empty()) return v;
  }
  for (std::size_t i : kFoodNameFallbackOrder) {
    const FoodNameField& n = kFoodNames[i];
    // This name was already found blank above. Comparing addresses works because both pointers
    // lead into kFoodNames.
    if (&n == first) continue;
    if (std::string v = text::TrimSpace(food.*(n.field)); !v.empty()) return v;
  }
  return "";
}

// The language passed does not narrow the test, since LocalizedName goes on to every other name
// when the English one is blank.
bool HasDisplayName(const FoodItem& food) { return !LocalizedName(food, "en").empty(); }

nlohmann::json ToDict(const FoodItem& food) {
  nlohmann::json o = nlohmann::json::object();
  o["id"] = food.Id;
  for (std::size_t i : kFoodNameFallbackOrder) o[kFoodNames[i].key] = food.*(kFoodNames[i].field);
  // Normalized here as well as on reading, so a food whose Brand was set another way still goes
  // out without a placeholder such as "n/a".
  o["brand"] = NormalizeBrand(food.Brand);
  for (const auto& n : kFoodNumbers) o[n.key] = food.*(n.field);
  for (const auto& f : kFoodFlags) o[f.key] = food.*(f.field);
  o["default_quantity"] = food.DefaultQuantity;
  o["notes"] = food.Notes;
  o["source"] = food.Source;
  o["source_code"] = food.SourceCode;
  // Null keeps "not measured" apart from a measured 0.
  o["refuse_pct"] = food.RefusePct ? nlohmann::json(*food.RefusePct) : nlohmann::json(nullptr);
  o["nation_codes"] = food.NationCodes.empty() ? nlohmann::json(nullptr) : nlohmann::json(food.NationCodes);
  return o;
}

// Reads back the keys ToDict writes, through the same field tables, so a field added to a table is
// covered in both directions.
FoodItem FoodItemFromDict(const nlohmann::json& obj, const nations::Catalog& nations) {
  FoodItem f;
  f.Id = text::TrimSpace(AsText(JsonMember(obj, "id")));
  for (std::size_t i : kFoodNameFallbackOrder) {
    f.*(kFoodNames[i].field) = CleanName(AsText(JsonMember(obj, kFoodNames[i].key)));
  }
  // Cleaning goes first: a control character inside "n/a" would otherwise keep NormalizeBrand from
  // recognizing it.
  f.Brand = NormalizeBrand(CleanName(AsText(JsonMember(obj, "brand"))));
  for (const auto& n : kFoodNumbers) f.*(n.field) = AsNumber(JsonMember(obj, n.key));
  for (const auto& fl : kFoodFlags) f.*(fl.field) = AsBool(JsonMember(obj, fl.key));
  // A missing or unreadable quantity becomes 100 grams, while a given 0 stays 0.
  f.DefaultQuantity = AsInt(JsonMember(obj, "default_quantity"), 100);
  // Notes skip CleanName, which would turn their line breaks into spaces.
  f.Notes = AsText(JsonMember(obj, "notes"));
  f.Source = CleanName(AsText(JsonMember(obj, "source")));
  f.SourceCode = text::TrimSpace(AsText(JsonMember(obj, "source_code")));
  // Absent, null or blank: not measured. A number given as text ("12.5") is read as the number.
  if (const auto& refuse = JsonMember(obj, "refuse_pct"); refuse.is_number()) {
    f.RefusePct = refuse.get<double>();
  } else if (refuse.is_string() && !text::TrimSpace(refuse.get<std::string>()).empty()) {
    f.RefusePct = AsNumber(refuse);
  }
  // OtherNationCodes is neither sent by ToDict nor filled here, so a food built from a page object
  // starts with that list empty.
  f.NationCodes = nations.NormalizeNationCodes(JsonMember(obj, "nation_codes"));
  return f;
}

}  // namespace corvane::models
