// Reading loose JSON values: a member by name, and the text a value stands for.
#include "base/json_value.h"

#include <charconv>
#include <cmath>

#include "base/number_text.h"

namespace corvane {
namespace {

// Lives as long as the program, so JsonMember can return a reference to it on a miss. A reference
// to a found member lasts only as long as the object that holds it.
const nlohmann::json kNull;

// Non-finite values go to FormatFloat because to_chars would write "inf" or "nan" instead of the
// "+Inf" and "NaN" promised.
std::string fixedText(double v) {
  if (!std::isfinite(v)) return text::FormatFloat(v);
  char buf[400];  // the longest fixed form of a double (about 1e308) fits
  auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed);
  return std::string(buf, res.ptr);
}

}  // namespace

std::string JsonText(const nlohmann::json& value, JsonTextRule rule) {
  using Type = nlohmann::json::value_t;
  switch (value.type()) {
    case Type::null:
    case Type::discarded:
      return {};
    case Type::string:
      return value.get_ref<const std::string&>();
    case Type::boolean:
      return value.get<bool>() ? "true" : "false";
    case Type::number_integer:
    case Type::number_unsigned:
    case Type::number_float:
      break;
    default:  // arrays, objects, binary
      // With the default error handler dump throws on text that is not valid UTF-8; `replace` puts
      // U+FFFD there instead.
      return rule.containersAsJson ? value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace)
                                   : std::string();
  }
  // Integers come here only under kShortestAsDouble, where 12345678 gives "1.2345678e+07".
  if (rule.numbers == JsonNumberText::kShortestAsDouble || value.is_number_float()) {
    const double v = value.get<double>();
    return rule.numbers == JsonNumberText::kFixed ? fixedText(v) : text::FormatFloat(v);
  }
  // Values above the int64 maximum, such as 18446744073709551615, need the unsigned branch to keep
  // their digits.
  return value.is_number_unsigned() ? std::to_string(value.get<std::uint64_t>())
                                    : std::to_string(value.get<std::int64_t>());
}

const nlohmann::json& JsonMember(const nlohmann::json& obj, std::string_view key) {
  if (!obj.is_object()) return kNull;
  auto it = obj.find(key);
  // A member that holds null and a missing one look the same to the caller.
  return it == obj.end() ? kNull : *it;
}

const nlohmann::json& JsonMember(const std::map<std::string, nlohmann::json>& obj, std::string_view key) {
  // The map's default comparator finds only by std::string, so the view is copied first.
  auto it = obj.find(std::string(key));
  return it == obj.end() ? kNull : it->second;
}

}  // namespace corvane
