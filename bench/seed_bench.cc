// Cost of seeding a data folder from a template archive, and of the check that runs before every
// load and save once the folders exist, against writing the same files directly.
#include <benchmark/benchmark.h>

#include <unistd.h>
#include <filesystem>
#include <fstream>

#include "apppaths/migrate.h"
#include "seed/archive.h"
#include "seed/seed.h"
#include "seed/test_archive.h"

namespace {

namespace fs = std::filesystem;
using corvane::seed::testing::ArchiveEntry;

const fs::path kDir = fs::temp_directory_path() / ("seed_bench_" + std::to_string(::getpid()));

// A food file of realistic size (about 1.3 KB).
std::string foodFile(int id) {
  std::string s =
      "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Food>\n  <Id>" + std::to_string(id) + "</Id>\n";
  for (const char* tag : {"Name.IT", "Name.EN", "Name.FR", "Name.DE", "Name.SP", "Name.ZH", "Name.JA",
                          "Name.AR", "Name.PT", "Name.HI", "Name.RU"}) {
    s += std::string("  <") + tag + ">Food number " + std::to_string(id) + "</" + tag + ">\n";
  }
  for (const char* tag :
       {"Kcal", "TotalFat", "SaturatedFat", "Proteins", "TotalCarbs", "Sugars", "Fibers", "Salt"}) {
    s += std::string("  <") + tag + ">" + std::to_string(id % 97) + ".5</" + tag + ">\n";
  }
  s += "  <Notes>Some notes about this food and where it comes from.</Notes>\n</Food>\n";
  return s;
}

std::vector<ArchiveEntry> foods(int n) {
  std::vector<ArchiveEntry> out;
  for (int i = 1; i <= n; ++i) out.push_back({"Food_" + std::to_string(i) + ".xml", foodFile(i)});
  return out;
}

void BM_ExtractArchive(benchmark::State& state) {
  int n = static_cast<int>(state.range(0));
  fs::create_directories(kDir);
  std::string archive = (kDir / "FoodTemplates.7z").string();
  corvane::seed::testing::WriteArchive(archive, foods(n));
  for (auto _ : state) {
    fs::remove_all(kDir / "data");
    if (!corvane::seed::ExtractArchive(archive, (kDir / "data" / "Foods").string()))
      state.SkipWithError("failed");
  }
  state.SetItemsProcessed(state.iterations() * n);
  fs::remove_all(kDir);
}

// Baseline: the same files written straight into the folder, no archive, no rename.
void BM_WriteFilesDirectly(benchmark::State& state) {
  int n = static_cast<int>(state.range(0));
  auto entries = foods(n);
  for (auto _ : state) {
    fs::remove_all(kDir / "data");
    fs::create_directories(kDir / "data" / "Foods");
    for (const auto& e : entries) std::ofstream(kDir / "data" / "Foods" / e.name) << e.content;
  }
  state.SetItemsProcessed(state.iterations() * n);
  fs::remove_all(kDir);
}

// What every load and save pays once the data folder is seeded and migrated.
void BM_RepeatedSeedAndMigrationCheck(benchmark::State& state) {
  fs::path app = kDir / "app", data = kDir / "data";
  fs::create_directories(app);
  corvane::seed::testing::WriteArchive((app / "FoodTemplates.7z").string(), foods(200));
  corvane::seed::testing::WriteArchive((app / "MenuTemplates.7z").string(), foods(20));
  corvane::seed::ExtractMissing(app.string(), data.string());
  corvane::apppaths::MigrateLegacy(app.string(), data.string(), "installed");
  for (auto _ : state) {
    benchmark::DoNotOptimize(corvane::seed::ExtractMissing(app.string(), data.string()));
    benchmark::DoNotOptimize(corvane::apppaths::MigrateLegacy(app.string(), data.string(), "installed"));
  }
  fs::remove_all(kDir);
}

BENCHMARK(BM_ExtractArchive)->Arg(200)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteFilesDirectly)->Arg(200)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RepeatedSeedAndMigrationCheck)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
