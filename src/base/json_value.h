// Reading loose JSON values: a member by name, and the text a value stands for.
#pragma once

#include <map>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace corvane {

// How JsonText writes a number.
enum class JsonNumberText {
  kShortest,          // integers exactly; others their shortest round-trip text (text::FormatFloat)
  kShortestAsDouble,  // every number as the double it names, shortest round-trip (1e+06 for 1000000)
  kFixed,             // integers exactly; others in fixed notation, no exponent (4 for 4.0)
};

// What JsonText makes of numbers and of arrays and objects.
struct JsonTextRule {
  JsonNumberText numbers = JsonNumberText::kShortest;
  bool containersAsJson = true;  // arrays and objects as their compact JSON text; else ""
};

// A JSON value as text: null gives "", a text is taken as it is, a boolean gives "true" or "false";
// numbers and containers as `rule` says. NaN is "NaN", the infinities "+Inf" and "-Inf".
std::string JsonText(const nlohmann::json& value, JsonTextRule rule = {});

// The member `key` of `obj`, or null when `obj` is not an object or has no such member.
const nlohmann::json& JsonMember(const nlohmann::json& obj, std::string_view key);
// The same for an object held as a map of its members (the settings object).
const nlohmann::json& JsonMember(const std::map<std::string, nlohmann::json>& obj, std::string_view key);

}  // namespace corvane
