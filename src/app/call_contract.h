// Decoding a script call's JSON argument array into typed parameters and encoding its answer.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/binding.h"
#include "base/error.h"

namespace corvane::app {

// What a parameter of a script operation accepts. JSON null gives the empty value of each kind.
enum class ParamKind {
  kText,    // a JSON string; null gives ""
  kBool,    // true or false; null gives false
  kObject,  // a JSON object; null gives no object
  kAny,     // any JSON value
};

// The decoded arguments of one call, one per declared parameter, already checked against the kinds.
// Numbers inside objects and any-values are double precision, as the page's JSON numbers are.
class CallArgs {
 public:
  explicit CallArgs(std::vector<nlohmann::json> values) : values_(std::move(values)) {}

  size_t size() const { return values_.size(); }
  // The text of a kText parameter ("" for null).
  std::string Text(size_t i) const;
  // The flag of a kBool parameter (false for null).
  bool Bool(size_t i) const;
  // The object of a kObject parameter, or null when none was sent.
  const nlohmann::json* Object(size_t i) const;
  // The value of a kAny parameter as sent (null when null).
  const nlohmann::json& Any(size_t i) const { return values_.at(i); }

 private:
  std::vector<nlohmann::json> values_;
};

// What an operation answers: a value to encode, or JSON text it encoded itself (the bridge keeps the
// large lists encoded while the data they come from is unchanged).
struct Answer {
  Answer(nlohmann::json v) : value(std::move(v)) {}  // NOLINT(google-explicit-constructor)
  // JSON text the operation encoded itself, handed on without a copy.
  static Answer Encoded(std::string json) {
    Answer answer{nlohmann::json()};
    answer.encoded = std::move(json);
    return answer;
  }
  nlohmann::json value;
  std::optional<std::string> encoded;  // when set, the answer as it goes to the page
};

// An operation answers a value (encoded as JSON) or an error (status -1).
using OperationHandler = std::function<Result<Answer>(const CallArgs&)>;

// One row of a script API table: the name the page calls, its parameters, and what runs.
struct ScriptOperation {
  std::string name;
  std::vector<ParamKind> params;
  OperationHandler handler;
};

// Decodes `argsJson` (a JSON array) against `params`. Fails with the JSON reader's message when the
// text is not an array, with "function arguments mismatch" when the count differs, and with the
// reader's message when an element has the wrong kind.
Result<CallArgs> DecodeArguments(std::string_view argsJson, const std::vector<ParamKind>& params);

// Status 0 with `value` as JSON (object members in sorted key order; null stays null), or status -1
// with the encoder's message when the value cannot be encoded.
CallResult EncodeResult(const nlohmann::json& value);

// Status -1 with `message` as a JSON string.
CallResult EncodeError(std::string_view message);

// The whole call: decode, run the handler, encode its answer or its error.
CallResult InvokeOperation(const ScriptOperation& op, std::string_view argsJson);

}  // namespace corvane::app
