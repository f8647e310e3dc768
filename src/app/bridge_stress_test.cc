// Many mixed calls from 8 threads against one data folder: nothing lost, nothing torn, every answer
// in the result convention. Also built under ThreadSanitizer by test.sh.
#include <map>
#include <random>
#include <thread>

#include "app/bridge_test_util.h"

namespace corvane::app::testing {
namespace {

using nlohmann::json;

// Drives one bridge from several threads at once and checks it against a model kept on the side.
// Each worker draws random operations, sends them through Raw and records in its own Owned entry
// what its foods and menus should now be; some calls read the lists back and compare. The bridge,
// operation table and fake window are shared, while each thread writes only its own record and
// failure list. After the join, a reopened bridge's lists are compared with the records combined.
constexpr int kThreads = 8;
constexpr int kCallsPerThread = 250;

class BridgeStressTest : public BridgeTest {};

// What one thread owns: its foods (id -> kcal) and menus (name -> grams of its one line).
struct Owned {
  std::map<std::string, double> foods;
  std::map<std::string, int> menus;
};

TEST_F(BridgeStressTest, MixedCallsFromManyThreadsLoseNothing) {
  // Set before the threads start, because SaveFileDialog calls it without holding the window's
  // mutex and several exports may run it at once.
  window_.answer = [this](const std::string& proposed) {
    return Result<std::string>((DataDir() / ("export-" + proposed)).string());
  };
  std::vector<Owned> owned(kThreads);
  std::vector<std::string> failures[kThreads];

  auto worker = [&](int t) {
    // Seeds 1234 to 1241 give each thread its own repeatable number stream; how the threads
    // interleave still varies between runs.
    std::mt19937 rng(1234 + t);
    Owned& mine = owned[t];
    auto fail = [&](const std::string& what) { failures[t].push_back(what); };
    // Every answer must be status 0 and, for text, one of the convention's forms without an error.
    auto call = [&](const std::string& name, const json& args) -> json {
      // Raw rather than Call, whose throwing parse would end the whole process if the exception
      // left a worker thread.
      CallResult r = Raw(name, args.dump());
      if (r.status != 0) {
        fail(name + " status " + r.json);
        return nullptr;
      }
      json v = json::parse(r.json, nullptr, false);
      if (v.is_discarded()) fail(name + " answered invalid JSON");
      if (v.is_string() && v.get<std::string>().starts_with("ERROR:"))
        fail(name + " -> " + v.get<std::string>());
      return v;
    };
    auto callText = [&](const std::string& name, const json& args) -> std::string {
      json v = call(name, args);
      if (!v.is_string()) fail(name + " answered no text");
      return v.is_string() ? v.get<std::string>() : std::string();
    };
    auto pick = [&](const auto& map) {
      auto it = map.begin();
      // The map must not be empty: size() - 1 would wrap to the largest size_t and the range would
      // run past the end.
      std::advance(it, std::uniform_int_distribution<size_t>(0, map.size() - 1)(rng));
      return it->first;
    };
    std::string prefix = "T" + std::to_string(t) + "-";

    for (int i = 0; i < kCallsPerThread; ++i) {
      int op = std::uniform_int_distribution<int>(0, 11)(rng);
      // Differs on each call of a thread, so a stale value is recognisable: call 17 of thread 3
      // gives 17.3.
      double kcal = i + t / 10.0;
      // Each thread keeps a few foods and menus alive, so the folder stays small and every kind of
      // change keeps happening.
      if (mine.foods.empty() || (op <= 1 && mine.foods.size() < 4)) {  // new food
        std::string id = callText("save_food", {Food(prefix + "food" + std::to_string(i), kcal), ""});
        if (mine.foods.contains(id)) fail("food id handed out twice: " + id);
        mine.foods[id] = kcal;
      } else if (op <= 1) {
        std::string id = pick(mine.foods);
        if (call("delete_food", {id}) != "OK") fail("delete_food");
        mine.foods.erase(id);
      } else if (op == 2) {  // edit one of mine
        std::string id = pick(mine.foods);
        // The object carries the id "x" while the second argument names the food to edit; the
        // answer must be the latter.
        if (call("save_food", {Food(prefix + "edited", kcal, "x"), id}) != id) fail("edit changed the id");
        mine.foods[id] = kcal;
      } else if (op == 3 && mine.menus.size() < 3) {  // new menu using one of my foods
        std::string name = prefix + "menu" + std::to_string(i);
        if (call("save_menu", {Menu(name, {{pick(mine.foods), i}}), "", true}) != name)
          fail("save_menu name");
        mine.menus[name] = i;
      } else if (op == 3) {
        std::string name = pick(mine.menus);
        if (call("delete_menu", {name}) != "OK") fail("delete_menu");
        mine.menus.erase(name);
      } else if (op == 4 && !mine.menus.empty()) {  // rename one of mine
        std::string old = pick(mine.menus);
        std::string name = prefix + "renamed" + std::to_string(i);
        if (call("save_menu", {Menu(name, {{pick(mine.foods), i}}), old, false}) != name) fail("rename");
        mine.menus.erase(old);
        mine.menus[name] = i;
      } else if (op == 5) {
        call("get_nations", json::array());
        call("get_meal_types", json::array());
        call("get_ui_strings", {"", ""});
      } else if (op == 6) {  // my foods as I left them
        json foods = call("get_foods", json::array());
        if (!foods.is_array()) {
          fail("get_foods not a list");
          continue;
        }
        size_t seen = 0;
        for (const auto& f : foods) {
          // The list also holds other threads' foods, which change meanwhile, so only ids in this
          // thread's record are compared; an unknown id under its own prefix must be a food it
          // deleted.
          auto it = mine.foods.find(f["id"].get<std::string>());
          if (it == mine.foods.end()) {
            if (f["name_en"].get<std::string>().starts_with(prefix)) fail("deleted food listed");
            continue;
          }
          ++seen;
          if (f["kcal"].get<double>() != it->second) fail("food lost its last edit");
        }
        if (seen != mine.foods.size()) fail("food lost");
      } else if (op == 7) {  // my menus as I left them
        json menus = call("get_menus", json::array());
        if (!menus.is_array()) {
          fail("get_menus not a list");
          continue;
        }
        size_t seen = 0;
        for (const auto& m : menus) {
          auto it = mine.menus.find(m["name"].get<std::string>());
          if (it == mine.menus.end()) continue;
          ++seen;
          if (m["meals"]["mtBreakfast"][0]["quantity"] != it->second) fail("menu lost its last save");
        }
        if (seen != mine.menus.size()) fail("menu lost");
      } else if (op == 8) {
        // Every thread overwrites the same setting, each time with two foods, so the size checked
        // at the end holds whichever save came last.
        call("save_recent_lists", {{prefix + "a", prefix + "b"}, json::array()});
        call("get_ui_preferences", json::array());
      } else if (op == 9) {
        call("set_look_and_feel", {t % 2 ? "xp" : "vivaldi"});
        call("get_app_settings", json::array());
      } else if (!mine.menus.empty()) {
        // Ops 10 and 11 export; op 4 without menus passes every branch and does nothing.
        std::string result = callText("export_menu", {pick(mine.menus)});
        if (!result.starts_with("OK:")) fail("export_menu " + result);
      }
    }
  };

  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) threads.emplace_back(worker, t);
  for (auto& th : threads) th.join();
  for (int t = 0; t < kThreads; ++t) {
    // front() runs only when the expectation fails, so it is not called on an empty list.
    EXPECT_TRUE(failures[t].empty()) << "thread " << t << ": " << failures[t].size() << " failures, first "
                                     << failures[t].front();
  }

  // A fresh bridge on the same folder finds exactly what the threads left.
  Open(false);
  // Open destroyed the old bridge first, so these lists cannot come from its memory.
  std::map<std::string, double> foods;
  for (const auto& f : Call("get_foods")) foods[f["id"]] = f["kcal"];
  std::map<std::string, int> menus;
  for (const auto& m : Call("get_menus")) menus[m["name"]] = m["meals"]["mtBreakfast"][0]["quantity"];
  std::map<std::string, double> wantFoods;
  std::map<std::string, int> wantMenus;
  for (const auto& o : owned) {
    wantFoods.insert(o.foods.begin(), o.foods.end());
    wantMenus.insert(o.menus.begin(), o.menus.end());
  }
  // Whole-map equality catches a missing entry, a leftover one and an outdated value alike.
  EXPECT_EQ(foods, wantFoods);
  EXPECT_EQ(menus, wantMenus);

  json settings = Settings();
  ASSERT_TRUE(settings.is_object());
  EXPECT_EQ(settings["recent_food_ids"].size(), 2u);
  EXPECT_TRUE(settings["look_and_feel"] == "xp" || settings["look_and_feel"] == "vivaldi");
}

}  // namespace
}  // namespace corvane::app::testing
