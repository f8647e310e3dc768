// The generated data folder the storage and bridge benchmarks share: 10,000 foods and 1,000 menus
// of 12 items each, made once per run in a temporary folder and removed at exit.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "apppaths/nations_file.h"
#include "apppaths/paths.h"
#include "apppaths/prepare.h"
#include "base/fileio.h"
#include "models/menu.h"
#include "storage/file_names.h"
#include "storage/food_files.h"
#include "storage/menu_files.h"

namespace bench_data {

namespace fs = std::filesystem;
using namespace corvane;

constexpr int kFoods = 10000, kMenus = 1000, kItemsPerMenu = 12;

// The generated data folder, made once per run and removed at exit. Generating takes a minute or
// more: with CORVANE_BENCH_DATA naming a folder, the folder is made there once and kept for the
// next runs.
struct DataFolder {
  std::string app, foods, menus;
  bool keep = false;

  DataFolder() {
    const char* kept = std::getenv("CORVANE_BENCH_DATA");
    keep = kept != nullptr && *kept != '\0';
    bool reuse = false;
    if (keep) {
      app = kept;
      reuse = fs::exists(fs::path(app) / "complete");
      fs::create_directories(app);
    } else {
      std::string tmpl = (fs::temp_directory_path() / "corvane-bench-XXXXXX").string();
      app = ::mkdtemp(tmpl.data());
    }
    apppaths::SetAppDirOverride(app);
    (void)apppaths::PrepareDataDirectories();
    foods = *apppaths::FoodsDir();
    menus = *apppaths::MenusDir();
    if (!reuse) generate();
  }
  ~DataFolder() {
    if (keep) return;
    std::error_code ec;
    fs::remove_all(app, ec);
  }

 private:
  void generate() {
    std::vector<models::FoodItem> all;
    for (int i = 0; i < kFoods; ++i) {
      models::FoodItem f{.Id = std::to_string(1700000000000 + i),
                         .NameIT = "Alimento " + std::to_string(i),
                         .NameEN = "Food number " + std::to_string(i),
                         .NameFR = "Aliment " + std::to_string(i),
                         .Brand = i % 3 ? "Brand " + std::to_string(i % 50) : "",
                         .Kcal = 50 + i % 400 + 0.5,
                         .TotalFat = (i % 30) * 0.7,
                         .SaturatedFat = (i % 10) * 0.3,
                         .Proteins = (i % 25) * 1.1,
                         .TotalCarbs = (i % 60) * 0.9,
                         .Sugars = (i % 20) * 0.4,
                         .Fibers = (i % 8) * 0.6,
                         .Salt = (i % 5) * 0.05,
                         .Vegan = i % 2 == 0,
                         .DefaultQuantity = 100 + i % 5 * 10,
                         .Notes = i % 7 ? "" : "Some notes about this food",
                         .NationCodes = {"380", "250"}};
      // Written directly: a save also scans the folder for older files of the id, which would make
      // generating the folder quadratic.
      (void)WriteFileAtomic(foods + "/" + storage::FoodFileBaseName(f.NameEN, f.Id),
                            storage::FoodFileContent(f, apppaths::TheCatalog()));
      all.push_back(std::move(f));
    }
    for (int m = 0; m < kMenus; ++m) {
      models::Menu menu = models::NewMenu();
      menu.Name = "Menu " + std::to_string(m);
      for (int k = 0; k < kItemsPerMenu; ++k) {
        const auto& f = all[static_cast<std::size_t>((m * 37 + k * 101) % kFoods)];
        menu.Meals[std::string(models::kMealTypes[static_cast<std::size_t>(k % 6)].code)].push_back(
            {f.Id, 120});
        models::UpsertFood(menu, f);
      }
      (void)storage::SaveMenuToDir(menus, menu, apppaths::TheCatalog());
    }
    (void)WriteFileAtomic(app + "/complete", "");
  }
};

inline DataFolder& Data() {
  static DataFolder data;
  return data;
}

}  // namespace bench_data
