// Figures for the settings file and the interface strings: reads, updates, catalogue parse, string copies.
#include <benchmark/benchmark.h>

#include <unistd.h>
#include <filesystem>

#include "embed/embed.h"
#include "i18n/catalog.h"
#include "state/repository.h"

CORVANE_EMBED_DECLARE(locales)

namespace {

namespace fs = std::filesystem;
using corvane::state::Repository;

// A settings file as a long-used installation has it: full recent lists and the window geometry.
std::string typicalSettingsFile() {
  std::string path =
      (fs::temp_directory_path() / ("settings_bench_" + std::to_string(::getpid()) + ".json")).string();
  nlohmann::json foods = nlohmann::json::array(), menus = nlohmann::json::array();
  for (int i = 0; i < 40; ++i) {
    foods.push_back("food-" + std::to_string(i) + "-0123456789abcdef");
    menus.push_back("Menu number " + std::to_string(i));
  }
  Repository(path).UpdateState(
      {{"display_language", "it"},
       {"language_prompt_done", true},
       {"working_nation_codes", {"250", "276", "380"}},
       {"look_and_feel", "vivaldi"},
       {"recent_food_ids", foods},
       {"recent_menu_names", menus},
       {"window_geometry", {{"x", 10}, {"y", 20}, {"width", 1280}, {"height", 800}}}});
  return path;
}

void BM_LoadState(benchmark::State& state) {
  std::string path = typicalSettingsFile();
  Repository repo(path);
  for (auto _ : state) benchmark::DoNotOptimize(repo.LoadState());
  fs::remove(path);
}
BENCHMARK(BM_LoadState);

// Includes the flush to disk that makes the replacement crash-safe.
void BM_UpdateState(benchmark::State& state) {
  std::string path = typicalSettingsFile();
  Repository repo(path);
  int i = 0;
  for (auto _ : state)
    benchmark::DoNotOptimize(repo.UpdateState({{"look_and_feel", i++ % 2 ? "xp" : "vivaldi"}}));
  fs::remove(path);
}
BENCHMARK(BM_UpdateState);

void BM_BuildLocaleCatalog(benchmark::State& state) {
  for (auto _ : state)
    benchmark::DoNotOptimize(corvane::i18n::BuildCatalog(CORVANE_EMBED_BUNDLE(locales).Files()));
}
BENCHMARK(BM_BuildLocaleCatalog);

void BM_GetUIStrings(benchmark::State& state) {
  corvane::i18n::BuiltinCatalog();
  for (auto _ : state) benchmark::DoNotOptimize(corvane::i18n::GetUIStrings("auto", "de"));
}
BENCHMARK(BM_GetUIStrings);

}  // namespace

BENCHMARK_MAIN();
