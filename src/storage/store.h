// The storage interface through which the program reaches the food and menu files.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "base/error.h"
#include "models/food.h"
#include "models/menu.h"
#include "nations/nations.h"
#include "storage/file_remover.h"
#include "storage/folder_cache.h"
#include "storage/food_files.h"
#include "storage/menu_files.h"

namespace corvane::storage {

// What the last look at the data folders saw: each number grows whenever a look at its folder found
// a file new, changed or gone, so equal versions mean no file of that folder changed in between.
struct DataVersion {
  std::uint64_t foods = 0;
  std::uint64_t menus = 0;
  bool operator==(const DataVersion&) const = default;
};

// The folders a look covers.
enum class Folders { kFoods, kFoodsAndMenus };

// What the store works in, given by whoever opens it.
struct DataFolders {
  // The foods and the menus folder of the data folder, resolved again by every operation.
  std::function<Result<std::string>()> foods;
  std::function<Result<std::string>()> menus;
  // Creates the data folder and both subfolders where they are missing (again when one has gone);
  // idempotent. Run by Open and before every operation except deleting.
  std::function<Result<void>()> prepare;
};

// Foods and menus in the data folder. Every operation resolves its folder again, so a change of data
// folder between calls is picked up; parsed files are kept between calls only while their stat shows
// them unchanged (storage/folder_cache.h), so the disk stays the only truth. Safe to call from any thread:
// all operations of all stores share one process-wide lock (the store lock), taken before the data-folder
// lock.
class Store {
 public:
  virtual ~Store() = default;

  // Does nothing; reports no error.
  virtual Result<void> Close() = 0;
  // Removes every file of the food id through `remove` (a blank id or a missing file is no error).
  virtual Result<void> DeleteFood(const std::string& id, const FileRemover& remove = RemovePermanently) = 0;
  // Removes through `remove` the files holding exactly that name (any naming scheme); IsNotFound()
  // when there are none.
  virtual Result<void> DeleteMenu(const std::string& name, const FileRemover& remove = RemovePermanently) = 0;
  // The food catalogue, sorted by English display name. With Listing::kLastSeen, the files the last
  // CheckDataVersion found, read from the parse cache without looking at the folder again. With
  // `follower`, FollowFoods can tell its changes from now on.
  virtual Result<std::vector<models::FoodItem>> LoadFoods(Listing listing = Listing::kFresh,
                                                          FoodsFollower* follower = nullptr) = 0;
  // How the catalogue changed since `follower` last loaded or followed it, as the last
  // CheckDataVersion found the files (see FollowFoodsInDir); nothing when only a whole LoadFoods
  // with the follower can tell.
  virtual Result<std::optional<FoodsDelta>> FollowFoods(FoodsFollower& follower) = 0;
  // Every menu, sorted by name; `catalog` resolves foods missing from a menu's own snapshot, and
  // `looked` (when given) receives each id looked up there (see LoadMenusFromDir).
  virtual Result<std::vector<models::Menu>> LoadMenus(const models::FoodCatalog& catalog,
                                                      Listing listing = Listing::kFresh,
                                                      std::set<std::string>* looked = nullptr) = 0;
  // The menus as LoadMenus gives them of the files the last CheckDataVersion found, with `lookup`
  // for the catalogue, and the file of each in `paths`; FollowMenus can tell their changes from now on.
  virtual Result<std::vector<models::Menu>> LoadMenusFollowed(const FoodLookup& lookup, std::set<std::string>* looked,
                                                              std::vector<std::string>* paths,
                                                              MenusFollower& follower) = 0;
  // The menu files changed since `follower` last loaded or followed them (see FollowMenusInDir);
  // nothing when only LoadMenusFollowed can tell.
  virtual Result<std::optional<MenusDelta>> FollowMenus(const FoodLookup& lookup, MenusFollower& follower,
                                                        std::set<std::string>* looked) = 0;
  // Writes the food under its name in `language`, replacing its older files. With `expected` (the
  // identity of the file the editor opened, storage/checked_write.h) it refuses with
  // ChangedOnDiskError or GoneFromDiskError when the food's file is no longer that one.
  virtual Result<void> SaveFoodItem(const models::FoodItem& food, const std::string& language,
                                    const std::string& expected = {}) = 0;
  // Writes the menu (pruning its snapshot in place). A menu carrying a FileHash is checked as foods
  // are, against the file of `openedName` (its own name when empty).
  virtual Result<void> SaveMenu(models::Menu& menu, const std::string& openedName = {}) = 0;
  // Runs `job` on the prepared foods folder under the store lock, for work on many food files at once
  // (storage::FoodFilesBatch); the job answers what the call answers.
  virtual Result<void> WithFoodsFolder(
      const std::function<Result<void>(const std::string& dir, const nations::Catalog& nations)>& job) = 0;
  // A menu name not yet taken, made from `wanted`.
  virtual Result<std::string> UniqueMenuName(const std::string& wanted) = 0;
  // Looks at the foods folder, or at both folders (a listing and a stat of each file, reading only
  // what changed), and returns the data version.
  virtual Result<DataVersion> CheckDataVersion(Folders folders = Folders::kFoodsAndMenus) = 0;
  // Prepares the data folder and fails as a look would when either folder cannot be listed, reading
  // no file: a start checks the folders at once and leaves the loading to the first calls.
  virtual Result<void> CheckFolders() = 0;
};

// Prepares the data folder, removes stale temporary files of interrupted writes in its foods and
// menus folders (RemoveStaleTempFiles), and returns the XML file store of `folders`, which reads and
// writes nation codes with `nations`. `nations` must outlive the store.
Result<std::unique_ptr<Store>> Open(DataFolders folders, const nations::Catalog& nations);

}  // namespace corvane::storage
