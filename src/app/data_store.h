// The store of this data folder: the XML file store opened on the data paths and their nations.
#pragma once

#include <memory>

#include "base/error.h"
#include "storage/store.h"

namespace corvane::app {

// The data paths as the store takes them: the foods and menus folders (resolved at each call) and
// PrepareDataDirectories, which refuses to make either folder again once it was there and has gone
// (moved, deleted or unmounted while the program runs): the operations fail until it is back.
storage::DataFolders DataPathFolders();

// Prepares the data folder (which may seed its Nations.json, so before the catalogue is first built)
// and opens the store on DataPathFolders with the data folder's catalogue (apppaths::TheCatalog).
Result<std::unique_ptr<storage::Store>> OpenDataStore();

}  // namespace corvane::app
