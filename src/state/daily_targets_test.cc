/*
 * Checks the nutrition targets from three sides: the defaults pass their own check,
 * CheckDailyTargets names the expected member and problem for each bad set, and ReadDailyTargets
 * turns stored data into a usable set. Bad sets that are objects start from the defaults, so the
 * altered part is what causes the reported problem. The reading test shares one log vector between
 * its calls, so its expected line counts depend on where that vector is cleared.
 */
#include "state/daily_targets.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace corvane::state {
namespace {

using nlohmann::json;

// Replaces one whole entry in a fresh copy of the defaults; the other seven stay valid, so a
// problem found must come from this entry.
json withMember(const char* key, json entry) {
  json t = DefaultDailyTargets();
  t[key] = std::move(entry);
  return t;
}

TEST(DailyTargetsTest, DefaultsAreTheReferenceIntakes) {
  const json d = DefaultDailyTargets();
  EXPECT_EQ(d["kcal"], (json{{"value", 2000.0}, {"unit", "kcal"}}));
  EXPECT_EQ(d["sat_fat"], (json{{"value", 20.0}, {"unit", "g"}}));
  EXPECT_EQ(d.size(), 8u);
  EXPECT_FALSE(CheckDailyTargets(d));
}

TEST(DailyTargetsTest, RefusesZeroNegativeTextAndAbsurdValues) {
  const json pct30 = {{"value", 30}, {"unit", "pct"}};
  json shares = DefaultDailyTargets();
  shares["proteins"] = {{"value", 20}, {"unit", "pct"}};
  shares["carbs"] = {{"value", 50}, {"unit", "pct"}};
  shares["fats"] = pct30;
  json tooMuch = shares;
  // Shares of 20, 50 and 30 add up to exactly 100 and pass; 50.5 for carbs makes 100.5, though no
  // share is above 100 by itself.
  tooMuch["carbs"]["value"] = 50.5;
  struct Case {
    const char* name;
    json targets;
    std::string field, problem;  // empty: usable
  } cases[] = {
      {"zero", withMember("salt", {{"value", 0}, {"unit", "g"}}), "salt", "positive"},
      {"negative", withMember("fibers", {{"value", -1}, {"unit", "g"}}), "fibers", "positive"},
      {"text", withMember("sugars", {{"value", "90"}, {"unit", "g"}}), "sugars", "number"},
      {"missing",
       [] {
         json t = DefaultDailyTargets();
         t.erase("fats");
         return t;
       }(),
       "fats", "number"},
      {"kcal at the limit", withMember("kcal", {{"value", 20000}, {"unit", "kcal"}}), "", ""},
      {"kcal above", withMember("kcal", {{"value", 20000.5}, {"unit", "kcal"}}), "kcal", "too_large"},
      {"unknown unit", withMember("salt", {{"value", 6}, {"unit", "oz"}}), "salt", "number"},
      {"share of salt", withMember("salt", {{"value", 6}, {"unit", "pct"}}), "salt", "number"},
      {"share above 100", withMember("fats", {{"value", 101}, {"unit", "pct"}}), "fats", "share_too_large"},
      {"shares adding to 100", shares, "", ""},
      {"shares above 100", tooMuch, "shares", "shares_sum"},
      {"not an object", json::array(), "kcal", "number"},
  };
  for (const auto& c : cases) {
    const auto problem = CheckDailyTargets(c.targets);
    // No problem compares as two empty strings, which is how the table marks a usable set.
    EXPECT_EQ(problem ? problem->field : "", c.field) << c.name;
    EXPECT_EQ(problem ? problem->problem : "", c.problem) << c.name;
  }
}

TEST(DailyTargetsTest, ReadingFallsBackPerMemberAndLogs) {
  std::vector<std::string> logged;
  auto log = [&](const std::string& line) { logged.push_back(line); };
  json stored = {{"kcal", {{"value", 1800}, {"unit", "kcal"}}},
                 {"salt", {{"value", -3}, {"unit", "g"}}},
                 {"fats", {{"value", 30}, {"unit", "pct"}}},
                 {"future_member", 1}};
  const json read = ReadDailyTargets(stored, log);
  EXPECT_EQ(read["kcal"]["value"], 1800.0);
  EXPECT_EQ(read["salt"], DefaultDailyTargets()["salt"]);
  EXPECT_EQ(read["fats"], (json{{"value", 30.0}, {"unit", "pct"}}));
  EXPECT_FALSE(read.contains("future_member"));
  ASSERT_EQ(logged.size(), 1u);
  EXPECT_NE(logged[0].find("daily_targets.salt"), std::string::npos);

  logged.clear();
  // Each share is below 100 but the two add up to 120, so both give way to the defaults, with a
  // single log line for the pair.
  const json shares = {{"proteins", {{"value", 60}, {"unit", "pct"}}},
                       {"fats", {{"value", 60}, {"unit", "pct"}}}};
  EXPECT_EQ(ReadDailyTargets(shares, log), DefaultDailyTargets());
  EXPECT_EQ(logged.size(), 1u);

  // The log still holds the line from the shares; the null value adds none and the string adds
  // one, which makes two.
  EXPECT_EQ(ReadDailyTargets(json(), log), DefaultDailyTargets());
  EXPECT_EQ(ReadDailyTargets("2000", log), DefaultDailyTargets());
  EXPECT_EQ(logged.size(), 2u) << "a missing key is no fault; a string is";
}

}  // namespace
}  // namespace corvane::state
