// Tolerant conversions of page values.
#include "models/convert.h"

#include <cmath>
#include <limits>

#include "base/json_value.h"
#include "base/number_text.h"
#include "base/text.h"

namespace corvane::models {

// Text comes back untrimmed, so callers trim where it matters. Large integers take the exponent
// form: 1234567 gives "1.234567e+06".
std::string AsText(const nlohmann::json& v) {
  return JsonText(v, {.numbers = JsonNumberText::kShortestAsDouble, .containersAsJson = false});
}

double AsNumber(const nlohmann::json& v) {
  if (v.is_number()) return v.get<double>();
  if (v.is_string()) {
    return text::ParseFloatText(text::TrimSpace(v.get_ref<const std::string&>()), /*allowSpecial=*/false)
        .value_or(0);
  }
  return 0;
}

std::int64_t AsInt(const nlohmann::json& v, std::int64_t def) {
  if (v.is_number_integer()) return v.get<std::int64_t>();
  if (v.is_number_unsigned()) {
    auto u = v.get<std::uint64_t>();
    return u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())
               ? std::numeric_limits<std::int64_t>::max()
               : static_cast<std::int64_t>(u);
  }
  if (v.is_number_float()) {
    // Truncating first lets 12.9 become 12. The upper bound is exclusive because the literal is
    // 2^63 as a double, one more than the largest int64; casting it would be undefined.
    double d = std::trunc(v.get<double>());
    // Values no integer can hold (NaN, beyond 64 bits) keep the default rather than overflow.
    if (!(d >= -9.2233720368547758e18 && d < 9.2233720368547758e18)) return def;
    return static_cast<std::int64_t>(d);
  }
  // Text must be a whole integer: "150.5" gives `def`, although the number 150.5 gives 150.
  if (v.is_string())
    return text::ParseIntText(text::TrimSpace(v.get_ref<const std::string&>())).value_or(def);
  return def;
}

bool AsBool(const nlohmann::json& v) {
  if (v.is_boolean()) return v.get<bool>();
  if (v.is_number()) return v.get<double>() != 0;
  // The text "1" is false, although the number 1 is true.
  if (v.is_string()) return text::EqualFold(text::TrimSpace(v.get_ref<const std::string&>()), "true");
  return false;
}

}  // namespace corvane::models
