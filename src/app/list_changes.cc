// The bridge's refresh by changes: what the page's two lists lack since the versions it holds.
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "app/api_result.h"
#include "app/bridge.h"
#include "apppaths/paths.h"

namespace corvane::app {

using nlohmann::json;

namespace {

// The version the page holds of one list, or 0 (unknown) when it sent none usable.
std::uint64_t heldVersion(const json* since, const char* list) {
  if (since == nullptr || !since->is_object()) return 0;
  auto it = since->find(list);
  if (it == since->end() || !it->is_number()) return 0;
  const double v = it->get<double>();
  if (!(v >= 1) || v > 9007199254740992.0 || v != static_cast<double>(static_cast<std::uint64_t>(v)))
    return 0;
  return static_cast<std::uint64_t>(v);
}

std::string jsonString(const std::string& text) {
  return json(text).dump(-1, ' ', false, json::error_handler_t::replace);
}

// One list's part of the answer (the list encoded): its changes since `held`, or its whole text when
// those are unknown.
template <class T, class KeyFn>
void appendList(std::string& out, const EncodedList& encoded, std::uint64_t held, const std::vector<T>& items,
                KeyFn key) {
  out += "{\"version\":" + std::to_string(encoded.Version());
  auto changes = encoded.ChangesSince(held, items, key);
  if (!changes) {
    out += ",\"all\":";
    encoded.AppendWhole(out);
    out += '}';
    return;
  }
  out += ",\"changed\":[";
  for (std::size_t i = 0; i < changes->changed.size(); ++i) {
    if (i > 0) out += ',';
    out += changes->changed[i];
  }
  out += "],\"removed\":[";
  for (std::size_t i = 0; i < changes->removed.size(); ++i) {
    if (i > 0) out += ',';
    out += jsonString(changes->removed[i]);
  }
  out += ']';
  if (changes->reordered) {
    out += ",\"keys\":[";
    for (std::size_t i = 0; i < changes->keys.size(); ++i) {
      if (i > 0) out += ',';
      out += jsonString(changes->keys[i]);
    }
    out += ']';
  }
  out += '}';
}

}  // namespace

Result<Answer> Bridge::GetChanges(const json* since) {
  std::string lang = uiDisplayLang();
  std::lock_guard lock(mu_);
  // The folders are looked at as by GetMenus: hand edits and other programs' files show up here too.
  if (auto loaded = refreshLocked(); !loaded) {
    // A Foods or Menus folder moved away while the program runs (it is not made again until the
    // next start): the page names it, so the user knows where the lists went. Any other failure
    // answers null: the page shows nothing rather than a stale list.
    if (loaded.error().IsNotFound()) {
      std::vector<std::string> gone;
      for (const auto& dir : {apppaths::FoodsDir(), apppaths::MenusDir()}) {
        std::error_code ec;
        if (dir && !std::filesystem::is_directory(*dir, ec)) gone.push_back(*dir);
      }
      if (!gone.empty()) return json(APIError("folder_gone", {{"folder", fmt::format("{}", fmt::join(gone, ", "))}}));
    }
    return json();
  }
  if (auto foods = encodeFoodsLocked(lang); !foods) return Fail(foods.error());
  if (auto menus = encodeMenusLocked(); !menus) return Fail(menus.error());
  std::string out = "{\"foods\":";
  appendList(out, foodsText_, heldVersion(since, "foods"), foods_,
             [](const models::FoodItem& f) -> const std::string& { return f.Id; });
  out += ",\"menus\":";
  appendList(out, menusText_, heldVersion(since, "menus"), menus_,
             [](const models::Menu& m) -> const std::string& { return m.Name; });
  out += '}';
  return Answer::Encoded(std::move(out));
}

}  // namespace corvane::app
