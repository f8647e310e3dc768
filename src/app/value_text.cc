// Loose JSON values from the page or the settings file turned into text and lists of text.
#include "app/value_text.h"

#include <unordered_set>

#include "base/number_text.h"
#include "base/text.h"

namespace corvane::app {

// The stored type decides the form, not the numeric value: an integer 1000000 gives "1000000",
// while the float 1000000.0 gives "1e+06".
std::string fmtStr(const nlohmann::json& value) {
  switch (value.type()) {
    case nlohmann::json::value_t::null:
      return {};
    case nlohmann::json::value_t::string:
      return value.get<std::string>();
    case nlohmann::json::value_t::boolean:
      return value.get<bool>() ? "true" : "false";
    case nlohmann::json::value_t::number_integer:
      return std::to_string(value.get<int64_t>());
    case nlohmann::json::value_t::number_unsigned:
      return std::to_string(value.get<uint64_t>());
    case nlohmann::json::value_t::number_float:
      return text::FormatFloat(value.get<double>());
    default:
      // Lists and objects become compact JSON on one line. The replace handler substitutes invalid
      // UTF-8, where the default strict one would throw.
      return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  }
}

std::vector<std::string> stringSliceFromAny(const nlohmann::json& value, int limit) {
  if (limit <= 0) limit = kRecentListLimit;
  std::vector<std::string> out;
  if (!value.is_array()) return out;
  std::unordered_set<std::string> seen;
  for (const auto& element : value) {
    // The limit counts entries kept, not elements read, so blanks and repeats do not use it up.
    if (static_cast<int>(out.size()) >= limit) break;
    std::string text = text::TrimSpace(fmtStr(element));
    // Comparing after trimming makes " 12 " a repeat of "12", and the first occurrence keeps its
    // place. Null elements drop out here as blank text.
    if (text.empty() || !seen.insert(text).second) continue;
    out.push_back(std::move(text));
  }
  return out;
}

}  // namespace corvane::app
