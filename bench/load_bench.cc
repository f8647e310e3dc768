// Loading a large data folder (10,000 foods, 1,000 menus) against the floor of merely reading the same
// files and tokenizing them with expat. Run by hand: build/bench/load_bench
#include <benchmark/benchmark.h>
#include <expat.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "app/data_store.h"
#include "base/fileio.h"
#include "bench_data.h"
#include "storage/food_files.h"
#include "storage/menu_files.h"
#include "storage/store.h"

namespace {

namespace fs = std::filesystem;
using namespace corvane;
using bench_data::Data;
using bench_data::kFoods;
using bench_data::kMenus;

// The store on the generated data folder, opened once, as the program opens it.
storage::Store& DataStore() {
  Data();
  static const std::unique_ptr<storage::Store> store = [] {
    auto opened = app::OpenDataStore();
    if (!opened) std::abort();
    return std::move(*opened);
  }();
  return *store;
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
  storage::Store& store = DataStore();
  for (auto _ : state) {
    auto foods = store.LoadFoods();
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
  storage::Store& store = DataStore();
  models::FoodCatalog catalog;
  auto foods = store.LoadFoods();
  if (foods) {
    for (auto& f : *foods) catalog.emplace(f.Id, f);
  }
  for (auto _ : state) {
    auto menus = store.LoadMenus(catalog);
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
