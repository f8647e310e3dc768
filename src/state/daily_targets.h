// The day's nutrition targets of the settings file ("daily_targets"): defaults and range checks.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace corvane::state {

// The most a target may be: kcal, grams, and a share of energy in percent (also the most all shares
// together may add up to).
inline constexpr double kMaxTargetKcal = 20000;
inline constexpr double kMaxTargetGrams = 5000;
inline constexpr double kMaxTargetShare = 100;

// The defaults: the EU reference intakes for an average adult and 25 g of fibre. An object of
// eight members ("kcal", "proteins", "carbs", "fats", "fibers", "sugars", "sat_fat", "salt"), each
// {"value": number, "unit": "kcal" | "g" | "pct"}; only proteins, carbs and fats may be "pct".
nlohmann::json DefaultDailyTargets();

// What is wrong with a set of targets: the member ("shares" when the shares add up to more than
// 100 %) and the problem ("number", "positive", "too_large", "share_too_large", "shares_sum").
struct TargetProblem {
  std::string field;
  std::string problem;
};

// The first problem of `targets`, or nothing when every member is usable.
std::optional<TargetProblem> CheckDailyTargets(const nlohmann::json& targets);

// The stored value made usable: each member that is missing or unusable takes its default (shares
// adding up to more than 100 % all do), and each unusable one is reported to `log`.
nlohmann::json ReadDailyTargets(const nlohmann::json& stored,
                                const std::function<void(const std::string&)>& log = nullptr);

}  // namespace corvane::state
