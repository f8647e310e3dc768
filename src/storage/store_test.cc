#include "storage/store.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <thread>

#include "base/fileio.h"
#include "base/temp_dir_for_test.h"
#include "storage/xml.h"

namespace corvane::storage {
namespace {

using models::FoodItem;
using models::Menu;

// Opens the store on a fresh data folder whose Foods and Menus folders preparing creates.
class StoreTest : public ::testing::Test {
 protected:
  Result<std::unique_ptr<Store>> Open() {
    DataFolders folders{
        .foods = [this]() -> Result<std::string> { return foodsDir; },
        .menus = [this]() -> Result<std::string> { return menusDir; },
        .prepare = [this]() -> Result<void> {
          std::filesystem::create_directories(foodsDir);
          std::filesystem::create_directories(menusDir);
          return {};
        },
    };
    return storage::Open(std::move(folders), nations::BuiltInCatalog());
  }

  TempDir data_;
  const std::string foodsDir = data_ / "Foods", menusDir = data_ / "Menus";
};

TEST_F(StoreTest, FoodsAndMenusThroughTheStore) {
  auto opened = Open();
  ASSERT_TRUE(opened.has_value()) << opened.error().message;
  Store& store = **opened;
  ASSERT_TRUE(std::filesystem::is_directory(foodsDir));
  ASSERT_TRUE(std::filesystem::is_directory(menusDir));
  for (const auto& e : std::filesystem::directory_iterator(foodsDir)) std::filesystem::remove(e.path());
  for (const auto& e : std::filesystem::directory_iterator(menusDir)) std::filesystem::remove(e.path());

  ASSERT_TRUE(store.SaveFoodItem({.Id = "1", .NameIT = "Mela", .NameEN = "Apple", .Kcal = 52}, "it"));
  EXPECT_TRUE(std::filesystem::exists(foodsDir + "/Mela_1.xml"));
  auto foods = store.LoadFoods();
  ASSERT_TRUE(foods.has_value());
  ASSERT_EQ(foods->size(), 1u);

  Menu m = models::NewMenu();
  m.Name = "Lunch";
  m.Meals["mtLunch"] = {{"1", 150}};
  ASSERT_TRUE(store.SaveMenu(m));
  EXPECT_EQ(*store.UniqueMenuName("lunch"), "lunch_1");
  auto menus = store.LoadMenus({{"1", foods->front()}});
  ASSERT_TRUE(menus.has_value());
  ASSERT_EQ(menus->size(), 1u);
  EXPECT_EQ(menus->front().Foods.size(), 1u);  // filled from the catalogue

  auto other = store.DeleteMenu("LUNCH");  // the store deletes exact names only
  EXPECT_TRUE(!other && other.error().IsNotFound());
  EXPECT_TRUE(store.DeleteMenu("Lunch"));
  EXPECT_TRUE(store.DeleteFood("1"));
  EXPECT_TRUE(store.LoadMenus({})->empty());
  EXPECT_TRUE(store.LoadFoods()->empty());
  EXPECT_TRUE(store.Close());
}

// A folder removed while the store is open is made again before the next save; deleting does not
// prepare, and finds nothing to remove.
TEST_F(StoreTest, FoldersGoneSinceOpeningArePreparedAgain) {
  auto opened = Open();
  ASSERT_TRUE(opened.has_value()) << opened.error().message;
  Store& store = **opened;
  std::filesystem::remove_all(foodsDir);
  std::filesystem::remove_all(menusDir);
  EXPECT_TRUE(store.DeleteFood("1"));
  EXPECT_FALSE(std::filesystem::exists(foodsDir));
  ASSERT_TRUE(store.SaveFoodItem({.Id = "1", .NameEN = "Apple"}, "en"));
  EXPECT_TRUE(std::filesystem::exists(foodsDir + "/Apple_1.xml"));
  Menu m = models::NewMenu();
  m.Name = "Lunch";
  ASSERT_TRUE(store.SaveMenu(m));
  EXPECT_EQ(store.LoadMenus({})->size(), 1u);
}

// Many saves and loads from several threads at once: every load sees only whole files, and the
// folders end with whole, readable files and no leftovers.
TEST_F(StoreTest, ConcurrentSavesAndLoadsKeepEveryFileWhole) {
  auto opened = Open();
  ASSERT_TRUE(opened.has_value()) << opened.error().message;
  Store& store = **opened;
  for (const auto& e : std::filesystem::directory_iterator(foodsDir)) std::filesystem::remove(e.path());
  for (const auto& e : std::filesystem::directory_iterator(menusDir)) std::filesystem::remove(e.path());

  constexpr int kThreads = 4, kRounds = 40;
  const std::string longNotes(20000, 'n');  // big files make a torn write visible
  std::atomic<int> failures{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int r = 0; r < kRounds; ++r) {
        // Ids shared between threads, renamed each round, so saves of one id race each other.
        const std::string id = std::to_string(r % 5);
        FoodItem f{.Id = id,
                   .NameEN = "Food " + std::to_string(t * 1000 + r),
                   .Kcal = double(r),
                   .Notes = longNotes};
        if (!store.SaveFoodItem(f, "en")) ++failures;
        Menu m = models::NewMenu();
        m.Name = "Menu " + std::to_string(r % 3);
        m.Meals["mtDinner"] = {{id, 100 + t}};
        m.Foods = {f};
        if (!store.SaveMenu(m)) ++failures;

        auto foods = store.LoadFoods();
        if (!foods) ++failures;
        for (const auto& loaded : foods.value_or(std::vector<FoodItem>{})) {
          if (loaded.Notes != longNotes) ++failures;
        }
        auto menus = store.LoadMenus({});
        if (!menus) ++failures;
        for (const auto& loaded : menus.value_or(std::vector<Menu>{})) {
          if (loaded.Foods.size() != 1 || loaded.Foods[0].Notes != longNotes) ++failures;
        }
      }
    });
  }
  for (auto& th : threads) th.join();
  EXPECT_EQ(failures.load(), 0);

  // One file per food id, three menus, all whole.
  auto foods = store.LoadFoods();
  ASSERT_TRUE(foods.has_value());
  EXPECT_EQ(foods->size(), 5u);
  EXPECT_EQ(store.LoadMenus({})->size(), 3u);
  for (const auto& dir : {foodsDir, menusDir}) {
    for (const auto& e : std::filesystem::directory_iterator(dir)) {
      EXPECT_EQ(e.path().extension(), ".xml") << e.path();
      auto data = ReadFile(e.path().string());
      ASSERT_TRUE(data.has_value());
      EXPECT_TRUE(parseXMLRoot(*data).has_value()) << e.path();
    }
  }
}

}  // namespace
}  // namespace corvane::storage
