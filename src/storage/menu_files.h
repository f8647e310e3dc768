// Menu files: one XML file per menu in the menus folder, named after the menu's name.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "base/error.h"
#include "models/menu.h"
#include "nations/nations.h"
#include "storage/file_remover.h"
#include "storage/folder_cache.h"

namespace corvane::storage {

// The snapshot foods of a menu file are read and written as food files are, with `nations` (see
// food_files.h); the read files are kept in one process-wide cache, so all callers in a process are
// to pass the same catalogue.

// The whole menu file (no XML declaration): name, date as dd/mm/yyyy, the six meals, the snapshot.
std::string MenuFileContent(const models::Menu& menu, const nations::Catalog& nations);

// Reads one menu file. Items whose food is neither in the file's snapshot nor in `catalog` are
// dropped; the snapshot is completed from the catalogue and pruned to the foods the meals use.
// Fails on an empty file ("empty menu file: %s"), a file without element ("invalid menu file: %s"),
// a file with no usable name ("menu name missing: %s") and malformed XML.
Result<models::Menu> parseMenuFile(const std::string& path, const models::FoodCatalog& catalog,
                                   const nations::Catalog& nations);

// Every readable menu file (*.xml in any letter case) of `dir`, sorted by lower-cased name. Files that
// fail to read are left out. A missing folder gives no menus. With Listing::kLastSeen, the files the
// last look at `dir` found (see ProbeMenusDir). `looked`, when given, receives every id the menus
// looked up in `catalog` (found there or not): the menus change with the catalogue only through these.
Result<std::vector<models::Menu>> LoadMenusFromDir(const std::string& dir, const models::FoodCatalog& catalog,
                                                   const nations::Catalog& nations,
                                                   Listing listing = Listing::kFresh,
                                                   std::set<std::string>* looked = nullptr);

// The catalogue food of an id, or null: what a menu takes for a food missing from its snapshot.
using FoodLookup = std::function<const models::FoodItem*(const std::string& id)>;

// How the menu files changed: the files whose menu left (the file gone, or no readable menu now),
// then the files that hold a menu new or changed, with that menu resolved as a load resolves it.
struct MenusDelta {
  std::vector<std::string> gone;
  std::vector<std::pair<std::string, models::Menu>> changed;
};

// What a holder of loaded menus knows of their files, so the next refresh can read only the menus
// whose files changed. One per holder; not thread-safe (the holder's lock guards it).
class MenusFollower {
 public:
  void Reset() {
    dir_.clear();
    mark_ = 0;
  }

 private:
  friend Result<std::vector<models::Menu>> LoadMenusFollowed(const std::string&, const FoodLookup&,
                                                             const nations::Catalog&, std::set<std::string>*,
                                                             std::vector<std::string>*, MenusFollower&);
  friend std::optional<MenusDelta> FollowMenusInDir(const std::string&, const FoodLookup&,
                                                           MenusFollower&, std::set<std::string>*);
  std::string dir_;  // "" when following nothing
  std::uint64_t mark_ = 0;
};

// The menus LoadMenusFromDir gives of the files the last look at `dir` found (Listing::kLastSeen),
// with `lookup` for the catalogue, and in `paths` the file of each, in the same order; `follower`
// follows them from now on (FollowMenusInDir).
Result<std::vector<models::Menu>> LoadMenusFollowed(const std::string& dir, const FoodLookup& lookup,
                                                    const nations::Catalog& nations,
                                                    std::set<std::string>* looked,
                                                    std::vector<std::string>* paths, MenusFollower& follower);

// The menu files of `dir` changed since `follower` last loaded or followed them, as the last look
// found them; their menus take missing foods through `lookup` and add the ids looked up to `looked`.
// Nothing when the follower follows another folder or none, or the parse cache forgot too much.
std::optional<MenusDelta> FollowMenusInDir(const std::string& dir, const FoodLookup& lookup,
                                           MenusFollower& follower, std::set<std::string>* looked);

// Brings the cache of read menu files in step with `dir` without resolving any menu.
Result<void> ProbeMenusDir(const std::string& dir, const nations::Catalog& nations);
// Grows whenever a look at a menus folder found a file new, changed or gone (see FolderCache).
std::uint64_t MenuFilesChanges();

// Prunes the menu's snapshot (changing the caller's menu) and writes its file atomically: the file
// named for the menu, or when that holds another menu (two names cleaned to one file name), the next
// free "<stem>_2.xml", ... Then removes the menu's other files (a legacy "<name>.xml", say): only
// files whose stored name is exactly the menu's trimmed name. Content over kMaxDataFileBytes is
// refused (std::errc::file_too_large) and nothing is written. When the menu carries a FileHash, the
// save refuses (see WriteFileChecked) unless the file of `openedName` (the menu's own name when
// empty) is still the one the editor opened.
Result<void> SaveMenuToDir(const std::string& dir, models::Menu& menu, const nations::Catalog& nations,
                           const std::string& openedName = {});

// Removes every menu file whose stored name (its <Name>, else its file name's stem; trimmed) is
// exactly the trimmed `name`; a file name alone never stands in for a menu. Fails with an error
// whose IsNotFound() is true when no file holds the name, and when one of them could not be removed
// (the others are still tried); a blank name does nothing. Each file goes through `remove`.
Result<void> DeleteMenuFileInDir(const std::string& dir, const std::string& name,
                                 const nations::Catalog& nations,
                                 const FileRemover& remove = RemovePermanently);

// The display name of a menu file: its trimmed <Name>, else the file name without extension.
Result<std::string> peekMenuDisplayName(const std::string& path, const nations::Catalog& nations);

// The name keys (models::NameKey) of the display names of the menu files in `dir`.
Result<std::set<std::string>> listMenuDisplayNames(const std::string& dir, const nations::Catalog& nations);

// `wanted` when no menu of `dir` has the same name (models::SameName), else "wanted_1", "wanted_2",
// ..., with the end of `wanted` cut so the result stays within models::kMaxNameChars.
Result<std::string> UniqueMenuNameInDir(const std::string& dir, const std::string& wanted,
                                        const nations::Catalog& nations);

}  // namespace corvane::storage
