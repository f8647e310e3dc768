// Opening the store on the data paths.
#include "app/data_store.h"

#include <atomic>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "apppaths/nations_file.h"
#include "apppaths/paths.h"
#include "apppaths/prepare.h"
#include "base/log.h"

namespace corvane::app {

namespace {

// True when the folder exists (a folder, or a link to one).
bool isFolder(const Result<std::string>& dir) {
  std::error_code ec;
  return dir && std::filesystem::is_directory(*dir, ec);
}

}  // namespace

storage::DataFolders DataPathFolders() {
  // Whether Foods and Menus were there at an earlier call. Once they were, a folder gone means it was
  // moved, deleted or unmounted while the program runs (by the user, a sync tool, a share going away):
  // the operations then fail with a clear error instead of making a new folder, seeded with the
  // templates, where the user's data was, so putting the folder back still works. The next start
  // prepares the data folder as usual.
  auto seen = std::make_shared<std::atomic<bool>>(false);
  // Whether the start-up log has said so since the folders were last all there.
  auto logged = std::make_shared<std::atomic<bool>>(false);
  return {
      .foods = apppaths::FoodsDir,
      .menus = apppaths::MenusDir,
      .prepare = [seen, logged]() -> Result<void> {
        if (seen->load()) {
          std::vector<std::string> gone;
          for (const auto& dir : {apppaths::FoodsDir(), apppaths::MenusDir()}) {
            if (!isFolder(dir)) gone.push_back(dir ? *dir : std::string("?"));
          }
          if (gone.empty()) {
            logged->store(false);
          } else if (!logged->exchange(true)) {
            LogStartup(
                fmt::format("data folder: {} gone while the program runs; nothing is made in its place",
                            fmt::join(gone, " and ")));
          }
          if (gone.size() == 2) {
            return Fail(Error(
                fmt::format("the data folder is gone (unmounted or moved?): neither Foods nor Menus is in {} "
                            "any more; nothing was written",
                            std::filesystem::path(gone.front()).parent_path().string()),
                std::make_error_code(std::errc::no_such_file_or_directory)));
          }
          if (gone.size() == 1) {
            return Fail(
                Error(fmt::format("the folder {} is gone (moved or deleted?) since the program started; "
                                  "nothing was written: put it back, or restart the program to make a "
                                  "new one",
                                  gone.front()),
                      std::make_error_code(std::errc::no_such_file_or_directory)));
          }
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
