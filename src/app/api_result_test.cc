// Tests of the error texts of the result convention.
#include "app/api_result.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace corvane::app {
namespace {

TEST(APIErrorTest, KeyAloneOrWithCompactParameters) {
  EXPECT_EQ(APIError("name_required"), "ERROR:name_required");
  // Compared as exact text, so a space after the colon would fail too.
  EXPECT_EQ(APIError("menu_not_found", {{"name", "Lunch"}}), R"(ERROR:menu_not_found:{"name":"Lunch"})");
  EXPECT_EQ(GenericError("disk full"), R"(ERROR:generic:{"detail":"disk full"})");
}

TEST(APIErrorTest, ParametersAreEscapedSoThePageCanParseThem) {
  // The value holds a quote, a backslash and a newline, which JSON strings cannot carry unescaped.
  std::string text = APIError("invalid_theme", {{"value", "a\"b\\c\n"}});
  const std::string prefix = "ERROR:invalid_theme:";
  // ASSERT ends the test here, as the slice below relies on this prefix.
  ASSERT_TRUE(text.starts_with(prefix));
  auto params = nlohmann::json::parse(text.substr(prefix.size()));
  EXPECT_EQ(params["value"], "a\"b\\c\n");
}

}  // namespace
}  // namespace corvane::app
