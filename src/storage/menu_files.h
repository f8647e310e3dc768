// Menu files: one XML file per menu in the menus folder, named after the menu's name.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "base/error.h"
#include "models/menu.h"
#include "nations/nations.h"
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
// last look at `dir` found (see ProbeMenusDir).
Result<std::vector<models::Menu>> LoadMenusFromDir(const std::string& dir, const models::FoodCatalog& catalog,
                                                   const nations::Catalog& nations,
                                                   Listing listing = Listing::kFresh);

// Brings the cache of read menu files in step with `dir` without resolving any menu.
Result<void> ProbeMenusDir(const std::string& dir, const nations::Catalog& nations);
// Grows whenever a look at a menus folder found a file new, changed or gone (see FolderCache).
std::uint64_t MenuFilesChanges();

// Prunes the menu's snapshot (changing the caller's menu), writes its file atomically, and removes the
// menu's legacy file "<name>.xml" when that is another file. When the menu carries a FileHash, the
// save refuses (see WriteFileChecked) unless the file of `openedName` (the menu's own name when
// empty) is still the one the editor opened.
Result<void> SaveMenuToDir(const std::string& dir, models::Menu& menu, const nations::Catalog& nations,
                           const std::string& openedName = {});

// Removes the file of `name`, its legacy file, and every menu file whose stored name equals `name`
// without regard to letter case. Fails when one of them exists but could not be removed (the others
// are still tried); a blank name does nothing.
Result<void> DeleteMenuFileInDir(const std::string& dir, const std::string& name,
                                 const nations::Catalog& nations);

// The display name of a menu file: its trimmed <Name>, else the file name without extension.
Result<std::string> peekMenuDisplayName(const std::string& path, const nations::Catalog& nations);

// The lower-cased trimmed display names of the menu files in `dir`.
Result<std::set<std::string>> listMenuDisplayNames(const std::string& dir, const nations::Catalog& nations);

// `wanted` when no menu of `dir` has that name (in any letter case), else "wanted_1", "wanted_2", ...
Result<std::string> UniqueMenuNameInDir(const std::string& dir, const std::string& wanted,
                                        const nations::Catalog& nations);

}  // namespace corvane::storage
