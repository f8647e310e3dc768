// The bridge's duplicate of a menu: a copy under the next free "<name> (n)", dated or undated.
#include <fmt/format.h>

#include "app/api_result.h"
#include "app/bridge.h"
#include "base/text.h"
#include "models/limits.h"
#include "models/name_key.h"

namespace corvane::app {
namespace {

// The first `n` code points of `s` (all of it when shorter).
std::string firstCodePoints(std::string_view s, std::size_t n) {
  std::size_t pos = 0;
  for (; n > 0 && pos < s.size(); --n) pos += text::DecodeCodePoint(s, pos).size;
  return std::string(s.substr(0, pos));
}

// The name a copy is numbered after: `name` without the " (n)" an earlier copy got (n from 2 to
// 999, no leading zero, as this code writes it), so a copy of "Day (2)" is "Day (3)", not
// "Day (2) (2)". Other endings in brackets, a year as in "Summit (2026)", stay part of the name.
std::string_view copyBaseName(std::string_view name) {
  if (name.size() < 4 || name.back() != ')') return name;
  const std::size_t open = name.rfind(" (");
  if (open == std::string_view::npos || open == 0) return name;
  const std::string_view digits = name.substr(open + 2, name.size() - open - 3);
  if (digits.empty() || digits.size() > 3 || digits.front() == '0') return name;
  for (char c : digits) {
    if (c < '0' || c > '9') return name;
  }
  if (digits == "1") return name;
  return name.substr(0, open);
}

}  // namespace

std::string Bridge::DuplicateMenu(const std::string& name, const std::string& date) {
  const std::string trimmed = text::TrimSpace(name);
  if (trimmed.empty()) return APIError(errkey::kNameRequiredShort);
  std::optional<std::chrono::year_month_day> day;
  if (!text::TrimSpace(date).empty()) {
    day = models::tryParseSavedMenuDate(date);
    if (!day) return APIError(errkey::kInvalidDate);
  }

  std::lock_guard lock(mu_);
  // The look at the folder reads the menu's file again: a menu whose file has gone since the page
  // listed it is not found, and nothing is written.
  if (auto loaded = refreshLocked(); !loaded) return GenericError(loaded.error().message);
  const models::Menu* source = findMenuLocked(trimmed);
  if (source == nullptr) return APIError(errkey::kMenuNotFound, {{"name", trimmed}});

  models::Menu copy = *source;
  copy.FileHash.clear();  // a new file: it replaces none
  copy.Undated = !day.has_value();
  if (day) copy.MenuDate = *day;
  // "<name> (2)", "(3)", ...: the first name no menu has (in any letter case or Unicode form), a copy
  // of a copy numbered after the first menu's name; the end of a long name gives way to the
  // suffix, so the copy stays within the name limit.
  auto taken = [&](const std::string& candidate) {
    for (const auto& m : menus_) {
      if (models::SameName(m.Name, candidate)) return true;
    }
    return false;
  };
  const std::string_view base = copyBaseName(source->Name);
  for (int n = 2;; ++n) {
    const std::string suffix = fmt::format(" ({})", n);
    copy.Name = firstCodePoints(base, models::kMaxNameChars - suffix.size()) + suffix;
    if (!taken(copy.Name)) break;
  }
  if (auto saved = store_->SaveMenu(copy); !saved) return SaveError(saved.error());
  (void)refreshLocked();
  return copy.Name;
}

}  // namespace corvane::app
