// The nations catalogue: building it, lookups, and code normalisation.
#include "nations/nations.h"

#include <algorithm>
#include <unordered_set>

#include "base/json_read.h"
#include "base/json_value.h"
#include "base/text.h"
#include "embed/embed.h"

CORVANE_EMBED_DECLARE(nations_data)

namespace corvane::nations {
namespace {

// False for an empty text, which formatNumericCode relies on: otherwise "" would come out as
// "000".
bool AllAsciiDigits(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::string PadTo3(std::string s) {
  if (s.size() < 3) s.insert(0, 3 - s.size(), '0');
  return s;
}

// Values as text with numbers in fixed notation without exponent: "4" rather than "4.0".
constexpr JsonTextRule kPlainNumbers{.numbers = JsonNumberText::kFixed};

}  // namespace

std::string formatNumericCode(const nlohmann::json& value) {
  // Fixed notation turns 380.0 into "380", while 380.5 keeps its point and fails the digit test.
  std::string s = text::TrimSpace(JsonText(value, kPlainNumbers));
  if (!AllAsciiDigits(s)) return "";
  auto nz = s.find_first_not_of('0');
  // A text of zeros keeps one of them, so "0000" gives "000"; substr(npos) would throw.
  s = nz == std::string::npos ? "0" : s.substr(nz);
  return PadTo3(std::move(s));
}

Catalog::Catalog(std::vector<Nation> list) : list_(std::move(list)) {
  for (std::size_t i = 0; i < list_.size(); ++i) {
    const Nation& n = list_[i];
    byCode_[n.Code] = i;
    if (!n.Alpha2.empty()) byAlpha2_[n.Alpha2] = n.Code;
  }
}

std::string Catalog::NormalizeNationCode(const nlohmann::json& value) const {
  const std::string s = text::TrimSpace(JsonText(value, kPlainNumbers));
  if (s.empty()) return "";
  // Being a number is not enough, the catalogue must hold the code: with the built-in copy 4
  // becomes "004" and is found, while "999" falls through to "".
  if (std::string code = formatNumericCode(s); !code.empty() && HasCode(code)) return code;
  if (auto it = byAlpha2_.find(text::ToUpper(s)); it != byAlpha2_.end()) return it->second;
  if (AllAsciiDigits(s)) {
    // Leading zeros stay here, so this finds a code such as "0380" that a list given straight to
    // the constructor may hold; parseNationsJSON never yields one.
    if (std::string padded = PadTo3(s); HasCode(padded)) return padded;
  }
  return "";
}

std::vector<std::string> Catalog::NormalizeNationCodes(const nlohmann::json& value) const {
  std::vector<std::string> out;
  if (!value.is_array()) return out;
  for (const auto& el : value) {
    std::string code = NormalizeNationCode(el);
    if (!code.empty() && std::find(out.begin(), out.end(), code) == out.end()) out.push_back(std::move(code));
  }
  // Text order equals numeric order as long as the codes have three digits.
  std::sort(out.begin(), out.end());
  return out;
}

std::vector<std::string> Catalog::NormalizeNationCodes(const std::vector<std::string>& values) const {
  return NormalizeNationCodes(nlohmann::json(values));
}

std::vector<Nation> parseNationsJSON(std::string_view text) {
  auto parsed = ParseJson(text);
  if (!parsed || !parsed->is_array()) return {};
  const nlohmann::json& doc = *parsed;
  std::vector<Nation> out;
  for (const auto& el : doc) {
    if (el.is_null()) continue;
    // One element of the wrong kind also drops the entries read so far, so BuildCatalog falls back
    // instead of using part of a damaged file.
    if (!el.is_object()) return {};
    Nation n;
    n.Code = formatNumericCode(JsonMember(el, "code"));
    n.Alpha2 = text::ToUpper(text::TrimSpace(JsonText(JsonMember(el, "alpha2"), kPlainNumbers)));
    n.Name = text::TrimSpace(JsonText(JsonMember(el, "name"), kPlainNumbers));
    if (!n.Code.empty() && !n.Name.empty()) out.push_back(std::move(n));
  }
  return out;
}

Catalog BuildCatalog(const std::optional<std::string>& fileText) {
  std::vector<Nation> list;
  if (fileText) list = parseNationsJSON(*fileText);
  // Empty stands alike for no file, an unreadable text and a file without usable entries, so these
  // share one fallback.
  if (list.empty()) {
    if (auto builtin = CORVANE_EMBED_BUNDLE(nations_data).Find("nations.json"))
      list = parseNationsJSON(*builtin);
  }
  if (list.empty()) {
    list = {{"380", "IT", "Italy"}, {"300", "GR", "Greece"}, {"276", "DE", "Germany"}};
  }
  return Catalog(std::move(list));
}

const Catalog& BuiltInCatalog() {
  // A local static is initialised once even when several threads make the first call.
  static const Catalog catalog = BuildCatalog(std::nullopt);
  return catalog;
}

}  // namespace corvane::nations
