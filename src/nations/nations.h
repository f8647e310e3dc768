// The nations catalogue (ISO 3166-1) and the normalisation of nation codes to three-digit numeric codes.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <nlohmann/json.hpp>

namespace corvane::nations {

// One entry of the catalogue.
struct Nation {
  std::string Code;    // numeric code, at least three digits ("004", "380")
  std::string Alpha2;  // upper-case alpha-2 code ("IT"); may be empty
  std::string Name;    // English short name ("Italy")
};

// A catalogue: the list in file order plus the two lookups (for repeated keys the later entry wins).
// Read-only once built, so safe to share between threads.
class Catalog {
 public:
  explicit Catalog(std::vector<Nation> list);

  const std::vector<Nation>& List() const { return list_; }
  bool HasCode(const std::string& code) const { return byCode_.contains(code); }

  // The catalogue code a value names ("380", 380, 380.0, "0380", "it", "IT"), or "" for none.
  std::string NormalizeNationCode(const nlohmann::json& value) const;
  // The codes named by the elements of a JSON list, each once, ascending; [] for anything but a list.
  std::vector<std::string> NormalizeNationCodes(const nlohmann::json& value) const;
  std::vector<std::string> NormalizeNationCodes(const std::vector<std::string>& values) const;

 private:
  std::vector<Nation> list_;
  std::unordered_map<std::string, std::size_t> byCode_;  // code -> index in list_
  std::unordered_map<std::string, std::string> byAlpha2_;
};

// The entries of a Nations.json text: an array of objects with "code", "alpha2" and "name". Entries
// without a usable code or name are skipped, as are null elements; a text that is not JSON, not an
// array, or holds an element of another kind gives no entry at all.
std::vector<Nation> parseNationsJSON(std::string_view text);

// The catalogue built from a Nations.json text (when given and giving entries), else from the built-in
// ISO 3166-1 copy, else from three fixed nations.
Catalog BuildCatalog(const std::optional<std::string>& fileText);

// The catalogue of the built-in copy alone (BuildCatalog without a file), built once on first use;
// for callers that have no data folder (tests, fuzzers, benchmarks).
const Catalog& BuiltInCatalog();

// A value as a numeric code: its text trimmed, ASCII digits only, leading zeros dropped, padded to
// three digits ("4" gives "004", "0380" gives "380"); "" when it holds anything but digits.
std::string formatNumericCode(const nlohmann::json& value);

}  // namespace corvane::nations
