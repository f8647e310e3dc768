#include "import/food_import.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "base/temp_dir_for_test.h"
#include "import/csv_export.h"
#include "nations/nations.h"

namespace corvane::import {
namespace {

using models::FoodItem;

class FoodImportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    storage::DataFolders folders{
        .foods = [this]() -> Result<std::string> { return foodsDir(); },
        .menus = [this]() -> Result<std::string> { return dir_ / "Menus"; },
        .prepare = [this]() -> Result<void> {
          std::filesystem::create_directories(foodsDir());
          std::filesystem::create_directories(dir_ / "Menus");
          return {};
        },
    };
    auto opened = storage::Open(std::move(folders), nations::BuiltInCatalog());
    ASSERT_TRUE(opened);
    store_ = std::move(*opened);
  }
  std::string foodsDir() const { return dir_ / "Foods"; }
  std::string batchFile() const { return dir_ / kBatchFileName; }
  std::string write(std::string_view bytes) {
    std::string path = dir_ / ("in" + std::to_string(n_++) + ".csv");
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }
  Result<ImportSummary> run(std::string_view csv, ImportOptions opts = {}) {
    return ImportFoods(*store_, nations::BuiltInCatalog(), write(csv), opts, batchFile());
  }
  std::vector<FoodItem> foods() { return *store_->LoadFoods(); }
  const FoodItem* find(const std::vector<FoodItem>& list, std::string_view nameEN) {
    for (const auto& f : list) {
      if (f.NameEN == nameEN) return &f;
    }
    return nullptr;
  }
  std::size_t fileCount() {
    std::size_t n = 0;
    for (const auto& e : std::filesystem::directory_iterator(foodsDir())) n += e.is_regular_file();
    return n;
  }

  TempDir dir_;
  std::unique_ptr<storage::Store> store_;
  int n_ = 0;
};

// The rows that cannot be read are skipped with their line and reason; the rest go in, converted.
TEST_F(FoodImportTest, ImportsReadableRowsAndSkipsTheOthersWithReasons) {
  const char* csv =
      "Name;Brand;Energy (kJ);Protein (g);Fat;Sodium (mg);Vegan;Notes\n"
      "Apple;;218;0,3;tr;1;no;crisp\n"
      ";;100;1;1;1;no;\n"                                    // line 3: no name
      "Bread;Acme;1046;8;3,2;400;yes;\"sliced,\n white\"\n"  // lines 4-5
      "Oil;;3700;0;100;0;yes;\n"                             // line 6: 884 kcal, fine
      "Lard;;x;0;100;0;no;\n"                                // line 7: not a number
      "Salt block;;0;0;0;50000;no;\n"                        // line 8: 125 g salt per 100 g
      "Water;;0;0;0;0;maybe;\n"                              // line 9: no yes/no
      "Butter;;-5;0;81;0;no;\n";                             // line 10: negative
  ImportOptions opts;
  opts.nations = {"380", "DE"};
  auto sum = run(csv, opts);
  ASSERT_TRUE(sum) << sum.error().message;
  EXPECT_EQ(sum->added, 3u);
  EXPECT_EQ(sum->updated, 0u);
  EXPECT_EQ(sum->skipped, 5u);
  EXPECT_EQ(sum->traces, 1u);
  std::vector<std::pair<std::int64_t, std::string>> skipped;
  for (const auto& s : sum->firstSkipped) skipped.emplace_back(s.line, s.reason);
  EXPECT_EQ(skipped, (std::vector<std::pair<std::int64_t, std::string>>{
                         {3, "no name"},
                         {7, "kcal: \"x\" is not a number"},
                         {8, "salt: 50000 is out of range (0 to 100)"},
                         {9, "vegan: \"maybe\" is not yes or no"},
                         {10, "kcal: -5 is out of range (0 to 1000)"},
                     }));

  auto list = foods();
  ASSERT_EQ(list.size(), 3u);
  const FoodItem* bread = find(list, "Bread");
  ASSERT_NE(bread, nullptr);
  EXPECT_EQ(bread->Brand, "Acme");
  EXPECT_DOUBLE_EQ(bread->Kcal, 250);
  EXPECT_DOUBLE_EQ(bread->TotalFat, 3.2);
  EXPECT_DOUBLE_EQ(bread->Salt, 1);
  EXPECT_TRUE(bread->Vegan);
  EXPECT_EQ(bread->Notes, "sliced,\n white");
  EXPECT_EQ(bread->DefaultQuantity, 100);
  EXPECT_EQ(bread->NationCodes, (std::vector<std::string>{"276", "380"}));
  EXPECT_EQ(fileCount(), 3u);
  EXPECT_TRUE(std::filesystem::exists(batchFile()));
}

TEST_F(FoodImportTest, ARowNamingAnExistingFoodUpdatesItAndUndoRestoresIt) {
  FoodItem apple;
  apple.Id = "42";
  apple.NameEN = "Apple";
  apple.NameIT = "Mela";
  apple.Kcal = 50;
  apple.Proteins = 0.2;
  apple.NationCodes = {"380"};
  ASSERT_TRUE(store_->SaveFoodItem(apple, "en"));

  auto sum = run("name,kcal,brand\napple,52,\nPear,57,\nPear,58,\nApple,53,Acme\n");
  ASSERT_TRUE(sum) << sum.error().message;
  // "apple" is the food "Apple" without brand; "Apple"/"Acme" is another food; the second Pear
  // updates the first.
  EXPECT_EQ(sum->added, 2u);
  EXPECT_EQ(sum->updated, 2u);
  auto list = foods();
  ASSERT_EQ(list.size(), 3u);
  const FoodItem* updated = nullptr;
  for (const auto& f : list) {
    if (f.Id == "42") updated = &f;
  }
  ASSERT_NE(updated, nullptr);
  EXPECT_EQ(updated->NameEN, "apple");
  EXPECT_EQ(updated->NameIT, "Mela");  // not mapped: kept
  EXPECT_DOUBLE_EQ(updated->Kcal, 52);
  EXPECT_DOUBLE_EQ(updated->Proteins, 0.2);
  EXPECT_EQ(updated->NationCodes, std::vector<std::string>{"380"});
  EXPECT_DOUBLE_EQ(find(list, "Pear")->Kcal, 58);

  auto undone = UndoLastImport(*store_, batchFile(), "en");
  ASSERT_TRUE(undone) << undone.error().message;
  EXPECT_EQ(undone->removed, 2u);
  EXPECT_EQ(undone->restored, 1u);
  list = foods();
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0], apple);
  EXPECT_EQ(fileCount(), 1u);
  EXPECT_FALSE(std::filesystem::exists(batchFile()));
  EXPECT_FALSE(UndoLastImport(*store_, batchFile(), "en"));  // nothing left to undo
}

TEST_F(FoodImportTest, ADryRunCountsButWritesNothing) {
  ImportOptions opts;
  opts.dryRun = true;
  auto sum = run("name,kcal\nApple,52\nApple,53\nPear,x\n", opts);
  ASSERT_TRUE(sum);
  EXPECT_EQ(sum->added, 1u);
  EXPECT_EQ(sum->updated, 1u);
  EXPECT_EQ(sum->skipped, 1u);
  EXPECT_EQ(fileCount(), 0u);
  EXPECT_FALSE(std::filesystem::exists(batchFile()));
}

TEST_F(FoodImportTest, AGivenMappingAndNamesLanguageAreUsed) {
  ImportOptions opts;
  opts.namesLang = "de";
  opts.map = std::vector<ColumnMap>{{"name_de", 1, Unit::kNone}, {"kcal", 0, Unit::kKJ}};
  auto sum = run("a\tb\n836,8\tApfel\n", opts);
  ASSERT_TRUE(sum) << sum.error().message;
  auto list = foods();
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].NameDE, "Apfel");
  EXPECT_DOUBLE_EQ(list[0].Kcal, 200);
}

// Files that give nothing to import fail with a reason and write nothing.
TEST_F(FoodImportTest, RefusesFilesWithNothingToImport) {
  struct Case {
    const char* csv;
    const char* error;
  };
  const Case cases[] = {
      {"name,kcal\n", "header row but no data rows"},
      {"\n\n", "no rows"},
      {"colour,weight\nred,3\n", "no column is mapped to a name"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.csv);
    auto sum = run(c.csv);
    ASSERT_FALSE(sum);
    EXPECT_NE(sum.error().message.find(c.error), std::string::npos) << sum.error().message;
  }
  ImportOptions opts;
  opts.nations = {"999"};
  EXPECT_FALSE(run("name\nApple\n", opts));
  EXPECT_EQ(fileCount(), 0u);
}

// The progress a watcher sees, and a cancel that comes before any row: nothing goes in, and the
// batch of the import before stays the one to undo.
TEST_F(FoodImportTest, ProgressFollowsTheFileAndACancelKeepsTheLastBatch) {
  std::string csv = "name,kcal\n";
  for (int i = 0; i < 600; ++i) csv += "Food " + std::to_string(i) + ",1\n";
  ImportProgress progress;
  auto sum = ImportFoods(*store_, nations::BuiltInCatalog(), write(csv), {}, batchFile(), &progress);
  ASSERT_TRUE(sum);
  EXPECT_EQ(sum->added, 600u);
  EXPECT_EQ(foods().size(), 600u);
  EXPECT_EQ(progress.rows.load(), 600u);
  EXPECT_EQ(progress.bytesRead.load(), progress.totalBytes.load());

  ImportProgress cancelled;
  cancelled.cancel = true;
  auto none =
      ImportFoods(*store_, nations::BuiltInCatalog(), write("name\nA\nB\n"), {}, batchFile(), &cancelled);
  ASSERT_TRUE(none);
  EXPECT_TRUE(none->cancelled);
  EXPECT_EQ(none->added, 0u);
  // The earlier batch is still the one to undo.
  auto undone = UndoLastImport(*store_, batchFile(), "en");
  ASSERT_TRUE(undone);
  EXPECT_EQ(undone->removed, 600u);
  EXPECT_TRUE(foods().empty());
}

// What the export writes, imported into an empty catalogue, gives the same foods (new ids).
TEST_F(FoodImportTest, TheExportImportsBackIntoTheSameFoods) {
  FoodItem a;
  a.Id = "1";
  a.NameEN = "Crème \"fraîche\", full";
  a.NameJA = "クリーム";
  a.NameAR = "قشدة";
  a.Brand = "Lait; & Co";
  a.Kcal = 292.5;
  a.TotalFat = 30.1;
  a.SaturatedFat = 20.7;
  a.Proteins = 2.4;
  a.TotalCarbs = 2.9;
  a.Sugars = 2.9;
  a.Fibers = 0;
  a.Salt = 0.08;
  a.Validated = true;
  a.Vegetarian = true;
  a.DefaultQuantity = 30;
  a.Notes = "line one\nline two, \"quoted\"";
  a.NationCodes = {"250", "276"};
  FoodItem b;
  b.Id = "2";
  b.NameIT = "Pane";
  b.NameEN = "Bread";
  b.Vegan = b.Vegetarian = b.VegetarianFish = true;
  b.DefaultQuantity = 0;

  auto sum = run(FoodsToCsv({a, b}));
  ASSERT_TRUE(sum) << sum.error().message;
  EXPECT_EQ(sum->added, 2u);
  EXPECT_EQ(sum->skipped, 0u);
  auto list = foods();
  ASSERT_EQ(list.size(), 2u);
  for (const FoodItem* want : {&a, &b}) {
    const FoodItem* got = find(list, want->NameEN);
    ASSERT_NE(got, nullptr) << want->NameEN;
    FoodItem same = *got;
    same.Id = want->Id;
    EXPECT_EQ(same, *want);
  }
}

}  // namespace
}  // namespace corvane::import
