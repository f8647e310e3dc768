#include "import/food_import.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <tuple>

#include <fmt/format.h>

#include "base/fileio.h"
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
  std::string batchFile() const { return dir_ / kJournalFileName; }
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

TEST_F(FoodImportTest, AnImportAddsAndUpdatesOnlyFoodsOfTheSameTable) {
  FoodItem ghee{.Id = "42", .NameIT = "Burro chiarificato", .NameEN = "Ghee"};
  ghee.TotalFat = 99.5;
  ghee.Kcal = 900;
  ghee.Validated = true;
  ghee.NationCodes = {"380"};
  ASSERT_TRUE(store_->SaveFoodItem(ghee, "en"));

  ImportOptions opts;
  opts.source = "IFCT 2017";
  // A user's food with the same name stays; two rows of one name are two foods.
  const std::string first = "code,name,kcal,fat\nT001,Ghee,0,100\nF010,Catfish,95,2\nF011,Catfish,110,4\n";
  auto sum = run(first, opts);
  ASSERT_TRUE(sum) << sum.error().message;
  EXPECT_EQ(std::tuple(sum->added, sum->updated, sum->unchanged), std::tuple(3u, 0u, 0u));
  auto list = foods();
  ASSERT_EQ(list.size(), 4u);
  EXPECT_EQ(*std::ranges::find(list, std::string("42"), &FoodItem::Id), ghee);
  std::size_t catfish = 0;
  for (const auto& f : list) {
    if (f.NameEN == "Catfish") {
      ++catfish;
      EXPECT_EQ(f.Source, "IFCT 2017");
    }
  }
  EXPECT_EQ(catfish, 2u);

  // The same file again: nothing changes and no file is written.
  const std::string journal = *ReadFile(batchFile());
  sum = run(first, opts);
  ASSERT_TRUE(sum);
  EXPECT_EQ(std::tuple(sum->added, sum->updated, sum->unchanged, sum->wrote), std::tuple(0u, 0u, 3u, false));
  EXPECT_EQ(*ReadFile(batchFile()), journal);  // the last import's record stays

  // A corrected value updates the food of the same source and code, only its mapped fields; the
  // nations it had stay beside the import's, and its check mark goes.
  FoodItem edited;
  for (auto f : foods()) {
    if (f.SourceCode == "F010") {
      f.NameDE = "Wels";
      f.Validated = true;
      ASSERT_TRUE(store_->SaveFoodItem(f, "en"));
      edited = f;
    }
  }
  opts.nations = {"IN"};
  sum = run("code,name,kcal,fat\nF010,Catfish,97,2\n", opts);
  ASSERT_TRUE(sum);
  EXPECT_EQ(std::tuple(sum->added, sum->updated), std::tuple(0u, 1u));
  const FoodItem* now = nullptr;
  list = foods();
  for (const auto& f : list) {
    if (f.SourceCode == "F010") now = &f;
  }
  ASSERT_NE(now, nullptr);
  EXPECT_EQ(now->Id, edited.Id);
  EXPECT_DOUBLE_EQ(now->Kcal, 97);
  EXPECT_EQ(now->NameDE, "Wels");
  EXPECT_FALSE(now->Validated);
  EXPECT_EQ(now->NationCodes, std::vector<std::string>{"356"});

  // Asked for, a row of the same name updates the user's food, and the summary names it.
  ImportOptions byName;
  byName.updateSameName = true;
  sum = run("name,fat\nghee,99.8\n", byName);
  ASSERT_TRUE(sum);
  EXPECT_EQ(sum->updated, 1u);
  ASSERT_EQ(sum->sameName.size(), 1u);
  EXPECT_EQ(std::tuple(sum->sameName[0].line, sum->sameName[0].id), std::tuple(std::int64_t{2}, std::string("42")));
  list = foods();
  const FoodItem* g = find(list, "ghee");
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(g->NameIT, "Burro chiarificato");
  EXPECT_DOUBLE_EQ(g->TotalFat, 99.8);
  EXPECT_EQ(g->NationCodes, std::vector<std::string>{"380"});
}

TEST_F(FoodImportTest, UndoRestoresOnlyWhatIsStillAsTheImportLeftItAndTrashesWhatItAdded) {
  FoodItem a{.Id = "1", .NameEN = "Oats"}, b{.Id = "2", .NameEN = "Rye"};
  a.SourceCode = "C1";
  b.SourceCode = "C2";
  ASSERT_TRUE(store_->SaveFoodItem(a, "en"));
  ASSERT_TRUE(store_->SaveFoodItem(b, "en"));
  auto sum = run("code,name,kcal\nC1,Oats,380\nC2,Rye,330\nC3,Spelt,340\nC4,Teff,360\n");
  ASSERT_TRUE(sum) << sum.error().message;
  EXPECT_EQ(std::tuple(sum->added, sum->updated), std::tuple(2u, 2u));
  auto last = ReadLastImport(batchFile());
  ASSERT_TRUE(last);
  EXPECT_EQ(std::tuple(last->added, last->updated), std::tuple(std::size_t{2}, std::size_t{2}));
  EXPECT_TRUE(last->file.starts_with("in"));

  // Work done after the import: Rye corrected by hand, Teff edited.
  for (auto f : foods()) {
    if (f.NameEN == "Rye") f.Kcal = 335;
    if (f.NameEN == "Teff") f.Notes = "mine";
    if (f.NameEN == "Rye" || f.NameEN == "Teff") {
      ASSERT_TRUE(store_->SaveFoodItem(f, "en"));
    }
  }
  std::vector<std::string> trashed;
  auto undone = UndoLastImport(*store_, batchFile(), "en", [&](const std::string& path) -> Result<void> {
    trashed.push_back(path);
    return storage::RemovePermanently(path);
  });
  ASSERT_TRUE(undone) << undone.error().message;
  EXPECT_EQ(std::tuple(undone->restored, undone->trashed, undone->left.size()), std::tuple(1u, 1u, 2u));
  EXPECT_EQ(trashed.size(), 1u);
  auto list = foods();
  ASSERT_EQ(list.size(), 3u);
  EXPECT_DOUBLE_EQ(find(list, "Oats")->Kcal, 0);    // restored
  EXPECT_DOUBLE_EQ(find(list, "Rye")->Kcal, 335);   // the hand correction stays
  EXPECT_EQ(find(list, "Teff")->Notes, "mine");     // edited since: kept
  EXPECT_EQ(find(list, "Spelt"), nullptr);          // added, unchanged: to the trash
  EXPECT_FALSE(ReadLastImport(batchFile()));
}

// A store through which the editor saves a food just before the import's first write: the save
// comes after the import read the catalogue.
class SavedMeanwhile : public storage::Store {
 public:
  SavedMeanwhile(storage::Store& inner, FoodItem edit) : in_(inner), edit_(std::move(edit)) {}
  Result<void> Close() override { return in_.Close(); }
  Result<void> DeleteFood(const std::string& id, const storage::FileRemover& r) override {
    return in_.DeleteFood(id, r);
  }
  Result<void> DeleteMenu(const std::string& n, const storage::FileRemover& r) override {
    return in_.DeleteMenu(n, r);
  }
  Result<std::vector<FoodItem>> LoadFoods(storage::Listing l, storage::FoodsFollower* f) override {
    return in_.LoadFoods(l, f);
  }
  Result<std::optional<storage::FoodsDelta>> FollowFoods(storage::FoodsFollower& f) override {
    return in_.FollowFoods(f);
  }
  Result<std::vector<models::Menu>> LoadMenus(const models::FoodCatalog& c, storage::Listing l,
                                              std::set<std::string>* looked) override {
    return in_.LoadMenus(c, l, looked);
  }
  Result<std::vector<models::Menu>> LoadMenusFollowed(const storage::FoodLookup& l, std::set<std::string>* looked,
                                                      std::vector<std::string>* paths,
                                                      storage::MenusFollower& f) override {
    return in_.LoadMenusFollowed(l, looked, paths, f);
  }
  Result<std::optional<storage::MenusDelta>> FollowMenus(const storage::FoodLookup& l, storage::MenusFollower& f,
                                                         std::set<std::string>* looked) override {
    return in_.FollowMenus(l, f, looked);
  }
  Result<void> SaveFoodItem(const FoodItem& food, const std::string& lang, const std::string& e) override {
    return in_.SaveFoodItem(food, lang, e);
  }
  Result<void> SaveMenu(models::Menu& m, const std::string& n) override { return in_.SaveMenu(m, n); }
  Result<void> WithFoodsFolder(
      const std::function<Result<void>(const std::string&, const nations::Catalog&)>& job) override {
    if (!edited_) {
      edited_ = true;
      if (auto ok = in_.SaveFoodItem(edit_, "en"); !ok) return ok;
    }
    return in_.WithFoodsFolder(job);
  }
  Result<std::string> UniqueMenuName(const std::string& w) override { return in_.UniqueMenuName(w); }
  Result<storage::DataVersion> CheckDataVersion(storage::Folders f) override { return in_.CheckDataVersion(f); }
  Result<void> CheckFolders() override { return in_.CheckFolders(); }

 private:
  storage::Store& in_;
  FoodItem edit_;
  bool edited_ = false;
};

TEST_F(FoodImportTest, AnUpdateLeavesAFoodSavedMeanwhileAlone) {
  FoodItem oats{.Id = "1", .NameEN = "Oats"}, rye{.Id = "2", .NameEN = "Rye"};
  oats.SourceCode = "C1";
  rye.SourceCode = "C2";
  ASSERT_TRUE(store_->SaveFoodItem(oats, "en"));
  ASSERT_TRUE(store_->SaveFoodItem(rye, "en"));
  FoodItem mine = oats;
  mine.NameDE = "Hafer";
  mine.Vegan = true;
  SavedMeanwhile store(*store_, mine);
  auto sum = ImportFoods(store, nations::BuiltInCatalog(), write("code,name,kcal\nC1,Oats,380\nC2,Rye,330\n"), {},
                         batchFile());
  ASSERT_TRUE(sum) << sum.error().message;
  EXPECT_EQ(sum->updated, 1u);
  ASSERT_EQ(sum->changedSince.size(), 1u);
  EXPECT_EQ(sum->changedSince[0].id, "1");
  auto list = foods();
  EXPECT_EQ(*find(list, "Oats"), mine);  // the later work wins
  EXPECT_DOUBLE_EQ(find(list, "Rye")->Kcal, 330);
}

// What the options and the summary do with the rows: a column of decimal commas reads its dots as
// thousands, short rows are skipped with their line, a food without energy is skipped unless kept,
// carbohydrate without fibre gets the fibre added, names in capitals become sentence case, and the
// foods of a nation that is not a working one are counted as hidden.
TEST_F(FoodImportTest, OptionsAndTheSummaryFollowEveryRow) {
  ImportOptions opts;
  opts.sentenceCase = true;
  opts.map = std::vector<ColumnMap>{{"name_en", 0}, {"kcal", 1, Unit::kKJ}, {"salt", 2, Unit::kSodiumMg},
                                    {"total_carbs", 3, Unit::kG, true}, {"fibers", 4, Unit::kG}};
  opts.nations = {"IN"};
  opts.workingNations = {"380"};
  auto sum = run("name;kcal;sodium;carbs;fibre\n"
                 "CHEESE,CHEDDAR;1.234,5;1.200;10,5;2\n"
                 "Short row;12\n"
                 "NO ENERGY;;5;1;0\n"
                 "Dal;-0;0;50;10,5\n",
                 opts);
  ASSERT_TRUE(sum) << sum.error().message;
  EXPECT_EQ(std::tuple(sum->added, sum->skipped, sum->noEnergy), std::tuple(2u, 2u, 1u));
  ASSERT_EQ(sum->firstSkipped.size(), 2u);
  EXPECT_EQ(std::tuple(sum->firstSkipped[0].line, sum->firstSkipped[0].key),
            std::tuple(std::int64_t{3}, std::string("import.skip.tooFewCells")));
  EXPECT_EQ(std::tuple(sum->firstSkipped[1].line, sum->firstSkipped[1].key),
            std::tuple(std::int64_t{4}, std::string("import.skip.noEnergy")));
  EXPECT_EQ(sum->hidden, 2u);
  EXPECT_EQ(sum->hiddenNations, std::vector<std::string>{"356"});
  auto list = foods();
  const FoodItem* cheese = find(list, "Cheese, cheddar");
  ASSERT_NE(cheese, nullptr);
  EXPECT_NEAR(cheese->Kcal, 1234.5 / 4.184, 1e-6);  // 1.234,5 kJ
  EXPECT_DOUBLE_EQ(cheese->Salt, 3);  // 1,200 mg sodium
  EXPECT_DOUBLE_EQ(cheese->TotalCarbs, 12.5);
  const FoodItem* dal = find(list, "Dal");
  ASSERT_NE(dal, nullptr);
  EXPECT_FALSE(std::signbit(dal->Kcal));
  EXPECT_DOUBLE_EQ(dal->TotalCarbs, 60.5);

  opts.keepNoEnergy = true;
  sum = run("name;kcal;sodium;carbs;fibre\nNO ENERGY;;5;1;0\n", opts);
  ASSERT_TRUE(sum);
  EXPECT_EQ(std::tuple(sum->added, sum->noEnergy), std::tuple(1u, 1u));
  EXPECT_EQ(sum->notMeasured.at("kcal"), 1u);

  // Read as having no header, a header line is skipped with its reason.
  ImportOptions noHeader;
  noHeader.header = false;
  noHeader.map = std::vector<ColumnMap>{{"name_en", 0}, {"kcal", 1, Unit::kKcal}};
  sum = run("name,kcal\nApple,52\n", noHeader);
  ASSERT_TRUE(sum) << sum.error().message;
  EXPECT_EQ(std::tuple(sum->added, sum->skipped), std::tuple(1u, 1u));
  ASSERT_EQ(sum->firstSkipped.size(), 1u);
  EXPECT_EQ(std::tuple(sum->firstSkipped[0].line, sum->firstSkipped[0].key),
            std::tuple(std::int64_t{1}, std::string("import.skip.headerLine")));
}

TEST_F(FoodImportTest, ADryRunCountsButWritesNothing) {
  ImportOptions opts;
  opts.dryRun = true;
  auto sum = run("name,kcal\nApple,52\nApple,53\nPear,x\n", opts);
  ASSERT_TRUE(sum);
  EXPECT_EQ(sum->added, 2u);
  EXPECT_EQ(sum->updated, 0u);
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
  auto undone = UndoLastImport(*store_, batchFile(), "en", storage::RemovePermanently);
  ASSERT_TRUE(undone);
  EXPECT_EQ(undone->trashed, 600u);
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
  a.Source = "USDA SR";
  a.SourceCode = "01009";
  a.RefusePct = 12.5;
  a.NationCodes = {"250", "276"};
  FoodItem b;
  b.Id = "2";
  b.NameIT = "Pane";
  b.NameEN = "Bread";
  b.Vegan = b.Vegetarian = b.VegetarianFish = true;
  b.DefaultQuantity = 0;
  b.Notes = "=HYPERLINK(\"http://example.com\",\"x\")";  // a spreadsheet would run it
  FoodItem c = b;  // another food of the same name
  c.Id = "3";
  c.Proteins = 9;
  c.Notes = "-fresh";
  FoodItem d;  // a name in Italian only
  d.Id = "4";
  d.NameIT = "Ricotta";
  d.DefaultQuantity = 100;

  const std::string csv = FoodsToCsv({a, b, c, d});
  EXPECT_NE(csv.find("\"'=HYPERLINK("), std::string::npos);
  EXPECT_NE(csv.find("'-fresh"), std::string::npos);
  auto sum = run(csv);
  ASSERT_TRUE(sum) << sum.error().message;
  EXPECT_EQ(sum->added, 4u);
  EXPECT_EQ(sum->skipped, 0u);
  auto list = foods();
  ASSERT_EQ(list.size(), 4u);
  for (const FoodItem* want : {&a, &b, &c, &d}) {
    auto got = std::ranges::find(list, want->Id, &FoodItem::Id);
    ASSERT_NE(got, list.end()) << want->Id;
    EXPECT_EQ(*got, *want);  // every field, the id too
  }
  // Into the same catalogue: every row finds its food by id and nothing changes.
  sum = run(csv);
  ASSERT_TRUE(sum);
  EXPECT_EQ(std::tuple(sum->added, sum->updated, sum->unchanged), std::tuple(0u, 0u, 4u));
  EXPECT_EQ(foods(), list);
}

}  // namespace
}  // namespace corvane::import
