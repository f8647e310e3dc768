// The bridge's menu operations: listing with totals, fetching, saving, renaming, deleting, realigning.
#include <unordered_map>

#include "app/api_result.h"
#include "app/bridge.h"
#include "app/menu_totals.h"
#include "base/text.h"
#include "models/limits.h"
#include "models/name_key.h"
#include "storage/menu_files.h"

namespace corvane::app {

using nlohmann::json;

Result<Answer> Bridge::GetMenus() {
  std::lock_guard lock(mu_);
  if (!refreshLocked()) return json();  // null: the page shows nothing rather than a stale list
  auto text = menusTextLocked();
  if (!text) return Fail(text.error());
  return Answer::Encoded(std::move(*text));
}

Result<void> Bridge::encodeMenusLocked() {
  return menusText_.Encode(menus_, &Bridge::menuObject);
}

json Bridge::menuObject(const models::Menu& menu) {
  models::Menu copy = menu;  // ToDict takes the menu to change
  json obj = models::ToDict(copy);
  obj["totals"] = menuTotals(&copy);
  return obj;
}

Result<std::string> Bridge::menusTextLocked() {
  if (auto encoded = encodeMenusLocked(); !encoded) return Fail(encoded.error());
  std::string out;
  menusText_.AppendWhole(out);
  return out;
}

json Bridge::GetMenu(const std::string& name) {
  std::lock_guard lock(mu_);
  if (auto loaded = refreshLocked(); !loaded) return GenericError(loaded.error().message);
  models::Menu* menu = findMenuLocked(name);
  if (menu == nullptr) return APIError(errkey::kMenuNotFound, {{"name", name}});
  return models::ToDict(*menu);
}

std::string Bridge::SaveMenu(const json* object, const std::string& editedName, bool isNew) {
  const json& dict = object != nullptr ? *object : json::object();
  models::Menu menu = models::MenuFromDict(dict, nations_);
  if (text::TrimSpace(menu.Name).empty()) return APIError(errkey::kMenuNameRequired);
  if (auto refused = models::CheckMenuDict(dict); refused != models::Refusal::kNone)
    return RefusalError(refused);
  if (auto refused = models::CheckMenu(menu); refused != models::Refusal::kNone) return RefusalError(refused);

  std::lock_guard lock(mu_);
  if (auto loaded = refreshLocked(); !loaded) return GenericError(loaded.error().message);
  // Lines whose food the page did not send get the catalogue's food; foods sent stay as sent.
  const storage::FoodLookup catalog = catalogueLookupLocked();
  for (const auto& id : models::ReferencedFoodIDs(menu)) {
    if (models::FindFood(menu, id)) continue;
    if (const models::FoodItem* food = catalog(id)) models::UpsertFood(menu, *food);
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
  } else {
    // A menu saved under its own name, or renamed, never takes the name of another menu (the same
    // name in another letter case or Unicode form included): the page asks first and deletes it.
    const std::string key = models::NameKey(menu.Name);
    for (const auto& other : menus_) {
      if (other.Name != edited && models::NameKey(other.Name) == key)
        return APIError(errkey::kMenuNameTaken, {{"name", other.Name}});
    }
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
  if (auto loaded = refreshLocked(); !loaded) return GenericError(loaded.error().message);
  // The menu of exactly that name; else the one menu of the same name in another letter case or
  // Unicode form. Twins left by older versions are never deleted together.
  std::string target;
  for (const auto& menu : menus_) {
    if (menu.Name == trimmed) target = menu.Name;
  }
  if (target.empty()) {
    int same = 0;
    for (const auto& menu : menus_) {
      if (models::SameName(menu.Name, trimmed)) ++same, target = menu.Name;
    }
    if (same != 1) return APIError(errkey::kMenuNotFound, {{"name", trimmed}});
  }
  if (auto deleted = store_->DeleteMenu(target); !deleted) {
    if (deleted.error().IsNotFound()) return APIError(errkey::kMenuNotFound, {{"name", trimmed}});
    return GenericError(deleted.error().message);
  }
  if (auto loaded = refreshLocked(); !loaded) return GenericError(loaded.error().message);
  return std::string(kResultOK);
}

Result<void> Bridge::removeRenamedMenuLocked(const std::string& oldName, const std::string& newName) {
  // The store removes only files holding exactly the old name, so the file just written under the
  // new name (even one differing only in letter case) stays.
  if (text::TrimSpace(oldName) == text::TrimSpace(newName)) return {};
  auto removed = store_->DeleteMenu(oldName);
  if (!removed && removed.error().IsNotFound()) return {};  // already gone: nothing to do
  return removed;
}

json Bridge::RealignMenuFoods(const std::string& name) {
  std::lock_guard lock(mu_);
  if (auto loaded = refreshLocked(); !loaded) return GenericError(loaded.error().message);
  std::string trimmed = text::TrimSpace(name);
  models::Menu* menu = findMenuLocked(trimmed);
  if (menu == nullptr) return APIError(errkey::kMenuNotFound, {{"name", trimmed}});
  menusVersion_.reset();  // the menu changes in place: the next call reloads, even if the write fails
  menusFolderVersion_.reset();
  menusText_.Forget(static_cast<std::size_t>(menu - menus_.data()));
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
