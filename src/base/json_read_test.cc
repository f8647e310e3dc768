// Tests of the depth-bounded JSON reader.
#include "base/json_read.h"

#include <string>

#include <gtest/gtest.h>

namespace corvane {
namespace {

// Each row goes through ParseJson with the default bound of 128; a failing row needs only a part
// of the message to match.
TEST(ParseJsonTest, ReadsValuesAndRefusesBrokenOrTooDeepText) {
  // Two million brackets, far past the bound. Wrapped in {"k": ...}, the object takes the first
  // level, so the parse stops at the 128th '[' and never reaches the rest.
  const std::string deep = std::string(1000000, '[') + std::string(1000000, ']');
  struct Case {
    std::string text;
    bool ok;
    std::string error;  // a part of the message
  };
  const Case cases[] = {
      {R"({"a": [1, {"b": null}], "c": "x"})", true, ""},
      {std::string(kMaxJsonDepth, '[') + std::string(kMaxJsonDepth, ']'), true, ""},
      {std::string(kMaxJsonDepth + 1, '[') + std::string(kMaxJsonDepth + 1, ']'), false,
       "nested deeper than 128"},
      {R"({"k": )" + deep + "}", false, "nested deeper than 128 levels"},
      {std::string(kMaxJsonDepth + 1, '['), false, "nested deeper"},  // refused before the text ends
      {R"({"display_language": "it", )", false, "parse error"},
      {"", false, "parse error"},
      {"[1] x", false, "parse error"},
  };
  for (const auto& c : cases) {
    // Cut to 60 characters so that a failure in the deep row does not print the whole text.
    SCOPED_TRACE(c.text.substr(0, 60));
    auto parsed = ParseJson(c.text);
    ASSERT_EQ(parsed.has_value(), c.ok) << (parsed ? "" : parsed.error().message);
    if (!c.ok) {
      EXPECT_NE(parsed.error().message.find(c.error), std::string::npos) << parsed.error().message;
    }
  }
  EXPECT_EQ((*ParseJson(R"({"a": [1, {"b": null}]})"))["a"][1]["b"], nullptr);
  // The same for documents that keep their key order.
  auto ordered = ParseJson<nlohmann::ordered_json>(R"({"z": 1, "a": 2})");
  ASSERT_TRUE(ordered);
  // The default nlohmann::json sorts its keys and would give "a" first.
  EXPECT_EQ(ordered->begin().key(), "z");
}

}  // namespace
}  // namespace corvane
