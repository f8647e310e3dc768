// The Bridge: construction and the reload of the catalogue and the menus.
#include "app/bridge.h"

#include <algorithm>
#include <filesystem>
#include <memory>
#include <set>
#include <string_view>
#include <unordered_map>

#include "app/data_store.h"
#include "apppaths/nations_file.h"
#include "apppaths/paths.h"
#include "base/log.h"
#include "base/memory_trim.h"
#include "base/text.h"

namespace corvane::app {

Bridge::Bridge(std::string settingsPath, std::unique_ptr<storage::Store> store,
               const nations::Catalog& nations, bool debug, std::function<void()> closeSplash)
    : repo_(std::move(settingsPath), [](const std::string& line) { LogStartup(line); }),
      store_(std::move(store)),
      nations_(nations),
      debug_(debug),
      closeSplash_(std::move(closeSplash)) {}

Bridge::~Bridge() {
  if (store_) (void)store_->Close();
}

Result<std::unique_ptr<Bridge>> Bridge::New(bool debug, std::function<void()> closeSplash) {
  auto settingsPath = apppaths::SettingsFilePath();
  if (!settingsPath) return Fail(settingsPath.error());
  auto store = OpenDataStore();
  if (!store) return Fail(store.error());
  std::unique_ptr<Bridge> bridge(
      new Bridge(*settingsPath, std::move(*store), apppaths::TheCatalog(), debug, std::move(closeSplash)));
  // An unusable folder fails the start here; the files are read by the first call (at a start, the
  // warm-up, while the window and the web view are made).
  if (auto usable = bridge->store_->CheckFolders(); !usable) return Fail(usable.error());  // closes the store
  return bridge;
}

void Bridge::WarmUp() {
  std::lock_guard lock(mu_);
  (void)refreshLocked();
}

Result<void> Bridge::refreshLocked(storage::Folders folders) {
  if (!store_) return Fail("storage is not open");
  // A look at the folders first: what no file changed in since its last load is current.
  auto version = store_->CheckDataVersion(folders);
  if (!version) return Fail(version.error());
  if (foodsVersion_ != version->foods) {
    foodsVersion_.reset();
    menusVersion_.reset();
    if (!followFoodsLocked()) {
      auto foods = store_->LoadFoods(storage::Listing::kLastSeen, &foodsFollower_);
      if (!foods) return Fail(foods.error());
      foodsText_.Carry(foods_, *foods, [](const models::FoodItem& f) -> const std::string& { return f.Id; });
      foods_ = std::move(*foods);
      RequestMemoryTrim();  // a whole load freed the list before it and its own temporaries
    }
    foodsVersion_ = version->foods;
  }
  // Menus take foods missing from their snapshots from the catalogue: they follow both folders.
  if (folders == storage::Folders::kFoods || menusVersion_ == *version) return {};
  // No menu file changed: the menus change only when a food they took from the catalogue did.
  const bool borrowedSame = menusBorrowedUnchangedLocked();
  if (menusFolderVersion_ == version->menus && borrowedSame) {
    menusVersion_ = *version;
    return {};
  }
  menusVersion_.reset();
  const storage::FoodLookup lookup = catalogueLookupLocked();
  // Only menu files changed since menus_ was loaded: only those menus are read again.
  const bool followed = menusFolderVersion_.has_value() && borrowedSame && followMenusLocked(lookup);
  menusFolderVersion_.reset();
  if (!followed) {
    std::set<std::string> looked;
    auto menus = store_->LoadMenusFollowed(lookup, &looked, &menuPaths_, menusFollower_);
    if (!menus) return Fail(menus.error());
    menusBorrowed_.clear();
    for (const auto& id : looked) {
      const models::FoodItem* found = lookup(id);
      menusBorrowed_.emplace_back(id, found ? std::optional(*found) : std::nullopt);
    }
    // The store gives snapshots already pruned, as the page receives them, so a menu's list text
    // stays valid until the menu itself changes.
    menusText_.Carry(menus_, *menus, [](const models::Menu& m) -> const std::string& { return m.Name; });
    menus_ = std::move(*menus);
    RequestMemoryTrim();
  }
  menusFolderVersion_ = version->menus;
  menusVersion_ = *version;
  return {};
}

storage::FoodLookup Bridge::catalogueLookupLocked() const {
  // Indexed at the first lookup: most menus take every food from their own snapshot.
  auto byId = std::make_shared<std::unordered_map<std::string_view, const models::FoodItem*>>();
  auto indexed = std::make_shared<bool>(false);
  return [this, byId, indexed](const std::string& id) -> const models::FoodItem* {
    if (!*indexed) {
      byId->reserve(foods_.size());
      for (const auto& food : foods_) byId->insert_or_assign(food.Id, &food);  // a later equal id wins
      *indexed = true;
    }
    auto found = byId->find(id);
    return found == byId->end() ? nullptr : found->second;
  };
}

bool Bridge::followMenusLocked(const storage::FoodLookup& lookup) {
  // A list that repeats a name is reloaded whole, so the list text learns when it no longer does.
  if (menuPaths_.size() != menus_.size() || menusText_.Repeats()) return false;
  std::set<std::string> looked;
  auto delta = store_->FollowMenus(lookup, menusFollower_, &looked);
  if (!delta || !*delta) return false;
  auto& [gone, changed] = **delta;
  if (gone.size() + changed.size() > 16 + menus_.size() / 16) return false;
  auto indexOf = [this](const std::string& path) -> std::optional<std::size_t> {
    for (std::size_t i = 0; i < menuPaths_.size(); ++i) {
      if (menuPaths_[i] == path) return i;
    }
    return std::nullopt;
  };
  auto eraseAt = [this](std::size_t i) {
    menusText_.Removed(menus_[i].Name);  // not told to readers while another menu has the name
    menus_.erase(menus_.begin() + static_cast<std::ptrdiff_t>(i));
    menuPaths_.erase(menuPaths_.begin() + static_cast<std::ptrdiff_t>(i));
    menusText_.Erase(i);
  };
  for (const auto& path : gone) {
    if (auto i = indexOf(path)) eraseAt(*i);
  }
  // The load's order: by lower-cased name, then by file name.
  using Key = std::pair<std::string, std::string>;
  auto keyOf = [](const models::Menu& menu, const std::string& path) {
    return Key(text::ToLower(menu.Name), std::filesystem::path(path).filename().string());
  };
  for (auto& [path, menu] : changed) {
    const auto i = indexOf(path);
    if (i && menus_[*i] == menu) continue;
    for (std::size_t j = 0; j < menus_.size(); ++j) {
      // Two files holding one name: the list repeats a key, which only a whole load records.
      if ((!i || j != *i) && menus_[j].Name == menu.Name) return false;
    }
    const Key key = keyOf(menu, path);
    if (i) {
      const bool afterPrev = *i == 0 || keyOf(menus_[*i - 1], menuPaths_[*i - 1]) < key;
      const bool beforeNext = *i + 1 == menus_.size() || key < keyOf(menus_[*i + 1], menuPaths_[*i + 1]);
      if (afterPrev && beforeNext && menus_[*i].Name == menu.Name) {
        menus_[*i] = std::move(menu);
        menusText_.Forget(*i);
        continue;
      }
      eraseAt(*i);
    }
    std::size_t at = 0;
    for (std::size_t hi = menus_.size(); at < hi;) {
      const std::size_t mid = (at + hi) / 2;
      if (keyOf(menus_[mid], menuPaths_[mid]) < key) at = mid + 1;
      else hi = mid;
    }
    menus_.insert(menus_.begin() + static_cast<std::ptrdiff_t>(at), std::move(menu));
    menuPaths_.insert(menuPaths_.begin() + static_cast<std::ptrdiff_t>(at), path);
    menusText_.Insert(at);
  }
  // The foods the new menus took from the catalogue, as they are now.
  for (const auto& id : looked) {
    const bool known = std::any_of(menusBorrowed_.begin(), menusBorrowed_.end(),
                                   [&id](const auto& borrowed) { return borrowed.first == id; });
    if (known) continue;
    const models::FoodItem* found = lookup(id);
    menusBorrowed_.emplace_back(id, found ? std::optional(*found) : std::nullopt);
  }
  return true;
}

bool Bridge::followFoodsLocked() {
  auto delta = store_->FollowFoods(foodsFollower_);
  if (!delta || !*delta) return false;
  auto& [changed, removed] = **delta;
  // Each change finds its food by a pass over the list: many changes at once cost a whole load less.
  if (changed.size() + removed.size() > 64 + foods_.size() / 16) return false;
  auto find = [this](const std::string& id) -> std::optional<std::size_t> {
    for (std::size_t i = 0; i < foods_.size(); ++i) {
      if (foods_[i].Id == id) return i;
    }
    return std::nullopt;
  };
  auto eraseAt = [this](std::size_t i) {
    foods_.erase(foods_.begin() + static_cast<std::ptrdiff_t>(i));
    foodsText_.Erase(i);
  };
  for (auto& id : removed) {
    if (auto i = find(id)) {
      eraseAt(*i);
      foodsText_.Removed(std::move(id));
    }
  }
  auto before = [](const models::FoodItem& a, const std::string& keyA, const models::FoodItem& b,
                   const std::string& keyB) { return storage::FoodOrderBefore(keyA, a, keyB, b); };
  for (auto& food : changed) {
    auto i = find(food.Id);
    if (i && foods_[*i] == food) continue;  // parsed again, same food (a file that cannot be stat'ed)
    const std::string key = storage::FoodOrderKey(food);
    if (i) {
      // Changed where its name keeps it in order: replaced in place.
      const bool afterPrev = *i == 0 || before(foods_[*i - 1], storage::FoodOrderKey(foods_[*i - 1]), food, key);
      const bool beforeNext =
          *i + 1 == foods_.size() || before(food, key, foods_[*i + 1], storage::FoodOrderKey(foods_[*i + 1]));
      if (afterPrev && beforeNext) {
        foods_[*i] = std::move(food);
        foodsText_.Forget(*i);
        continue;
      }
      eraseAt(*i);
    }
    auto at = std::lower_bound(foods_.begin(), foods_.end(), food,
                               [&](const models::FoodItem& f, const models::FoodItem& wanted) {
                                 return before(f, storage::FoodOrderKey(f), wanted, key);
                               });
    const auto index = static_cast<std::size_t>(at - foods_.begin());
    foods_.insert(at, std::move(food));
    foodsText_.Insert(index);
  }
  return true;
}

bool Bridge::menusBorrowedUnchangedLocked() const {
  if (menusBorrowed_.empty()) return true;
  const storage::FoodLookup lookup = catalogueLookupLocked();
  for (const auto& [id, food] : menusBorrowed_) {
    const models::FoodItem* now = lookup(id);
    if (!now != !food) return false;
    if (food && !(*now == *food)) return false;
  }
  return true;
}

models::Menu* Bridge::findMenuLocked(const std::string& name) {
  for (auto& menu : menus_) {
    if (menu.Name == name) return &menu;
  }
  return nullptr;
}

}  // namespace corvane::app

namespace corvane::app {

nlohmann::json Bridge::AppReady() {
  if (WindowHost* host = window()) host->StartReveal();
  return nlohmann::json{{"ok", true}};
}

}  // namespace corvane::app
