// Loading a large data folder (10,000 foods, 1,000 menus) against the floor of merely reading the same
// files and tokenizing them with expat. Run by hand: build/bench/load_bench
#include <benchmark/benchmark.h>
#include <expat.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "apppaths/paths.h"
#include "base/fileio.h"
#include "models/menu.h"
#include "storage/file_names.h"
#include "storage/food_files.h"
#include "storage/menu_files.h"
#include "storage/store.h"

namespace {

namespace fs = std::filesystem;
using namespace corvane;

constexpr int kFoods = 10000, kMenus = 1000, kItemsPerMenu = 12;

// The generated data folder, made once per run and removed at exit.
struct DataFolder {
  std::string app, foods, menus;

  DataFolder() {
    std::string tmpl = (fs::temp_directory_path() / "corvane-bench-XXXXXX").string();
    app = ::mkdtemp(tmpl.data());
    apppaths::SetAppDirOverride(app);
    (void)apppaths::PrepareDataDirectories();
    foods = *apppaths::FoodsDir();
    menus = *apppaths::MenusDir();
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
                            storage::FoodFileContent(f));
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
      (void)storage::SaveMenuToDir(menus, menu);
    }
  }
  ~DataFolder() {
    std::error_code ec;
    fs::remove_all(app, ec);
  }
};

DataFolder& Data() {
  static DataFolder data;
  return data;
}

// Reads every .xml file of `dir` and runs expat over it with empty handlers; returns bytes read.
std::size_t TokenizeFolder(const std::string& dir) {
  std::size_t bytes = 0;
  for (const auto& e : fs::directory_iterator(dir)) {
    auto data = ReadFile(e.path().string());
    if (!data) continue;
    bytes += data->size();
    XML_Parser p = XML_ParserCreate("UTF-8");
    XML_SetElementHandler(
        p, [](void*, const XML_Char*, const XML_Char**) {}, [](void*, const XML_Char*) {});
    XML_SetCharacterDataHandler(p, [](void*, const XML_Char*, int) {});
    XML_Parse(p, data->data(), static_cast<int>(data->size()), XML_TRUE);
    XML_ParserFree(p);
  }
  return bytes;
}

void BM_LoadFoods(benchmark::State& state) {
  Data();
  for (auto _ : state) {
    auto foods = storage::LoadFoods();
    if (!foods || foods->size() < kFoods) state.SkipWithError("load failed");
    benchmark::DoNotOptimize(foods);
  }
  state.SetItemsProcessed(state.iterations() * kFoods);
}
BENCHMARK(BM_LoadFoods)->Unit(benchmark::kMillisecond);

void BM_TokenizeFoodsFloor(benchmark::State& state) {
  auto& d = Data();
  for (auto _ : state) benchmark::DoNotOptimize(TokenizeFolder(d.foods));
  state.SetItemsProcessed(state.iterations() * kFoods);
}
BENCHMARK(BM_TokenizeFoodsFloor)->Unit(benchmark::kMillisecond);

void BM_LoadMenus(benchmark::State& state) {
  Data();
  models::FoodCatalog catalog;
  auto foods = storage::LoadFoods();
  if (foods) {
    for (auto& f : *foods) catalog.emplace(f.Id, f);
  }
  for (auto _ : state) {
    auto menus = storage::LoadMenus(catalog);
    if (!menus || menus->size() < kMenus) state.SkipWithError("load failed");
    benchmark::DoNotOptimize(menus);
  }
  state.SetItemsProcessed(state.iterations() * kMenus);
}
BENCHMARK(BM_LoadMenus)->Unit(benchmark::kMillisecond);

void BM_TokenizeMenusFloor(benchmark::State& state) {
  auto& d = Data();
  for (auto _ : state) benchmark::DoNotOptimize(TokenizeFolder(d.menus));
  state.SetItemsProcessed(state.iterations() * kMenus);
}
BENCHMARK(BM_TokenizeMenusFloor)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
