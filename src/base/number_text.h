// Text forms of numbers shared by the page objects and the data files.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace corvane::text {

// The shortest decimal text that reads back to the same double, in general style: plain notation
// when the decimal exponent is from -4 to 5, else one digit, an optional fraction, "e", a sign and at
// least two exponent digits (1e+06, 1.5e-05). NaN is "NaN", the infinities "+Inf" and "-Inf".
std::string FormatFloat(double v);

// Reads a whole `text` (no surrounding blanks) as a decimal number: optional sign, digits with an
// optional point and fraction, optional exponent. With `allowSpecial`, also Inf and Infinity (any
// letter case, optional sign) and NaN (any letter case). Values outside the double range, hex forms,
// commas and trailing text give nothing.
std::optional<double> ParseFloatText(std::string_view text, bool allowSpecial);

// Reads a whole `text` as a decimal 64-bit signed integer with an optional sign; nothing otherwise.
std::optional<std::int64_t> ParseIntText(std::string_view text);

}  // namespace corvane::text
