// Decoding a script call's JSON argument array into typed parameters and encoding its answer.
#include "app/call_contract.h"

#include <fmt/format.h>

#include "base/json_read.h"

namespace corvane::app {
namespace {

using nlohmann::json;

// The JSON kind of a value as the reader's messages name it.
const char* jsonKindName(const json& v) {
  switch (v.type()) {
    case json::value_t::null:
      return "null";
    case json::value_t::boolean:
      return "bool";
    case json::value_t::string:
      return "string";
    case json::value_t::array:
      return "array";
    case json::value_t::object:
      return "object";
    case json::value_t::number_integer:
    case json::value_t::number_unsigned:
    case json::value_t::number_float:
      return "number";
    default:
      return "value";
  }
}

Error wrongKind(const json& v, const char* target) {
  return Error(fmt::format("json: cannot unmarshal {} into {} value", jsonKindName(v), target));
}

// The page's numbers are double precision: integers parsed by the reader become doubles, at any depth.
void numbersToDouble(json& v) {
  if (v.is_number_integer() || v.is_number_unsigned()) {
    v = v.get<double>();
  } else if (v.is_structured()) {
    for (auto& child : v) numbersToDouble(child);
  }
}

Result<json> decodeOne(json v, ParamKind kind) {
  if (v.is_null()) return v;
  switch (kind) {
    case ParamKind::kText:
      if (!v.is_string()) return Fail(wrongKind(v, "string"));
      return v;
    case ParamKind::kBool:
      if (!v.is_boolean()) return Fail(wrongKind(v, "bool"));
      return v;
    case ParamKind::kObject:
      if (!v.is_object()) return Fail(wrongKind(v, "object"));
      numbersToDouble(v);
      return v;
    case ParamKind::kAny:
      numbersToDouble(v);
      return v;
  }
  return v;
}

// Dumps `v` strictly; throws json::exception on text that is not UTF-8.
std::string dumpStrict(const json& v) { return v.dump(-1, ' ', false, json::error_handler_t::strict); }

}  // namespace

std::string CallArgs::Text(size_t i) const {
  const json& v = values_.at(i);
  return v.is_string() ? v.get<std::string>() : std::string();
}

bool CallArgs::Bool(size_t i) const {
  const json& v = values_.at(i);
  return v.is_boolean() && v.get<bool>();
}

const nlohmann::json* CallArgs::Object(size_t i) const {
  const json& v = values_.at(i);
  return v.is_object() ? &v : nullptr;
}

Result<CallArgs> DecodeArguments(std::string_view argsJson, const std::vector<ParamKind>& params) {
  auto parsed = ParseJson(argsJson);
  if (!parsed) return Fail(parsed.error());
  json array = std::move(*parsed);
  if (array.is_null()) array = json::array();  // "null" is an empty argument list
  if (!array.is_array()) return Fail(wrongKind(array, "argument array"));
  if (array.size() != params.size()) return Fail("function arguments mismatch");

  std::vector<json> values;
  values.reserve(params.size());
  for (size_t i = 0; i < params.size(); ++i) {
    auto v = decodeOne(std::move(array[i]), params[i]);
    if (!v) return Fail(v.error());
    values.push_back(std::move(*v));
  }
  return CallArgs(std::move(values));
}

CallResult EncodeResult(const nlohmann::json& value) {
  try {
    return CallResult{0, dumpStrict(value)};
  } catch (const json::exception& e) {
    return EncodeError(e.what());
  }
}

CallResult EncodeError(std::string_view message) {
  // Text that is not UTF-8 gets replacement characters, so the page can always parse the answer.
  json text = std::string(message);
  return CallResult{-1, text.dump(-1, ' ', false, json::error_handler_t::replace)};
}

CallResult InvokeOperation(const ScriptOperation& op, std::string_view argsJson) {
  auto args = DecodeArguments(argsJson, op.params);
  if (!args) return EncodeError(args.error().message);
  auto result = op.handler(*args);
  if (!result) return EncodeError(result.error().message);
  if (result->encoded) return CallResult{0, std::move(*result->encoded)};
  return EncodeResult(result->value);
}

}  // namespace corvane::app
