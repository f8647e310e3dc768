// Tests of decoding call arguments by kind and encoding answers.
#include "app/call_contract.h"

#include <gtest/gtest.h>

namespace corvane::app {
namespace {

using nlohmann::json;

// An operation that answers what it received, so decoding is visible in the encoded answer.
ScriptOperation echoOp(std::vector<ParamKind> params) {
  return {"echo", std::move(params), [](const CallArgs& args) -> Result<json> {
            json out = json::array();
            for (size_t i = 0; i < args.size(); ++i) out.push_back(args.Any(i));
            return out;
          }};
}

TEST(CallContractTest, DecodesEachKindAndNullGivesTheEmptyValue) {
  std::vector<ParamKind> kinds = {ParamKind::kText, ParamKind::kBool, ParamKind::kObject, ParamKind::kAny};
  auto args = DecodeArguments(R"(["a b", true, {"k": 1}, [1, "x"]])", kinds);
  ASSERT_TRUE(args) << args.error().message;
  EXPECT_EQ(args->Text(0), "a b");
  EXPECT_TRUE(args->Bool(1));
  ASSERT_NE(args->Object(2), nullptr);
  EXPECT_TRUE((*args->Object(2))["k"].is_number_float()) << "numbers are doubles as on the page";
  EXPECT_TRUE(args->Any(3)[0].is_number_float());

  auto nulls = DecodeArguments("[null, null, null, null]", kinds);
  ASSERT_TRUE(nulls);
  EXPECT_EQ(nulls->Text(0), "");
  EXPECT_FALSE(nulls->Bool(1));
  EXPECT_EQ(nulls->Object(2), nullptr);
  EXPECT_TRUE(nulls->Any(3).is_null());
}

TEST(CallContractTest, RefusesCallsThatDoNotFit) {
  struct Case {
    const char* args;
    std::vector<ParamKind> kinds;
    const char* message;  // expected error text (substring)
  } cases[] = {
      {"[]", {ParamKind::kText}, "function arguments mismatch"},
      {R"(["a", "b"])", {ParamKind::kText}, "function arguments mismatch"},
      {"[5]", {ParamKind::kText}, "json: cannot unmarshal number into string value"},
      {R"(["true"])", {ParamKind::kBool}, "json: cannot unmarshal string into bool value"},
      {"[[1]]", {ParamKind::kObject}, "json: cannot unmarshal array into object value"},
      {R"({"a": 1})", {}, "json: cannot unmarshal object"},
      {"[1,", {ParamKind::kAny}, "parse error"},
  };
  // Too deep to be any of the page's values: refused before anything walks it.
  const std::string deep = "[" + std::string(200000, '[') + std::string(200000, ']') + "]";
  CallResult tooDeep = InvokeOperation(echoOp({ParamKind::kAny}), deep);
  EXPECT_EQ(tooDeep.status, -1);
  EXPECT_EQ(json::parse(tooDeep.json).get<std::string>(), "JSON nested deeper than 128 levels");
  for (const auto& c : cases) {
    CallResult r = InvokeOperation(echoOp(c.kinds), c.args);
    EXPECT_EQ(r.status, -1) << c.args;
    auto text = json::parse(r.json).get<std::string>();
    EXPECT_NE(text.find(c.message), std::string::npos) << c.args << " gave " << text;
  }
  // An empty argument list fits an operation without parameters, as does a null list.
  EXPECT_EQ(InvokeOperation(echoOp({}), "[]").status, 0);
  EXPECT_EQ(InvokeOperation(echoOp({}), "null").status, 0);
}

TEST(CallContractTest, EncodesMapsSortedAndMissingListsAsNull) {
  json obj = json::object();
  obj["zeta"] = 1;
  obj["alpha"] = json();  // a list that was never created
  obj["mid"] = json::array();
  obj["Beta"] = "x";
  CallResult r = EncodeResult(obj);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.json, R"({"Beta":"x","alpha":null,"mid":[],"zeta":1})");
  EXPECT_EQ(EncodeResult(json()).json, "null");
}

TEST(CallContractTest, ErrorsAndUnencodableResultsGiveStatusMinusOne) {
  ScriptOperation failing{"f", {}, [](const CallArgs&) -> Result<json> { return Fail("bad \"thing\"\\"); }};
  CallResult r = InvokeOperation(failing, "[]");
  EXPECT_EQ(r.status, -1);
  EXPECT_EQ(json::parse(r.json).get<std::string>(), "bad \"thing\"\\");

  // Text that is not UTF-8 cannot be encoded as a result; the error text still parses.
  CallResult bad = EncodeResult(json(std::string("\xff\xfe")));
  EXPECT_EQ(bad.status, -1);
  EXPECT_NO_THROW(json::parse(bad.json));
  EXPECT_NO_THROW(json::parse(EncodeError(std::string("x\xff")).json));
}

}  // namespace
}  // namespace corvane::app
