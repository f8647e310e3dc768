// The XML file store: the store lock around the food and menu file operations.
#include "storage/store.h"

#include <mutex>

#include "apppaths/paths.h"
#include "apppaths/prepare.h"
#include "models/text.h"
#include "storage/food_files.h"
#include "storage/menu_files.h"
#include "storage/temp_files.h"

namespace corvane::storage {
namespace {

// The store lock: held for the whole of each Store operation, from any thread, for the life of the
// process. Lock order: the store lock, then the data-folder preparation lock, then the deployment lock.
std::mutex& StoreLock() {
  static std::mutex mu;
  return mu;
}

// Prepares the data folder and resolves one of its subfolders.
Result<std::string> PreparedDir(Result<std::string> (*resolve)()) {
  if (auto prepared = apppaths::PrepareDataDirectories(); !prepared) return Fail(prepared.error());
  return resolve();
}

class xmlStore final : public Store {
 public:
  Result<void> Close() override { return {}; }

  Result<void> DeleteFood(const std::string& id) override {
    std::lock_guard lock(StoreLock());
    return DeleteFoodFile(id);
  }
  Result<void> DeleteMenu(const std::string& name) override {
    std::lock_guard lock(StoreLock());
    return DeleteMenuFile(name);
  }
  Result<std::vector<models::FoodItem>> LoadFoods(Listing listing) override {
    std::lock_guard lock(StoreLock());
    return storage::LoadFoods(listing);
  }
  Result<std::vector<models::Menu>> LoadMenus(const models::FoodCatalog& catalog, Listing listing) override {
    std::lock_guard lock(StoreLock());
    return storage::LoadMenus(catalog, listing);
  }
  Result<void> SaveFoodItem(const models::FoodItem& food, const std::string& language) override {
    std::lock_guard lock(StoreLock());
    return storage::SaveFoodItem(food, language);
  }
  Result<void> SaveMenu(models::Menu& menu) override {
    std::lock_guard lock(StoreLock());
    return storage::SaveMenu(menu);
  }
  Result<std::string> UniqueMenuName(const std::string& wanted) override {
    std::lock_guard lock(StoreLock());
    return storage::UniqueMenuName(wanted);
  }
  Result<DataVersion> CheckDataVersion(Folders folders) override {
    std::lock_guard lock(StoreLock());
    // Runs before every operation's reload: the data folder is prepared once for both looks.
    if (auto prepared = apppaths::PrepareDataDirectories(); !prepared) return Fail(prepared.error());
    auto foods = apppaths::FoodsDir();
    if (!foods) return Fail(foods.error());
    if (auto probed = ProbeFoodsDir(*foods); !probed) return Fail(probed.error());
    if (folders == Folders::kFoodsAndMenus) {
      auto menus = apppaths::MenusDir();
      if (!menus) return Fail(menus.error());
      if (auto probed = ProbeMenusDir(*menus); !probed) return Fail(probed.error());
    }
    return DataVersion{FoodFilesChanges(), MenuFilesChanges()};
  }
};

}  // namespace

Result<std::unique_ptr<Store>> Open() {
  std::lock_guard lock(StoreLock());
  if (auto prepared = apppaths::PrepareDataDirectories(); !prepared) return Fail(prepared.error());
  // The store opens once per run, before anything is written: temporaries that old come from a
  // write that was killed.
  RemoveStaleDataTempFiles();
  return std::make_unique<xmlStore>();
}

Result<std::vector<models::FoodItem>> LoadFoods(Listing listing) {
  auto dir = PreparedDir(apppaths::FoodsDir);
  if (!dir) return Fail(dir.error());
  return LoadFoodsFromDir(*dir, listing);
}

Result<void> SaveFoodItem(const models::FoodItem& food, const std::string& language) {
  auto dir = PreparedDir(apppaths::FoodsDir);
  if (!dir) return Fail(dir.error());
  return SaveFoodItemToDir(*dir, food, language);
}

Result<void> DeleteFoodFile(const std::string& id) {
  if (models::TrimSpace(id).empty()) return {};
  auto dir = apppaths::FoodsDir();
  if (!dir) return Fail(dir.error());
  return DeleteFoodFileInDir(*dir, id);
}

Result<std::vector<models::Menu>> LoadMenus(const models::FoodCatalog& catalog, Listing listing) {
  auto dir = PreparedDir(apppaths::MenusDir);
  if (!dir) return Fail(dir.error());
  return LoadMenusFromDir(*dir, catalog, listing);
}

Result<void> SaveMenu(models::Menu& menu) {
  auto dir = PreparedDir(apppaths::MenusDir);
  if (!dir) return Fail(dir.error());
  return SaveMenuToDir(*dir, menu);
}

Result<void> DeleteMenuFile(const std::string& name) {
  if (models::TrimSpace(name).empty()) return {};
  auto dir = apppaths::MenusDir();
  if (!dir) return Fail(dir.error());
  return DeleteMenuFileInDir(*dir, name);
}

Result<std::string> UniqueMenuName(const std::string& wanted) {
  auto dir = PreparedDir(apppaths::MenusDir);
  if (!dir) return Fail(dir.error());
  return UniqueMenuNameInDir(*dir, wanted);
}

}  // namespace corvane::storage
