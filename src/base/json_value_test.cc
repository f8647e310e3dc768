/*
 * Checks the text that JSON values turn into and the lookup of members by name. Each value in one
 * table is written under three number rules side by side, so a row shows where they part: 12345678
 * keeps its digits under the default and fixed rules but becomes 1.2345678e+07 as a double. The
 * lookups run against both a JSON object and a plain map, and expect null for a miss.
 */
#include "base/json_value.h"

#include <gtest/gtest.h>

#include <limits>

namespace corvane {
namespace {

using nlohmann::json;

TEST(JsonValueTest, TextOfAValueUnderEachRule) {
  // Changes both fields of the rule, so the middle column also covers containers written as "".
  constexpr JsonTextRule kAsDouble{.numbers = JsonNumberText::kShortestAsDouble, .containersAsJson = false};
  constexpr JsonTextRule kFixed{.numbers = JsonNumberText::kFixed};
  struct Case {
    json value;
    const char* shortest;  // the default rule
    const char* asDouble;  // every number as a double, containers as ""
    const char* fixed;     // fixed notation
  } cases[] = {
      {json(), "", "", ""},
      {json(" x "), " x ", " x ", " x "},
      {json(true), "true", "true", "true"},
      {json(false), "false", "false", "false"},
      {json(100.0), "100", "100", "100"},
      {json(0.5), "0.5", "0.5", "0.5"},
      {json(123456.0), "123456", "123456", "123456"},
      {json(1000000.0), "1e+06", "1e+06", "1000000"},
      {json(1234567.0), "1.234567e+06", "1.234567e+06", "1234567"},
      {json(0.0001), "0.0001", "0.0001", "0.0001"},
      {json(0.00001), "1e-05", "1e-05", "0.00001"},
      {json(1718000000000.0), "1.718e+12", "1.718e+12", "1718000000000"},
      {json(-2.5), "-2.5", "-2.5", "-2.5"},
      {json(42), "42", "42", "42"},
      {json(12345678), "12345678", "1.2345678e+07", "12345678"},
      {json(18446744073709551615u), "18446744073709551615", "1.8446744073709552e+19", "18446744073709551615"},
      {json(std::numeric_limits<double>::infinity()), "+Inf", "+Inf", "+Inf"},
      {json::array({1, "a"}), R"([1,"a"])", "", R"([1,"a"])"},
      {json{{"k", nullptr}}, R"({"k":null})", "", R"({"k":null})"},
  };
  // The dump names the failing row; for infinity it reads "null", since JSON has no such number.
  for (const auto& c : cases) {
    EXPECT_EQ(JsonText(c.value), c.shortest) << c.value.dump();
    EXPECT_EQ(JsonText(c.value, kAsDouble), c.asDouble) << c.value.dump();
    EXPECT_EQ(JsonText(c.value, kFixed), c.fixed) << c.value.dump();
  }
}

TEST(JsonValueTest, MemberOfAnObjectOrNull) {
  // "b" is present but null, to show that it reads just like a missing key.
  const json obj = json::parse(R"({"a": 1, "b": null})");
  EXPECT_EQ(JsonMember(obj, "a"), json(1));
  EXPECT_TRUE(JsonMember(obj, "b").is_null());
  EXPECT_TRUE(JsonMember(obj, "missing").is_null());
  EXPECT_TRUE(JsonMember(json::array({1}), "a").is_null()) << "not an object";
  EXPECT_TRUE(JsonMember(json("a"), "a").is_null()) << "not an object";

  // The map's type picks the second overload, which has no case for a value that is not an object.
  const std::map<std::string, json> settings{{"a", "x"}};
  EXPECT_EQ(JsonMember(settings, "a"), json("x"));
  EXPECT_TRUE(JsonMember(settings, "b").is_null());
}

}  // namespace
}  // namespace corvane
