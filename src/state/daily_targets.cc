// The day's nutrition targets of the settings file ("daily_targets"): defaults and range checks.
#include "state/daily_targets.h"

#include <array>
#include <cmath>
#include <string_view>

#include <fmt/format.h>

namespace corvane::state {
namespace {

using nlohmann::json;

// One row per nutrient; the checks, the defaults and the reader all loop over these rows.
struct TargetField {
  std::string_view key;
  double byDefault;
  bool share;  // may be given as a share of the energy target
};

// The order matters: CheckDailyTargets reports the first bad row, so with both kcal and salt wrong
// the answer names kcal.
constexpr std::array<TargetField, 8> kFields{{
    {"kcal", 2000, false},
    {"proteins", 50, true},
    {"carbs", 260, true},
    {"fats", 70, true},
    {"fibers", 25, false},
    {"sugars", 90, false},
    {"sat_fat", 20, false},
    {"salt", 6, false},
}};

std::string_view plainUnit(const TargetField& f) { return f.key == "kcal" ? "kcal" : "g"; }

// What is wrong with one member, or "" when it is usable.
std::string_view fieldProblem(const TargetField& f, const json& entry) {
  // A missing member arrives here as JSON null and is reported as "number".
  if (!entry.is_object()) return "number";
  const auto value = entry.find("value");
  const auto unit = entry.find("unit");
  if (value == entry.end() || !value->is_number() || unit == entry.end() || !unit->is_string())
    return "number";
  // The types were checked above because get throws on a mismatch.
  const double v = value->get<double>();
  const std::string u = unit->get<std::string>();
  // This must precede the range checks: NaN compares false with every limit and would pass as
  // usable.
  if (!std::isfinite(v)) return "number";
  if (u != plainUnit(f) && !(f.share && u == "pct")) return "number";
  if (v <= 0) return "positive";
  if (u == "pct") return v > kMaxTargetShare ? "share_too_large" : "";
  return v > (f.key == "kcal" ? kMaxTargetKcal : kMaxTargetGrams) ? "too_large" : "";
}

// Every member must be present and valid, since `at` throws otherwise; callers therefore check or
// fill in the fields first.
double sharesSum(const json& targets) {
  double sum = 0;
  for (const auto& f : kFields) {
    const json& entry = targets.at(std::string(f.key));
    if (entry.at("unit") == "pct") sum += entry.at("value").get<double>();
  }
  return sum;
}

}  // namespace

json DefaultDailyTargets() {
  json out = json::object();
  for (const auto& f : kFields) out[std::string(f.key)] = {{"value", f.byDefault}, {"unit", plainUnit(f)}};
  return out;
}

std::optional<TargetProblem> CheckDailyTargets(const json& targets) {
  if (!targets.is_object()) return TargetProblem{"kcal", "number"};
  for (const auto& f : kFields) {
    const std::string key(f.key);
    const auto problem = fieldProblem(f, targets.contains(key) ? targets.at(key) : json());
    if (!problem.empty()) return TargetProblem{key, std::string(problem)};
  }
  // The small slack accepts fractional shares whose floating-point sum lands just above the limit.
  if (sharesSum(targets) > kMaxTargetShare + 1e-9) return TargetProblem{"shares", "shares_sum"};
  return std::nullopt;
}

// Starts from a full set of defaults and replaces only usable members, so the result is always
// complete and one bad entry does not cost the others. An empty `log` is allowed.
json ReadDailyTargets(const json& stored, const std::function<void(const std::string&)>& log) {
  json out = DefaultDailyTargets();
  if (stored.is_null()) return out;
  if (!stored.is_object()) {
    if (log)
      log(fmt::format("settings: daily_targets is {}, not an object; the defaults are used",
                      stored.type_name()));
    return out;
  }
  for (const auto& f : kFields) {
    const std::string key(f.key);
    if (!stored.contains(key)) continue;
    const json& entry = stored.at(key);
    if (const auto problem = fieldProblem(f, entry); !problem.empty()) {
      if (log)
        log(fmt::format("settings: daily_targets.{} is not usable ({}); the default is used", key, problem));
      continue;
    }
    // Only these two members are copied, so extra ones in the stored entry are dropped.
    out[key] = {{"value", entry.at("value").get<double>()}, {"unit", entry.at("unit")}};
  }
  if (sharesSum(out) > kMaxTargetShare + 1e-9) {
    if (log) log("settings: the shares of daily_targets add up to more than 100 %; their defaults are used");
    const json defaults = DefaultDailyTargets();
    for (const auto& f : kFields) {
      const std::string key(f.key);
      // Defaults are in plain units, so no share remains afterwards. Shares of 60, 30 and 20 add
      // up to 110 and become 50 g, 260 g and 70 g; targets stored in grams are kept.
      if (out[key].at("unit") == "pct") out[key] = defaults.at(key);
    }
  }
  return out;
}

}  // namespace corvane::state
