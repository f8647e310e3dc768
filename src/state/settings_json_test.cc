/*
 * Pins the exact text the encoder gives for small JSON values, the refusal of numbers that are not
 * finite, and the conversion of numbers to doubles. The encoder cases compare whole strings, so a
 * change in indent, key order, escaping or the final line feed fails them.
 */
#include "state/settings_json.h"

#include <gtest/gtest.h>

#include <limits>

namespace corvane::state {
namespace {

using nlohmann::json;

TEST(SettingsJsonTest, EncodesInTheFileFormat) {
  // The invalid byte is written as two adjacent literals because \xff directly followed by b would
  // be read as one longer hex escape. B sorts before a and b since capitals come first in byte
  // order.
  struct Case {
    const char* name;
    json value;
    std::string text;
  } cases[] = {
      {"empty object", json::object(), "{}\n"},
      {"html characters escaped, others kept",
       {{"k", "<b> & \"q\" \\ é 中 \n\t"}},
       "{\n  \"k\": \"\\u003cb\\u003e \\u0026 \\\"q\\\" \\\\ é 中 \\n\\t\"\n}\n"},
      {"control characters and separators",
       {{"k", std::string("\x01\xE2\x80\xA8", 4)}},
       "{\n  \"k\": \"\\u0001\\u2028\"\n}\n"},
      {"invalid utf-8 replaced",
       {{"k", std::string("a\xff"
                          "b")}},
       "{\n  \"k\": \"a\\ufffdb\"\n}\n"},
      {"keys sorted by bytes, nested levels indented",
       {{"b", {{"z", json::array()}, {"a", json::object()}}}, {"B", {1, {{"x", nullptr}}}}, {"a", false}},
       "{\n  \"B\": [\n    1,\n    {\n      \"x\": null\n    }\n  ],\n  \"a\": false,\n"
       "  \"b\": {\n    \"a\": {},\n    \"z\": []\n  }\n}\n"},
      {"numbers", json::array({1280.0, -3.0, 1.5, 0.1, -0.25, 1e20, 1e21, 1e-7, 0.0, 42, -7}),
       "[\n  1280,\n  -3,\n  1.5,\n  0.1,\n  -0.25,\n  100000000000000000000,\n  1e+21,\n  1e-7,\n  0,\n"
       "  42,\n  -7\n]\n"},
  };
  for (const auto& c : cases) {
    auto text = EncodeSettingsJson(c.value);
    ASSERT_TRUE(text) << c.name;
    EXPECT_EQ(*text, c.text) << c.name;
  }
}

TEST(SettingsJsonTest, RefusesNumbersThatAreNotFinite) {
  EXPECT_FALSE(EncodeSettingsJson({{"x", std::numeric_limits<double>::quiet_NaN()}}));
  // Infinity sits inside an array here, so the error must pass up through the nested calls.
  EXPECT_FALSE(EncodeSettingsJson({{"x", {std::numeric_limits<double>::infinity()}}}));
}

TEST(SettingsJsonTest, NumbersBecomeDoublesAtEveryDepth) {
  // Parsing gives 1, 2 and 3 as integers, so the doubles seen below come from the conversion; the
  // string "4" stays text.
  json v = json::parse(R"({"a": 1, "b": [2, {"c": 3}], "d": "4"})");
  NumbersToDoubles(v);
  EXPECT_TRUE(v["a"].is_number_float());
  EXPECT_TRUE(v["b"][0].is_number_float());
  EXPECT_TRUE(v["b"][1]["c"].is_number_float());
  EXPECT_TRUE(v["d"].is_string());
}

}  // namespace
}  // namespace corvane::state
