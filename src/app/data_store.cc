// Opening the store on the data paths.
#include "app/data_store.h"

#include <atomic>
#include <filesystem>
#include <memory>

#include <fmt/format.h>

#include "apppaths/nations_file.h"
#include "apppaths/paths.h"
#include "apppaths/prepare.h"

namespace corvane::app {

namespace {

// True when the folder exists (a folder, or a link to one).
bool isFolder(const Result<std::string>& dir) {
  std::error_code ec;
  return dir && std::filesystem::is_directory(*dir, ec);
}

}  // namespace

storage::DataFolders DataPathFolders() {
  // Whether Foods and Menus were both there at an earlier call. Once they were, both gone at once
  // means the data folder itself went away (a share unmounted, a sync tool moving the folder): the
  // operations then fail with a clear error instead of making new empty folders, seeded with the
  // templates, where the data was. One folder gone alone is prepared again as before.
  auto seen = std::make_shared<std::atomic<bool>>(false);
  return {
      .foods = apppaths::FoodsDir,
      .menus = apppaths::MenusDir,
      .prepare = [seen]() -> Result<void> {
        const auto foods = apppaths::FoodsDir();
        const bool foodsThere = isFolder(foods);
        const bool menusThere = isFolder(apppaths::MenusDir());
        if (seen->load() && !foodsThere && !menusThere) {
          return Fail(
              Error(fmt::format("the data folder is gone (unmounted or moved?): neither Foods nor Menus "
                                "is in {} any more; nothing was written",
                                foods ? std::filesystem::path(*foods).parent_path().string() : "it"),
                    std::make_error_code(std::errc::no_such_file_or_directory)));
        }
        if (auto prepared = apppaths::PrepareDataDirectories(); !prepared) return Fail(prepared.error());
        seen->store(true);
        return {};
      },
  };
}

Result<std::unique_ptr<storage::Store>> OpenDataStore() {
  if (auto prepared = apppaths::PrepareDataDirectories(); !prepared) return Fail(prepared.error());
  return storage::Open(DataPathFolders(), apppaths::TheCatalog());
}

}  // namespace corvane::app
