// The Bridge: construction and the reload of the catalogue and the menus.
#include "app/bridge.h"

#include "app/log.h"
#include "apppaths/paths.h"

namespace corvane::app {

Bridge::Bridge(std::string settingsPath, std::unique_ptr<storage::Store> store, bool debug,
               std::function<void()> closeSplash)
    : repo_(std::move(settingsPath), [](const std::string& line) { LogStartup(line); }),
      store_(std::move(store)),
      debug_(debug),
      closeSplash_(std::move(closeSplash)) {}

Bridge::~Bridge() {
  if (store_) (void)store_->Close();
}

Result<std::unique_ptr<Bridge>> Bridge::New(bool debug, std::function<void()> closeSplash) {
  auto settingsPath = apppaths::SettingsFilePath();
  if (!settingsPath) return Fail(settingsPath.error());
  auto store = storage::Open();
  if (!store) return Fail(store.error());
  std::unique_ptr<Bridge> bridge(new Bridge(*settingsPath, std::move(*store), debug, std::move(closeSplash)));
  {
    std::lock_guard lock(bridge->mu_);
    if (auto loaded = bridge->refreshLocked(); !loaded) return Fail(loaded.error());  // closes the store
  }
  return bridge;
}

Result<void> Bridge::refreshLocked() {
  if (!store_) return Fail("storage is not open");
  // A look at both folders first: when no file changed since the last load, the lists are current.
  auto version = store_->CheckDataVersion();
  if (!version) return Fail(version.error());
  if (loadedVersion_ == *version) return {};
  loadedVersion_.reset();
  auto foods = store_->LoadFoods();
  if (!foods) return Fail(foods.error());
  foods_ = std::move(*foods);
  models::FoodCatalog catalog;
  for (const auto& food : foods_) catalog.insert_or_assign(food.Id, food);  // a later equal id wins
  auto menus = store_->LoadMenus(catalog);
  if (!menus) return Fail(menus.error());
  menus_ = std::move(*menus);
  loadedVersion_ = store_->SeenDataVersion();
  return {};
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
