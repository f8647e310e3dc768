// The bridge's catalogue operations at 10,000 foods and 1,000 menus, as the page calls them (argument
// decoding and answer encoding included), against the floor of listing and stat-ing both folders.
// Native side only: bench/webview_bench.mjs adds the web view. Run by hand: build/bench/bridge_bench
#include <benchmark/benchmark.h>
#include <sys/stat.h>

#include <dirent.h>

#include <map>
#include <memory>
#include <string>

#include "app/bridge.h"
#include "app/script_api.h"
#include "bench_data.h"
#include "storage/folder_watch.h"

namespace {

using namespace corvane;
using bench_data::Data;

// One bridge over the generated folder and its bound operations by name.
struct Program {
  std::unique_ptr<app::Bridge> bridge;
  std::map<std::string, app::CallHandler> ops;

  Program() {
    Data();
    bridge = std::move(*app::Bridge::New(false));
    for (auto& op : app::BoundOperations(*bridge, nullptr)) ops.emplace(op.name, std::move(op.handler));
  }
  app::CallResult Call(const std::string& name, const std::string& args = "[]") { return ops.at(name)(args); }
};

Program& Prog() {
  static Program program;
  return program;
}

std::size_t ListStat(const std::string& dir) {
  std::size_t n = 0;
  DIR* d = ::opendir(dir.c_str());
  if (d == nullptr) return 0;
  while (dirent* e = ::readdir(d)) {
    struct stat st {};
    if (::fstatat(::dirfd(d), e->d_name, &st, 0) == 0) n += static_cast<std::size_t>(st.st_size);
  }
  ::closedir(d);
  return n;
}

void BM_ListStatFloor(benchmark::State& state) {
  auto& d = Data();
  for (auto _ : state) benchmark::DoNotOptimize(ListStat(d.foods) + ListStat(d.menus));
}
BENCHMARK(BM_ListStatFloor)->Unit(benchmark::kMillisecond);

void BM_GetFoods(benchmark::State& state) {
  auto& p = Prog();
  for (auto _ : state) benchmark::DoNotOptimize(p.Call("get_foods"));
}
BENCHMARK(BM_GetFoods)->Unit(benchmark::kMillisecond);

void BM_GetMenus(benchmark::State& state) {
  auto& p = Prog();
  for (auto _ : state) benchmark::DoNotOptimize(p.Call("get_menus"));
}
BENCHMARK(BM_GetMenus)->Unit(benchmark::kMillisecond);

// What the page does after a save: the save, then both lists.
void BM_SaveAndRefresh(benchmark::State& state) {
  auto& p = Prog();
  const std::string id = std::to_string(1700000000000 + 5000);
  int kcal = 1;
  for (auto _ : state) {
    std::string food = R"({"id":")" + id + R"(","name_en":"Food number 5000","kcal":)" + std::to_string(kcal++) + "}";
    benchmark::DoNotOptimize(p.Call("save_food", "[" + food + ",\"" + id + "\"]"));
    benchmark::DoNotOptimize(p.Call("get_foods"));
    benchmark::DoNotOptimize(p.Call("get_menus"));
  }
}
BENCHMARK(BM_SaveAndRefresh)->Unit(benchmark::kMillisecond);

// What the page does after a save today: the save, then the changes since the versions it holds.
// Arg 1: the folders are watched, so a look stats only what changed; 0: every look lists and stats
// each folder whole (where the kernel cannot report changes).
void BM_SaveAndChanges(benchmark::State& state) {
  auto& p = Prog();
  storage::SetFolderWatching(state.range(0) != 0);
  const std::string id = std::to_string(1700000000000 + 5000);
  int kcal = 1;
  auto versions = [](const std::string& text) {
    auto answer = nlohmann::json::parse(text);
    return nlohmann::json{{"foods", answer["foods"]["version"]}, {"menus", answer["menus"]["version"]}}.dump();
  };
  std::string held = versions(p.Call("get_changes", "[null]").json);
  for (auto _ : state) {
    std::string food = R"({"id":")" + id + R"(","name_en":"Food number 5000","kcal":)" + std::to_string(kcal++) + "}";
    benchmark::DoNotOptimize(p.Call("save_food", "[" + food + ",\"" + id + "\"]"));
    auto answer = p.Call("get_changes", "[" + held + "]");
    state.PauseTiming();
    held = versions(answer.json);
    state.ResumeTiming();
    benchmark::DoNotOptimize(answer);
  }
  storage::SetFolderWatching(true);
}
BENCHMARK(BM_SaveAndChanges)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// A call that finds nothing changed: the look at both folders and the answer.
void BM_ChangesWhenNothingChanged(benchmark::State& state) {
  auto& p = Prog();
  storage::SetFolderWatching(state.range(0) != 0);
  auto answer = nlohmann::json::parse(p.Call("get_changes", "[null]").json);
  const std::string held =
      nlohmann::json{{"foods", answer["foods"]["version"]}, {"menus", answer["menus"]["version"]}}.dump();
  for (auto _ : state) benchmark::DoNotOptimize(p.Call("get_changes", "[" + held + "]"));
  storage::SetFolderWatching(true);
}
BENCHMARK(BM_ChangesWhenNothingChanged)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
