// Fuzz target: a food table as the import reads it (encoding, delimiter, quoting, the guessed
// mapping, every cell), previewed and then imported as a dry run, which must write no food file.
#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "import/food_import.h"
#include "nations/nations.h"
#include "storage/store.h"

namespace {

namespace fs = std::filesystem;
using namespace corvane;

// One data folder for the whole run: dry runs leave it as it was.
struct Fixture {
  fs::path dir;
  std::unique_ptr<storage::Store> store;

  Fixture() {
    char pattern[] = "/tmp/corvane-fuzz-csv-XXXXXX";
    if (!mkdtemp(pattern)) __builtin_trap();
    dir = pattern;
    storage::DataFolders folders{
        .foods = [this]() -> Result<std::string> { return (dir / "Foods").string(); },
        .menus = [this]() -> Result<std::string> { return (dir / "Menus").string(); },
        .prepare = [this]() -> Result<void> {
          fs::create_directories(dir / "Foods");
          fs::create_directories(dir / "Menus");
          return {};
        },
    };
    auto opened = storage::Open(std::move(folders), nations::BuiltInCatalog());
    if (!opened) __builtin_trap();
    store = std::move(*opened);
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Fixture fixture;
  const std::string path = (fixture.dir / "table.csv").string();
  std::ofstream(path, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(data),
                                                                 static_cast<std::streamsize>(size));

  import::ImportOptions opts;
  opts.namesLang = "de";
  (void)import::PreviewImport(path, opts);
  opts.dryRun = true;
  (void)import::ImportFoods(*fixture.store, nations::BuiltInCatalog(), path, opts,
                            (fixture.dir / "batch.json").string());
  // A dry run writes neither a food nor a batch record.
  if (!fs::is_empty(fixture.dir / "Foods") || fs::exists(fixture.dir / "batch.json")) __builtin_trap();
  return 0;
}
