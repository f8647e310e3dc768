// Opening the store on the data paths.
#include "app/data_store.h"

#include "apppaths/nations_file.h"
#include "apppaths/paths.h"
#include "apppaths/prepare.h"

namespace corvane::app {

storage::DataFolders DataPathFolders() {
  return {
      .foods = apppaths::FoodsDir,
      .menus = apppaths::MenusDir,
      .prepare = []() -> Result<void> {
        if (auto prepared = apppaths::PrepareDataDirectories(); !prepared) return Fail(prepared.error());
        return {};
      },
  };
}

Result<std::unique_ptr<storage::Store>> OpenDataStore() {
  if (auto prepared = apppaths::PrepareDataDirectories(); !prepared) return Fail(prepared.error());
  return storage::Open(DataPathFolders(), apppaths::TheCatalog());
}

}  // namespace corvane::app
