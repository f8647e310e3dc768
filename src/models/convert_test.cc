/*
 * Runs one table of JSON values through the four tolerant conversions, so each row shows how the
 * same value reads as text, number, integer and flag. The rows pair lookalikes, such as the number
 * 150.7 and the text "150.5", whose integer results differ. A new row has to state all four
 * results.
 */
#include "models/convert.h"

#include <gtest/gtest.h>

#include "base/number_text.h"
#include "base/text.h"

namespace corvane::models {
namespace {

using nlohmann::json;

TEST(ConvertTest, AsTextAsNumberAsIntAsBool) {
  struct Case {
    json value;
    std::string text;
    double number;
    // A 100 here means that the default was used, except in the row for 100.0, which converts to
    // it.
    std::int64_t integer;  // with default 100
    bool flag;
  } cases[] = {
      {nullptr, "", 0, 100, false},
      {"  abc ", "  abc ", 0, 100, false},
      {" 52.5 ", " 52.5 ", 52.5, 100, false},
      {"n/a", "n/a", 0, 100, false},
      {"150", "150", 150, 150, false},
      {"150.5", "150.5", 150.5, 100, false},
      {"-3", "-3", -3, -3, false},
      {"", "", 0, 100, false},
      {" True ", " True ", 0, 100, true},
      {"TRUE", "TRUE", 0, 100, true},
      {"1", "1", 1, 1, false},
      {"yes", "yes", 0, 100, false},
      {"inf", "inf", 0, 100, false},
      {"1e400", "1e400", 0, 100, false},
      {true, "true", 0, 100, true},
      {false, "false", 0, 100, false},
      {42, "42", 42, 42, true},
      {1234567, "1.234567e+06", 1234567, 1234567, true},
      {100.0, "100", 100, 100, true},
      {0.5, "0.5", 0.5, 0, true},
      {1000000.0, "1e+06", 1e6, 1000000, true},
      {0.00001, "1e-05", 0.00001, 0, true},
      {12.9, "12.9", 12.9, 12, true},
      {-2.5, "-2.5", -2.5, -2, true},
      {150.7, "150.7", 150.7, 150, true},
      {0.0, "0", 0, 0, false},
      {json::array({1}), "", 0, 100, false},
      {json::object(), "", 0, 100, false},
  };
  for (const auto& c : cases) {
    // All rows share the same assertions, so the dumped value tells which row failed.
    SCOPED_TRACE(c.value.dump());
    EXPECT_EQ(AsText(c.value), c.text);
    EXPECT_DOUBLE_EQ(AsNumber(c.value), c.number);
    EXPECT_EQ(AsInt(c.value, 100), c.integer);
    EXPECT_EQ(AsBool(c.value), c.flag);
  }
}

}  // namespace
}  // namespace corvane::models
