// The daily menu: snapshot upkeep, the page object and menu dates.
#include "models/menu.h"

#include <cmath>
#include <ctime>
#include <limits>
#include <unordered_map>
#include <unordered_set>

#include <fmt/format.h>

#include "base/json_value.h"
#include "base/number_text.h"
#include "base/text.h"
#include "models/clean_name.h"
#include "models/convert.h"

namespace corvane::models {
namespace {

using namespace std::chrono;

// Reads exactly `n` ASCII digits at `pos`.
std::optional<int> Digits(std::string_view s, std::size_t pos, std::size_t n) {
  // Checked before any character is read, so a short text gives nothing instead of reading past
  // its end.
  if (pos + n > s.size()) return std::nullopt;
  int v = 0;
  for (std::size_t i = pos; i < pos + n; ++i) {
    if (s[i] < '0' || s[i] > '9') return std::nullopt;
    v = v * 10 + (s[i] - '0');
  }
  return v;
}

// One date layout: where year, month and day stand, and the separator at positions 2/5 or 4/7.
std::optional<year_month_day> TryLayout(std::string_view s, char sep, bool yearFirst, bool dayFirst) {
  // Exactly ten bytes are required, so the fixed positions below exist and "1/2/2024" or a date
  // with a time after it does not read.
  if (s.size() != 10) return std::nullopt;
  std::optional<int> y, a, b;
  if (yearFirst) {
    if (s[4] != sep || s[7] != sep) return std::nullopt;
    y = Digits(s, 0, 4), a = Digits(s, 5, 2), b = Digits(s, 8, 2);
  } else {
    if (s[2] != sep || s[5] != sep) return std::nullopt;
    a = Digits(s, 0, 2), b = Digits(s, 3, 2), y = Digits(s, 6, 4);
  }
  if (!y || !a || !b) return std::nullopt;
  // `a` and `b` are the two short fields in text order. For "30/06/2024" with the day first, a =
  // 30 and b = 6, giving month 6 and day 30. With the year first, dayFirst has no effect.
  const int mm = (yearFirst || !dayFirst) ? *a : *b;
  const int dd = (yearFirst || !dayFirst) ? *b : *a;
  const year_month_day d{year{*y}, month{static_cast<unsigned>(mm)}, day{static_cast<unsigned>(dd)}};
  // Refuses month 13 or 30 February. The caller relies on this to move on to its next layout.
  if (!d.ok()) return std::nullopt;
  return d;
}

}  // namespace

std::vector<MealDef> MealDefs() {
  std::vector<MealDef> out;
  for (const auto& m : kMealTypes) out.push_back({std::string(m.code), m.sortIndex});
  return out;
}

std::string_view MealLabel(std::string_view code) {
  for (const auto& m : kMealTypes) {
    if (m.code == code) return m.label;
  }
  return {};
}

year_month_day Today() {
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  // localtime_r fills the caller's own struct, so threads do not share a result. Its years count
  // from 1900 and its months from 0: June 2024 arrives as 124 and 5.
  localtime_r(&now, &tm);
  return year_month_day{year{tm.tm_year + 1900}, month{static_cast<unsigned>(tm.tm_mon + 1)},
                        day{static_cast<unsigned>(tm.tm_mday)}};
}

Menu NewMenu() {
  Menu m;
  m.MenuDate = Today();
  // Each meal gets its key even when empty, so ToDict writes six lists for a new menu.
  for (const auto& t : kMealTypes) m.Meals[std::string(t.code)] = {};
  return m;
}

std::vector<std::string> ReferencedFoodIDs(const Menu* menu) {
  std::vector<std::string> out;
  if (!menu) return out;
  std::unordered_set<std::string> seen;
  // Goes through the table and not the map, which would sort by code and put mtAfternoonSnack
  // first. Lines under a code outside the table are not counted as references.
  for (const auto& t : kMealTypes) {
    auto it = menu->Meals.find(std::string(t.code));
    if (it == menu->Meals.end()) continue;
    for (const auto& item : it->second) {
      std::string id = text::TrimSpace(item.FoodId);
      // The insert fails for an id already seen, which keeps the first place of each id.
      if (id.empty() || !seen.insert(id).second) continue;
      out.push_back(std::move(id));
    }
  }
  return out;
}

std::optional<FoodItem> FindFood(const Menu* menu, std::string_view id) {
  if (!menu) return std::nullopt;
  const std::string want = text::TrimSpace(id);
  if (want.empty()) return std::nullopt;
  for (const auto& f : menu->Foods) {
    // Only the wanted id is trimmed; stored Ids are compared as they are. UpsertFood trims before
    // storing, so foods added through it can be found.
    if (f.Id == want) return f;
  }
  return std::nullopt;
}

void UpsertFood(Menu& menu, FoodItem food) {
  food.Id = text::TrimSpace(food.Id);
  if (food.Id.empty()) return;
  for (auto& f : menu.Foods) {
    if (f.Id == food.Id) {
      // Replacing in place means the last food of an Id wins but keeps the position of the first.
      f = std::move(food);
      return;
    }
  }
  menu.Foods.push_back(std::move(food));
}

void PruneFoods(Menu& menu) {
  const auto ids = ReferencedFoodIDs(menu);
  if (ids.empty()) {
    menu.Foods.clear();
    return;
  }
  std::unordered_set<std::string> referenced(ids.begin(), ids.end());
  std::unordered_set<std::string> kept;
  std::vector<FoodItem> out;
  for (auto& f : menu.Foods) {
    // The order of the two tests matters little for the result, but the insert does the work: it
    // succeeds once per Id, so later duplicates are left behind.
    if (referenced.contains(f.Id) && kept.insert(f.Id).second) out.push_back(std::move(f));
  }
  menu.Foods = std::move(out);
}

nlohmann::json ToDict(Menu& menu) {
  PruneFoods(menu);
  nlohmann::json meals = nlohmann::json::object();
  for (const auto& [code, items] : menu.Meals) {
    nlohmann::json lines = nlohmann::json::array();
    for (const auto& item : items) lines.push_back({{"food_id", item.FoodId}, {"quantity", item.Quantity}});
    meals[code] = std::move(lines);
  }
  nlohmann::json foods = nlohmann::json::array();
  for (const auto& f : menu.Foods) foods.push_back(ToDict(f));
  nlohmann::json out = {{"name", menu.Name},
                        {"date", menu.Undated ? std::string() : FormatISODate(menu.MenuDate)},
                        {"meals", meals},
                        {"foods", foods}};
  if (!menu.FileHash.empty()) out["file_hash"] = menu.FileHash;
  return out;
}

Menu MenuFromDict(const nlohmann::json& obj, const nations::Catalog& nations) {
  Menu m = NewMenu();
  m.Name = CleanName(AsText(JsonMember(obj, "name")));
  const std::string date = AsText(JsonMember(obj, "date"));
  m.MenuDate = parseMenuDate(date);
  m.Undated = text::TrimSpace(date).empty();  // a blank date is no date (CheckMenuDict refuses others)
  m.FileHash = text::TrimSpace(AsText(JsonMember(obj, "file_hash")));
  if (const auto& meals = JsonMember(obj, "meals"); meals.is_object()) {
    // Only the six known codes are looked up, so lines under another code are dropped. A meal that
    // is missing or not a list keeps the empty list from NewMenu.
    for (const auto& t : kMealTypes) {
      const auto& lines = JsonMember(meals, t.code);
      if (!lines.is_array()) continue;
      auto& list = m.Meals[std::string(t.code)];
      for (const auto& line : lines) {
        if (!line.is_object()) continue;
        // The id keeps its blanks here; they are trimmed where ids are compared.
        list.push_back({AsText(JsonMember(line, "food_id")),
                        QuantityFromDict(JsonMember(line, "quantity")).value_or(100)});
      }
    }
  }
  if (const auto& foods = JsonMember(obj, "foods"); foods.is_array()) {
    for (const auto& el : foods) {
      // Going through UpsertFood trims the Ids, skips blank ones and lets a later duplicate
      // replace an earlier one.
      if (el.is_object()) UpsertFood(m, FoodItemFromDict(el, nations));
    }
  }
  // Has to come after the meals are read: with no lines yet, nothing would be referenced and the
  // whole snapshot would be cleared.
  PruneFoods(m);
  return m;
}

int RealignFoodsFromCatalog(Menu* menu, const std::vector<FoodItem>& catalog) {
  if (!menu) return 0;
  PruneFoods(*menu);
  std::unordered_map<std::string, const FoodItem*> index;
  for (const auto& f : catalog) {
    std::string id = text::TrimSpace(f.Id);
    // The index points into `catalog`, which must stay unchanged while it is used. If two entries
    // share an Id, the later one wins.
    if (!id.empty()) index[id] = &f;
  }
  int count = 0;
  for (auto& f : menu->Foods) {
    // No trimming is needed: the prune above kept only foods whose Id equals a trimmed reference.
    if (auto it = index.find(f.Id); it != index.end()) {
      f = *it->second;
      // Counts matches, including foods that were already equal to the catalogue's version.
      ++count;
    }
  }
  return count;
}

std::optional<year_month_day> tryParseMenuDate(std::string_view text) {
  const std::string s = text::TrimSpace(text);
  if (auto d = TryLayout(s, '-', /*yearFirst=*/true, false)) return d;
  // Day first is tried before month first: "01/02/2024" is 1 February, while "06/30/2024" fails
  // here, having no month 30, and reads as 30 June below.
  if (auto d = TryLayout(s, '/', false, /*dayFirst=*/true)) return d;
  return TryLayout(s, '/', false, /*dayFirst=*/false);
}

std::optional<year_month_day> tryParseSavedMenuDate(std::string_view text) {
  auto d = tryParseMenuDate(text);
  if (!d || static_cast<int>(d->year()) < kFirstMenuYear || static_cast<int>(d->year()) > kLastMenuYear)
    return std::nullopt;
  return d;
}

year_month_day parseMenuDate(std::string_view text) { return tryParseMenuDate(text).value_or(Today()); }

std::optional<std::int64_t> QuantityFromDict(const nlohmann::json& value) {
  std::optional<double> grams;
  if (value.is_number()) {
    grams = value.get<double>();
  } else if (value.is_string()) {
    grams =
        text::ParseFloatText(text::TrimSpace(value.get_ref<const std::string&>()), /*allowSpecial=*/false);
  }
  // NaN and infinity must leave here, as they have no whole number for llround to return.
  if (!grams || !std::isfinite(*grams)) return std::nullopt;
  constexpr double kBeyond = 9.0e18;  // below the largest int64, far above any limit
  // Converting a double beyond the 64-bit range has no defined result, so 1e30 becomes the largest
  // value and -1e30 the smallest.
  if (*grams >= kBeyond) return std::numeric_limits<std::int64_t>::max();
  if (*grams <= -kBeyond) return std::numeric_limits<std::int64_t>::min();
  // Halves round away from zero: 150.5 gives 151 and -2.5 gives -3.
  return std::llround(*grams);
}

std::string FormatISODate(year_month_day d) {
  // Padding keeps the text at ten characters, the length TryLayout requires: year 50 is written
  // "0050".
  return fmt::format("{:04d}-{:02d}-{:02d}", static_cast<int>(d.year()), static_cast<unsigned>(d.month()),
                     static_cast<unsigned>(d.day()));
}

std::string FormatDayMonthYear(year_month_day d) {
  // Day first matches the slash form tryParseMenuDate tries first, so this text reads back as the
  // same date.
  return fmt::format("{:02d}/{:02d}/{:04d}", static_cast<unsigned>(d.day()), static_cast<unsigned>(d.month()),
                     static_cast<int>(d.year()));
}

}  // namespace corvane::models
