// The bridge's home summary: counts and the recent items, so the first screen shows correct figures
// without the whole lists.
#include <map>
#include <unordered_map>

#include "app/bridge.h"

namespace corvane::app {

using nlohmann::json;

namespace {

// The texts of the elements whose key is named in `wanted` (a JSON array of strings), in its order,
// each once; other values in `wanted` are skipped.
template <class T, class KeyFn>
std::string pick(const EncodedList& encoded, const std::vector<T>& items, const json& wanted, KeyFn key) {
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
      out += encoded.Element(found->second);
    }
  }
  return out + ']';
}

}  // namespace

Result<Answer> Bridge::GetHome(const json& foodIds, const json& menuNames) {
  std::string lang = uiDisplayLang();
  std::lock_guard lock(mu_);
  if (!refreshLocked()) return json();  // null: as the lists would be
  if (auto foods = encodeFoodsLocked(lang); !foods) return Fail(foods.error());
  if (auto menus = encodeMenusLocked(); !menus) return Fail(menus.error());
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
  out +=
      pick(foodsText_, foods_, foodIds, [](const models::FoodItem& f) -> const std::string& { return f.Id; });
  out += ",\"menus\":";
  out +=
      pick(menusText_, menus_, menuNames, [](const models::Menu& m) -> const std::string& { return m.Name; });
  out += '}';
  return Answer::Encoded(std::move(out));
}

}  // namespace corvane::app
