// The bridge's menu operations: listing with totals, fetching, saving, renaming, deleting, realigning.
#include <filesystem>
#include <unordered_map>

#include "app/api_result.h"
#include "app/bridge.h"
#include "app/menu_totals.h"
#include "apppaths/paths.h"
#include "base/text.h"
#include "storage/file_names.h"
#include "storage/menu_files.h"

namespace corvane::app {

using nlohmann::json;

Result<Answer> Bridge::GetMenus() {
  std::lock_guard lock(mu_);
  if (!refreshLocked()) return json();  // null: the page shows nothing rather than a stale list
  auto text = menusText_.Text(menus_, [](models::Menu menu) {
    json obj = models::ToDict(menu);
    obj["totals"] = menuTotals(&menu);
    return obj;
  });
  if (!text) return Fail(text.error());
  return *text;
}

json Bridge::GetMenu(const std::string& name) {
  std::lock_guard lock(mu_);
  if (auto loaded = refreshLocked(); !loaded) return GenericError(loaded.error().message);
  models::Menu* menu = findMenuLocked(name);
  if (menu == nullptr) return APIError(errkey::kMenuNotFound, {{"name", name}});
  return models::ToDict(*menu);
}

std::string Bridge::SaveMenu(const json* object, const std::string& editedName, bool isNew) {
  models::Menu menu = models::MenuFromDict(object != nullptr ? *object : json::object(), nations_);
  if (text::TrimSpace(menu.Name).empty()) return APIError(errkey::kMenuNameRequired);
  if (auto refused = models::CheckMenu(menu); refused != models::Refusal::kNone) return RefusalError(refused);

  std::lock_guard lock(mu_);
  if (auto loaded = refreshLocked(); !loaded) return GenericError(loaded.error().message);
  // Lines whose food the page did not send get the catalogue's food; foods sent stay as sent.
  std::unordered_map<std::string_view, const models::FoodItem*> catalog;
  for (const auto& food : foods_) catalog.insert_or_assign(food.Id, &food);
  for (const auto& id : models::ReferencedFoodIDs(menu)) {
    if (models::FindFood(menu, id)) continue;
    if (auto it = catalog.find(id); it != catalog.end()) models::UpsertFood(menu, *it->second);
  }
  models::PruneFoods(menu);

  std::string edited = text::TrimSpace(editedName);
  if (edited.empty()) edited = menu.Name;
  if (isNew) {
    menu.FileHash.clear();  // a new menu (or a copy of one) replaces no file, so it checks none
    // A new menu never replaces another: it takes the first free name.
    auto unique = store_->UniqueMenuName(menu.Name);
    if (!unique) return GenericError(unique.error().message);
    menu.Name = *unique;
  }
  // The menu is written before the files of an old name go, so a failed write loses nothing.
  if (auto saved = store_->SaveMenu(menu, isNew ? std::string() : edited); !saved)
    return SaveError(saved.error());
  if (!isNew && edited != menu.Name) {
    if (auto removed = removeRenamedMenuLocked(edited, menu.Name); !removed) {
      return GenericError(removed.error().message);
    }
  }
  (void)refreshLocked();
  return menu.Name;
}

std::string Bridge::DeleteMenu(const std::string& name) {
  std::string trimmed = text::TrimSpace(name);
  if (trimmed.empty()) return APIError(errkey::kNameRequiredShort);
  std::lock_guard lock(mu_);
  if (auto deleted = store_->DeleteMenu(trimmed); !deleted) return GenericError(deleted.error().message);
  if (auto loaded = refreshLocked(); !loaded) return GenericError(loaded.error().message);
  return std::string(kResultOK);
}

Result<void> Bridge::removeRenamedMenuLocked(const std::string& oldName, const std::string& newName) {
  if (!text::EqualFold(text::TrimSpace(oldName), text::TrimSpace(newName)))
    return store_->DeleteMenu(oldName);

  // The names are equal regardless of letter case, so the store's delete by name would also take the
  // file just written. Remove the other files holding the old name here instead. Every menu write of
  // this program runs under the bridge guard, which the caller holds.
  auto dir = apppaths::MenusDir();
  if (!dir) return Fail(dir.error());
  namespace fs = std::filesystem;
  const fs::path keep = fs::path(*dir) / storage::EntityFileBaseName(newName);
  const std::string wanted = text::TrimSpace(oldName);
  std::error_code ec;
  for (fs::directory_iterator it(*dir, ec), end; !ec && it != end; it.increment(ec)) {
    const fs::path& path = it->path();
    if (it->is_directory(ec) || path == keep || text::ToLower(path.extension().string()) != ".xml") continue;
    auto shown = storage::peekMenuDisplayName(path.string(), nations_);
    if (shown && text::EqualFold(text::TrimSpace(*shown), wanted)) fs::remove(path, ec);
  }
  return {};
}

json Bridge::RealignMenuFoods(const std::string& name) {
  std::lock_guard lock(mu_);
  if (auto loaded = refreshLocked(); !loaded) return GenericError(loaded.error().message);
  std::string trimmed = text::TrimSpace(name);
  models::Menu* menu = findMenuLocked(trimmed);
  if (menu == nullptr) return APIError(errkey::kMenuNotFound, {{"name", trimmed}});
  menusVersion_.reset();  // the menu changes in place: the next call reloads, even if the write fails
  menusText_.Clear();
  int realigned = models::RealignFoodsFromCatalog(menu, foods_);
  models::PruneFoods(*menu);
  if (auto saved = store_->SaveMenu(*menu); !saved) return GenericError(saved.error().message);
  if (auto loaded = refreshLocked(); !loaded) return GenericError(loaded.error().message);
  menu = findMenuLocked(trimmed);
  if (menu == nullptr) return json{{"realigned", realigned}};
  json out = models::ToDict(*menu);
  out["totals"] = menuTotals(menu);
  out["realigned"] = realigned;
  return out;
}

}  // namespace corvane::app
