// Text forms of numbers: shortest round-trip output and strict decimal input.
#include "base/number_text.h"

#include <locale.h>

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <system_error>

namespace corvane::text {
namespace {

// Folds ASCII letters only, by adding 32 ('A' 65 to 'a' 97), so the result does not depend on the
// locale.
bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x += 32;
    if (y >= 'A' && y <= 'Z') y += 32;
    if (x != y) return false;
  }
  return true;
}

}  // namespace

// Takes the shortest digits and the decimal exponent from to_chars, then places the point itself.
std::string FormatFloat(double v) {
  if (std::isnan(v)) return "NaN";
  if (std::isinf(v)) return v > 0 ? "+Inf" : "-Inf";
  if (v == 0) return std::signbit(v) ? "-0" : "0";
  // Shortest round-trip digits in scientific form, e.g. "-1.2345e+06"; then laid out by our rule.
  char buf[64];
  auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific);
  std::string_view sci(buf, static_cast<std::size_t>(res.ptr - buf));
  std::string out;
  if (sci.front() == '-') {
    out += '-';
    sci.remove_prefix(1);
  }
  const auto epos = sci.find('e');
  std::string digits;
  // Drops the point so that digits and exponent stand apart: "1.2345e+06" gives "12345" and 6.
  for (char c : sci.substr(0, epos)) {
    if (c != '.') digits += c;
  }
  const int exp = std::atoi(std::string(sci.substr(epos + 1)).c_str());
  // 123456 has exponent 5 and stays plain; 1000000 has 6 and becomes "1e+06".
  if (exp < -4 || exp >= 6) {
    out += digits[0];
    if (digits.size() > 1) {
      out += '.';
      out.append(digits, 1);
    }
    out += 'e';
    out += exp < 0 ? '-' : '+';
    const int a = std::abs(exp);
    if (a < 10) out += '0';
    out += std::to_string(a);
  } else if (exp < 0) {
    out += "0.";
    // For 0.0001 the exponent is -4, so three zeros go between the point and the "1".
    out.append(static_cast<std::size_t>(-exp - 1), '0');
    out += digits;
  } else {
    // Digits before the point: 100 has the single digit "1" and exponent 2, so two zeros are
    // added; 2.5 has "25" and exponent 0, so the point follows the first digit.
    const std::size_t intDigits = static_cast<std::size_t>(exp) + 1;
    if (digits.size() <= intDigits) {
      out += digits;
      out.append(intDigits - digits.size(), '0');
    } else {
      out.append(digits, 0, intDigits);
      out += '.';
      out.append(digits, intDigits);
    }
  }
  return out;
}

std::optional<double> ParseFloatText(std::string_view text, bool allowSpecial) {
  std::string_view body = text;
  bool negative = false;
  // from_chars does not accept a leading '+', so the sign is taken off here and put back at the
  // end. A second sign fails the first-character check below.
  if (!body.empty() && (body.front() == '+' || body.front() == '-')) {
    negative = body.front() == '-';
    body.remove_prefix(1);
  }
  if (body.empty()) return std::nullopt;
  const char first = body.front();
  // from_chars itself would read "inf" and "nan", so words are settled before it is called.
  if (!(first >= '0' && first <= '9') && first != '.') {
    if (!allowSpecial) return std::nullopt;
    if (EqualsIgnoreCase(body, "inf") || EqualsIgnoreCase(body, "infinity")) {
      return negative ? -HUGE_VAL : HUGE_VAL;
    }
    // The sizes differ when a sign was removed, so "+nan" and "-nan" are refused.
    if (EqualsIgnoreCase(body, "nan") && body.size() == text.size()) return std::nan("");
    return std::nullopt;
  }
  double v = 0;
  auto res = std::from_chars(body.data(), body.data() + body.size(), v, std::chars_format::general);
  // Stopping short of the end means trailing text: "0x10" stops at the 'x' and "1,5" at the comma.
  if (res.ec != std::errc() || res.ptr != body.data() + body.size()) {
    // A value too small for a double reads as zero; one too large does not read at all.
    if (res.ec == std::errc::result_out_of_range && res.ptr == body.data() + body.size()) {
      // strtod follows the locale's decimal mark; the "C" locale reads the point under any locale.
      static const locale_t cLocale = newlocale(LC_NUMERIC_MASK, "C", static_cast<locale_t>(0));
      // from_chars reports the same error for too large and too small, so strtod_l tells them
      // apart: 1e-400 comes back as 0 and is accepted, 1e400 as infinity and is refused. The copy
      // gives it the terminating null it needs.
      double probe = strtod_l(std::string(body).c_str(), nullptr, cLocale);
      if (std::isfinite(probe) && std::fabs(probe) < 1) return negative ? -0.0 : 0.0;
    }
    return std::nullopt;
  }
  // Negating keeps the sign of zero, so "-0" reads as -0.0.
  return negative ? -v : v;
}

std::optional<std::int64_t> ParseIntText(std::string_view text) {
  std::string_view body = text;
  // from_chars reads a '-' but not a '+', so only the plus is removed.
  if (!body.empty() && body.front() == '+') body.remove_prefix(1);
  if (body.empty() || body.front() == '+') return std::nullopt;
  if (body.front() == '-' && (body.size() == 1 || body[1] < '0' || body[1] > '9')) return std::nullopt;
  std::int64_t v = 0;
  auto res = std::from_chars(body.data(), body.data() + body.size(), v, 10);
  // Refuses 9223372036854775808 as out of range and "12.0" because reading stops at the point.
  if (res.ec != std::errc() || res.ptr != body.data() + body.size()) return std::nullopt;
  return v;
}

}  // namespace corvane::text
