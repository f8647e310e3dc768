// Tests of the loose value to text conversions used for settings and recent lists.
#include "app/value_text.h"

#include <gtest/gtest.h>

namespace corvane::app {
namespace {

using nlohmann::json;

// Floats and integers are separate cases on purpose: json(100.0) goes through FormatFloat and
// json(42) through std::to_string. Both sides of the switch to exponent form are covered, 123456
// against 1e+06 and 0.0001 against 1e-05.
TEST(ValueTextTest, FmtStrGivesTheGeneralTextForm) {
  struct Case {
    json value;
    const char* text;
  } cases[] = {
      {json(), ""},
      {json(" x "), " x "},
      {json(true), "true"},
      {json(false), "false"},
      {json(100.0), "100"},
      {json(0.5), "0.5"},
      {json(123456.0), "123456"},
      {json(1000000.0), "1e+06"},
      {json(1234567.0), "1.234567e+06"},
      {json(0.0001), "0.0001"},
      {json(0.00001), "1e-05"},
      {json(1718000000000.0), "1.718e+12"},
      {json(-2.5), "-2.5"},
      {json(42), "42"},
  };
  for (const auto& c : cases) EXPECT_EQ(fmtStr(c.value), c.text) << c.value.dump();
}

TEST(ValueTextTest, StringSliceFromAnyCleansAndLimits) {
  // Fifty distinct strings, "0" to "49", so only the limit can shorten the result.
  json fifty = json::array();
  for (int i = 0; i < 50; ++i) fifty.push_back(std::to_string(i));
  auto first40 = stringSliceFromAny(fifty, 40);
  ASSERT_EQ(first40.size(), 40u);
  EXPECT_EQ(first40.front(), "0");
  EXPECT_EQ(first40.back(), "39");
  EXPECT_EQ(stringSliceFromAny(fifty, 0).size(), 40u) << "a limit of 0 means 40";
  EXPECT_EQ(stringSliceFromAny(fifty, 3), (std::vector<std::string>{"0", "1", "2"}));

  // The ".0" in the long number makes the parser store a float; without it the text would be the
  // full integer. The last three inputs are not lists and give an empty result.
  struct Case {
    json value;
    std::vector<std::string> want;
  } cases[] = {
      {json::parse(R"(["12", "12", "", " 12 ", "b"])"), {"12", "b"}},
      {json::parse(R"([" a ", null, true, 1.5])"), {"a", "true", "1.5"}},
      {json::parse("[1718000000000.0]"), {"1.718e+12"}},
      {json(), {}},
      {json("abc"), {}},
      {json::parse(R"({"a": "b"})"), {}},
  };
  // The dumped input in the message tells which row failed.
  for (const auto& c : cases) EXPECT_EQ(stringSliceFromAny(c.value, 40), c.want) << c.value.dump();
}

}  // namespace
}  // namespace corvane::app
