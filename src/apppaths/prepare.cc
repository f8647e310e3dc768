// Preparing the data folder: creating it, seeding it, migrating an older layout into it.
#include "apppaths/prepare.h"

#include <mutex>

#include "apppaths/migrate.h"
#include "apppaths/paths.h"
#include "base/fileio.h"
#include "seed/seed.h"

namespace corvane::apppaths {
namespace {

// Serialises PrepareDataDirectories so two callers never seed or migrate the same folders at once.
// Taken before the deployment-mode lock (through DataDir), never after it; any thread; lives for
// the process.
std::mutex prepareMutex;

}  // namespace

Result<std::string> PrepareDataDirectories() {
  std::lock_guard lock(prepareMutex);
  auto dataDir = DataDir();
  if (!dataDir) return Fail(dataDir.error());
  if (auto made = MakeDirs(*dataDir); !made) return Fail(made.error());
  if (auto seeded = seed::ExtractMissing(AppDir(), *dataDir); !seeded) return Fail(seeded.error());
  if (auto migrated = MigrateLegacyData(); !migrated) return Fail(migrated.error());
  for (auto dir : {FoodsDir(), MenusDir()}) {
    if (!dir) return Fail(dir.error());
    if (auto made = MakeDirs(*dir); !made) return Fail(made.error());
  }
  return *dataDir;
}

}  // namespace corvane::apppaths
