// The bridge's home summary: counts and the recent items, so the first screen shows correct figures
// without the whole lists.
#include <map>
#include <unordered_map>

#include "app/bridge.h"

namespace corvane::app {

using nlohmann::json;

namespace {

// The elements whose key is named in `wanted` (a JSON array of strings) as `encode` gives them, in
// its order, each once; other values in `wanted` are skipped. Fails on text that is not UTF-8.
template <class T, class KeyFn, class EncodeFn>
Result<std::string> pick(const std::vector<T>& items, const json& wanted, KeyFn key, EncodeFn encode) {
  std::unordered_map<std::string_view, std::size_t> at;
  if (wanted.is_array()) {
    for (std::size_t i = 0; i < items.size(); ++i) at.try_emplace(std::string_view(key(items[i])), i);
  }
  std::string out = "[";
  std::unordered_map<std::string_view, bool> taken;
  if (wanted.is_array()) {
    for (const auto& k : wanted) {
      if (!k.is_string()) continue;
      auto found = at.find(k.get_ref<const std::string&>());
      if (found == at.end() || !taken.try_emplace(found->first, true).second) continue;
      if (out.size() > 1) out += ',';
      try {
        out += encode(items[found->second]).dump(-1, ' ', false, json::error_handler_t::strict);
      } catch (const json::exception& e) {
        return Fail(Error(e.what()));
      }
    }
  }
  return out + ']';
}

}  // namespace

Result<Answer> Bridge::GetHome(const json& foodIds, const json& menuNames) {
  std::string lang = uiDisplayLang();
  std::lock_guard lock(mu_);
  if (!refreshLocked()) return json();  // null: as the lists would be
  // Only the recent items are encoded here: the lists' own encoding may still be under way.
  auto foods = pick(
      foods_, foodIds, [](const models::FoodItem& f) -> const std::string& { return f.Id; },
      [&lang, this](const models::FoodItem& food) { return foodObject(food, lang); });
  if (!foods) return Fail(foods.error());
  auto menus = pick(menus_, menuNames, [](const models::Menu& m) -> const std::string& { return m.Name; },
                    &Bridge::menuObject);
  if (!menus) return Fail(menus.error());
  // Foods grouped by what the page's counts look at: their nations and the validated mark.
  std::map<std::pair<std::vector<std::string>, bool>, std::size_t> groups;
  for (const auto& food : foods_) ++groups[{food.NationCodes, food.Validated}];
  json list = json::array();
  for (const auto& [group, count] : groups) {
    list.push_back({{"nation_codes", group.first.empty() ? json(nullptr) : json(group.first)},
                    {"validated", group.second},
                    {"count", count}});
  }
  std::string out;
  out += "{\"food_groups\":" + list.dump(-1, ' ', false, json::error_handler_t::replace);
  out += ",\"menu_count\":" + std::to_string(menus_.size());
  out += ",\"foods\":";
  out += *foods;
  out += ",\"menus\":";
  out += *menus;
  out += '}';
  return Answer::Encoded(std::move(out));
}

}  // namespace corvane::app
