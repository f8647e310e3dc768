// The XML file store: the store lock around the food and menu file operations.
#include "storage/store.h"

#include <mutex>

#include "base/text.h"
#include "storage/food_files.h"
#include "storage/menu_files.h"
#include "storage/temp_files.h"

namespace corvane::storage {
namespace {

// The store lock: held for the whole of each Store operation, from any thread, for the life of the
// process. Lock order: the store lock, then the data-folder preparation lock, then the deployment lock.
std::mutex& StoreLock() {
  // Shared by all Store objects, since the caches of read files behind them are process-wide too.
  // The local static is created on first use, which the language makes thread-safe. The mutex is
  // not recursive: code running under it must not call a Store operation.
  static std::mutex mu;
  return mu;
}

// Each operation takes the store lock, resolves its folder and hands over to the free function
// that does the work. Loads and saves prepare the data folder first through preparedDir, while
// deletes and follows only resolve the folder.
class xmlStore final : public Store {
 public:
  xmlStore(DataFolders folders, const nations::Catalog& nations)
      : folders_(std::move(folders)), nations_(nations) {}

  // The object keeps only the folder functions and a reference to the catalogue, so there is
  // nothing to flush or release.
  Result<void> Close() override { return {}; }

  Result<void> DeleteFood(const std::string& id, const FileRemover& remove) override {
    std::lock_guard lock(StoreLock());
    // Checked before the folder is resolved, so a blank id succeeds even when the folder cannot be
    // had.
    if (text::TrimSpace(id).empty()) return {};
    auto dir = folders_.foods();
    if (!dir) return Fail(dir.error());
    return DeleteFoodFileInDir(*dir, id, nations_, remove);
  }
  Result<void> DeleteMenu(const std::string& name, const FileRemover& remove) override {
    std::lock_guard lock(StoreLock());
    if (text::TrimSpace(name).empty()) return {};
    auto dir = folders_.menus();
    if (!dir) return Fail(dir.error());
    return DeleteMenuFileInDir(*dir, name, nations_, remove);
  }
  Result<std::vector<models::FoodItem>> LoadFoods(Listing listing, FoodsFollower* follower) override {
    std::lock_guard lock(StoreLock());
    auto dir = preparedDir(folders_.foods);
    if (!dir) return Fail(dir.error());
    return LoadFoodsFromDir(*dir, nations_, listing, follower);
  }
  // Two kinds of "no": an error means the folder could not be resolved, an empty optional that the
  // follower cannot be brought forward and the caller has to load again.
  Result<std::optional<FoodsDelta>> FollowFoods(FoodsFollower& follower) override {
    std::lock_guard lock(StoreLock());
    auto dir = folders_.foods();
    if (!dir) return Fail(dir.error());
    return FollowFoodsInDir(*dir, follower);
  }
  Result<std::vector<models::Menu>> LoadMenus(const models::FoodCatalog& catalog, Listing listing,
                                              std::set<std::string>* looked) override {
    std::lock_guard lock(StoreLock());
    auto dir = preparedDir(folders_.menus);
    if (!dir) return Fail(dir.error());
    return LoadMenusFromDir(*dir, catalog, nations_, listing, looked);
  }
  Result<std::vector<models::Menu>> LoadMenusFollowed(const FoodLookup& lookup, std::set<std::string>* looked,
                                                      std::vector<std::string>* paths,
                                                      MenusFollower& follower) override {
    std::lock_guard lock(StoreLock());
    auto dir = preparedDir(folders_.menus);
    if (!dir) return Fail(dir.error());
    // The qualification is needed: inside the class the plain name finds this member, which hides
    // the free function.
    return storage::LoadMenusFollowed(*dir, lookup, nations_, looked, paths, follower);
  }
  // Works from the last look at the folder, so CheckDataVersion with kFoodsAndMenus has to come
  // first for new changes to be seen. `lookup` is called under the store lock and must not call
  // back into the store.
  Result<std::optional<MenusDelta>> FollowMenus(const FoodLookup& lookup, MenusFollower& follower,
                                                std::set<std::string>* looked) override {
    std::lock_guard lock(StoreLock());
    auto dir = folders_.menus();
    if (!dir) return Fail(dir.error());
    return FollowMenusInDir(*dir, lookup, follower, looked);
  }
  Result<void> SaveFoodItem(const models::FoodItem& food, const std::string& language,
                            const std::string& expected) override {
    std::lock_guard lock(StoreLock());
    auto dir = preparedDir(folders_.foods);
    if (!dir) return Fail(dir.error());
    return SaveFoodItemToDir(*dir, food, language, nations_, expected);
  }
  Result<void> SaveMenu(models::Menu& menu, const std::string& openedName) override {
    std::lock_guard lock(StoreLock());
    auto dir = preparedDir(folders_.menus);
    if (!dir) return Fail(dir.error());
    return SaveMenuToDir(*dir, menu, nations_, openedName);
  }
  // Lets a caller do several steps on the foods folder as one operation, since the lock is held
  // until `job` returns. For that reason `job` must work on `dir` directly; calling a Store method
  // from it would block on the lock its own thread holds.
  Result<void> WithFoodsFolder(
      const std::function<Result<void>(const std::string& dir, const nations::Catalog& nations)>& job)
      override {
    std::lock_guard lock(StoreLock());
    auto dir = preparedDir(folders_.foods);
    if (!dir) return Fail(dir.error());
    return job(*dir, nations_);
  }
  Result<std::string> UniqueMenuName(const std::string& wanted) override {
    std::lock_guard lock(StoreLock());
    auto dir = preparedDir(folders_.menus);
    if (!dir) return Fail(dir.error());
    return UniqueMenuNameInDir(*dir, wanted, nations_);
  }
  Result<DataVersion> CheckDataVersion(Folders folders) override {
    std::lock_guard lock(StoreLock());
    // Runs before every operation's reload: the data folder is prepared once for both looks.
    if (auto prepared = folders_.prepare(); !prepared) return Fail(prepared.error());
    auto foods = folders_.foods();
    if (!foods) return Fail(foods.error());
    if (auto probed = ProbeFoodsDir(*foods, nations_); !probed) return Fail(probed.error());
    // When only foods are asked for, the menus folder is not looked at, and the menu number
    // returned below is the one from earlier looks.
    if (folders == Folders::kFoodsAndMenus) {
      auto menus = folders_.menus();
      if (!menus) return Fail(menus.error());
      if (auto probed = ProbeMenusDir(*menus, nations_); !probed) return Fail(probed.error());
    }
    // Read after the probes, because it is the probes that raise these counters.
    return DataVersion{FoodFilesChanges(), MenuFilesChanges()};
  }

  Result<void> CheckFolders() override {
    std::lock_guard lock(StoreLock());
    if (auto prepared = folders_.prepare(); !prepared) return Fail(prepared.error());
    // Pointers avoid copying the std::function objects. Foods are checked first, and the first
    // folder that fails ends the check.
    for (const auto* resolve : {&folders_.foods, &folders_.menus}) {
      auto dir = (*resolve)();
      if (!dir) return Fail(dir.error());
      if (auto listable = CheckFolderListable(*dir); !listable) return listable;
    }
    return {};
  }

 private:
  // Prepares the data folder (a folder may have gone since the last call) and resolves one of its
  // subfolders.
  Result<std::string> preparedDir(const std::function<Result<std::string>()>& resolve) {
    if (auto prepared = folders_.prepare(); !prepared) return Fail(prepared.error());
    return resolve();
  }

  const DataFolders folders_;
  // Not owned: the catalogue has to outlive the store.
  const nations::Catalog& nations_;
};

}  // namespace

// Takes the store lock before preparing, in keeping with the lock order, and so that the clean-up
// below cannot run while another Store object is writing. If the preparation fails, no store is
// created.
Result<std::unique_ptr<Store>> Open(DataFolders folders, const nations::Catalog& nations) {
  std::lock_guard lock(StoreLock());
  if (auto prepared = folders.prepare(); !prepared) return Fail(prepared.error());
  // The store opens once per run, before anything is written: temporaries that old come from a
  // write that was killed.
  for (const auto* resolve : {&folders.foods, &folders.menus}) {
    // A folder that cannot be resolved is skipped and does not stop the opening; the operations
    // that need it report the error themselves.
    if (auto dir = (*resolve)()) RemoveStaleTempFiles(*dir);
  }
  // `folders` is moved only here, after the loop above has made its last use of it.
  return std::make_unique<xmlStore>(std::move(folders), nations);
}

}  // namespace corvane::storage
