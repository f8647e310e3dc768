/*
 * Pins the behaviour of the food files: the exact bytes written, what the reader makes of odd
 * input, and which files of a folder a load, save or delete touches. Foods are turned into XML by
 * the writer, put in a temporary folder by hand or by a save, and checked by listing the folder or
 * loading it again. A file belongs to a food by the id it holds, and by its name just when no id
 * can be read from it. The last test keeps one follower across its steps, so there the order of
 * load, change, probe and follow matters.
 */
#include "storage/food_files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>

#include "base/fileio.h"
#include "base/temp_dir_for_test.h"

namespace corvane::storage {
namespace {

// The built-in catalogue: these tests have no Nations.json.
const nations::Catalog& kNations = nations::BuiltInCatalog();

using models::FoodItem;

// The defaults matter to the folder tests: a bare Apple() argument means id "5" and the name
// "Apple", so Apple("5") and Apple("5", "Apple") give equal content. Passing a blank or odd id
// changes nothing else about the food.
FoodItem Apple(std::string id = "5", std::string name = "Apple") {
  return {.Id = std::move(id), .NameEN = std::move(name), .Kcal = 52, .DefaultQuantity = 150};
}

// Compared byte for byte, so the indentation, the empty elements and the final line break all
// count. The numbers show when the exponent form starts: 0.00001 is written 1e-05 and 1e6 is
// 1e+06, but 100000 stays in plain digits.
const char* kGoldenFood = R"(<?xml version="1.0" encoding="utf-8"?>
<Food>
  <Id>17</Id>
  <Name.IT>Pasta al pomodoro</Name.IT>
  <Name.EN>Pasta &amp; tomato</Name.EN>
  <Name.FR></Name.FR>
  <Name.DE></Name.DE>
  <Name.SP></Name.SP>
  <Name.ZH>番茄意面</Name.ZH>
  <Name.JA></Name.JA>
  <Name.AR></Name.AR>
  <Name.PT></Name.PT>
  <Name.HI></Name.HI>
  <Name.RU></Name.RU>
  <Brand></Brand>
  <Kcal>131.5</Kcal>
  <TotalFat>1e-05</TotalFat>
  <SaturatedFat>0</SaturatedFat>
  <Proteins>1e+06</Proteins>
  <TotalCarbs>25</TotalCarbs>
  <Sugars>0.1</Sugars>
  <Fibers>100000</Fibers>
  <Salt>NaN</Salt>
  <Validated>True</Validated>
  <Vegan>False</Vegan>
  <Vegetarian>True</Vegetarian>
  <VegetarianFish>False</VegetarianFish>
  <DefaultQuantity>-80</DefaultQuantity>
  <Notes>line one
line &lt;two&gt;</Notes>
  <Nations>
    <NationCode>300</NationCode>
    <NationCode>380</NationCode>
  </Nations>
</Food>
)";

// Holds values the writer must tidy: the id loses its spaces, the brand " N/A " is written empty,
// and the codes 380, gr, 380, 999 become 300 and 380, with gr turned into its number, the repeat
// dropped, the unknown 999 left out and the rest sorted.
FoodItem GoldenFood() {
  return {.Id = " 17 ",
          .NameIT = "Pasta al pomodoro",
          .NameEN = "Pasta & tomato",
          .NameZH = "番茄意面",
          .Brand = " N/A ",
          .Kcal = 131.5,
          .TotalFat = 0.00001,
          .Proteins = 1e6,
          .TotalCarbs = 25,
          .Sugars = 0.1,
          .Fibers = 100000,
          .Salt = std::numeric_limits<double>::quiet_NaN(),
          .Validated = true,
          .Vegetarian = true,
          .DefaultQuantity = -80,
          .Notes = "line one\nline <two>",
          .NationCodes = {"380", "gr", "380", "999"}};
}

TEST(FoodFilesTest, GoldenFileByteForByteAndBack) {
  EXPECT_EQ(FoodFileContent(GoldenFood(), kNations), kGoldenFood);
  auto root = parseXMLRoot(kGoldenFood);
  ASSERT_TRUE(root.has_value());
  FoodItem back = readFoodNode(*root, kNations);
  FoodItem want = GoldenFood();
  // Reading back gives the tidied values, not the ones GoldenFood started with, so just these
  // three fields of the expected food change. The negative default quantity, -80, comes back as it
  // was.
  want.Id = "17";
  want.Brand = "";
  want.NationCodes = {"300", "380"};
  // NaN is not equal to itself, so Salt is checked apart and then set to 0 on both sides;
  // otherwise the comparison of whole foods would fail even for a perfect round trip.
  EXPECT_TRUE(std::isnan(back.Salt));
  back.Salt = want.Salt = 0;
  EXPECT_EQ(back, want);
}

// Where an imported food comes from: new elements after the notes, written only when set, so the
// file of a food without them is byte for byte as before; the code stays text and "not measured"
// differs from 0.
TEST(FoodFilesTest, SourceCodeAndRefuseRoundTrip) {
  FoodItem f{.Id = "5", .NameEN = "Butter"};
  EXPECT_EQ(FoodFileContent(f, kNations).find("Source"), std::string::npos);
  EXPECT_EQ(FoodFileContent(f, kNations).find("Refuse"), std::string::npos);
  // Three distinct states: not measured, measured as zero, and a fraction. Comparing the whole
  // food tells an empty optional from 0.0, so a writer that dropped zeros would fail on the second
  // round.
  for (std::optional<double> refuse : {std::optional<double>(), std::optional<double>(0.0),
                                       std::optional<double>(12.5)}) {
    f.Source = "USDA SR";
    f.SourceCode = "01009";
    f.RefusePct = refuse;
    const std::string content = FoodFileContent(f, kNations);
    // The leading zero is the point: passing the code through a number would turn 01009 into 1009.
    EXPECT_NE(content.find("<SourceCode>01009</SourceCode>"), std::string::npos);
    EXPECT_EQ(readFoodNode(*parseXMLRoot(content), kNations), f);
  }
}

TEST(FoodFilesTest, ReaderDefaultsAndNationCodes) {
  // Each oddity has its own expectation below: the root's tag does not matter, element names are
  // case-sensitive (id and Name.en are ignored), and a brand of "none" reads as empty. In the
  // first Nations block "it" becomes 380, and Other is not a code. The 300 in the second block
  // must not appear, so one block is read.
  auto root = parseXMLRoot(
      "<Anything><Id> 9 </Id><id>x</id><Name.en>lower</Name.en><Brand> none </Brand>"
      "<Nations><NationCode>999</NationCode><NationCode> it </NationCode><Other>300</Other></Nations>"
      "<Nations><NationCode>300</NationCode></Nations></Anything>");
  ASSERT_TRUE(root.has_value());
  FoodItem f = readFoodNode(*root, kNations);
  EXPECT_EQ(f.Id, "9");
  EXPECT_EQ(f.NameEN, "");
  EXPECT_EQ(f.Brand, "");
  EXPECT_EQ(f.DefaultQuantity, 100);
  EXPECT_EQ(f.NationCodes, std::vector<std::string>{"380"});
  EXPECT_EQ(f.OtherNationCodes, std::vector<std::string>{"999"}) << "kept, for writing back";
  // 150.5 is not a whole number, so it gives the same default of 100 as a missing element; it is
  // neither rounded nor cut to 150.
  EXPECT_EQ(readFoodNode(*parseXMLRoot("<Food><DefaultQuantity>150.5</DefaultQuantity></Food>"), kNations)
                .DefaultQuantity,
            100);
}

// A Nations.json listing fewer nations than a food names: the codes it does not know are read aside
// and written back, so rewriting the food keeps all of them.
TEST(FoodFilesTest, CodesTheCatalogueDoesNotKnowAreWrittenBack) {
  // Knows just 380 and 356, so three of the four codes in the food below are unknown to it.
  const nations::Catalog few = nations::BuildCatalog(
      R"([{"code": "380", "alpha2": "IT", "name": "Italy"}, {"code": "356", "alpha2": "IN", "name": "India"}])");
  auto root = parseXMLRoot(
      "<Food><Id>7</Id><Name.EN>Chapati</Name.EN><Nations><NationCode>586</NationCode>"
      "<NationCode>050</NationCode><NationCode>356</NationCode><NationCode>524</NationCode></Nations></"
      "Food>");
  ASSERT_TRUE(root.has_value());
  FoodItem chapati = readFoodNode(*root, few);
  EXPECT_EQ(chapati.NationCodes, std::vector<std::string>{"356"});
  chapati.Kcal = 297;
  // Edits the known codes as a user would; the unknown 586, 050 and 524 stay in their own field
  // and must survive this.
  chapati.NationCodes.push_back("380");
  // Written with the small catalogue but read with the full one, which knows all five codes, so
  // they come back in one sorted list. Reading with the small one would hide three of them from
  // NationCodes.
  FoodItem back = readFoodNode(*parseXMLRoot(FoodFileContent(chapati, few)), kNations);
  EXPECT_EQ(back.NationCodes, (std::vector<std::string>{"050", "356", "380", "524", "586"}));
}

TEST(FoodFilesTest, LoadSkipsBadFilesAndSorts) {
  TempDir d;
  // The upper-case extension must still count as a food file.
  d.Write("Foods/Apple.XML", FoodFileContent(Apple("5", "apple"), kNations));
  d.Write("Foods/b_10.xml", FoodFileContent(Apple("10", "Banana"), kNations));
  d.Write("Foods/b_9.xml", FoodFileContent(Apple("9", "Banana"), kNations));
  d.Write("Foods/c.xml", FoodFileContent(FoodItem{.Id = "11", .NameRU = "Яблоко"}, kNations));
  d.Write("Foods/dup.xml",
          FoodFileContent(Apple("5", "Cherry"), kNations));  // older: id 5 is listed once, as apple
  // Sets the age explicitly, since files written moments apart may not differ reliably in time.
  // The older file loses, so Cherry must not stand in for apple.
  std::filesystem::last_write_time(d / "Foods/dup.xml",
                                   std::filesystem::file_time_type::clock::now() - std::chrono::hours(1));
  d.Write("Foods/noid.xml", FoodFileContent(Apple(" ", "Nameless id"), kNations));
  d.Write("Foods/broken.xml", "<Food><Id>3</Id>");
  d.Write("Foods/empty.xml", "");
  // Well-formed XML with a usable id, so its million nested levels are all that sets it apart. The
  // load must survive it and leave id 12 out; a parser using a stack frame for each level could
  // run out of stack here.
  std::string deep = "<Food><Id>12</Id>";
  for (int i = 0; i < 1'000'000; ++i) deep += "<a>";
  for (int i = 0; i < 1'000'000; ++i) deep += "</a>";
  d.Write("Foods/deep.xml", deep + "</Food>");
  d.Write("Foods/notes.txt", FoodFileContent(Apple("4"), kNations));
  // A folder whose name ends in .xml must not be taken for a file or make the load fail.
  std::filesystem::create_directories(d / "Foods/folder.xml");

  auto foods = LoadFoodsFromDir(d / "Foods", kNations);
  ASSERT_TRUE(foods.has_value()) << foods.error().message;
  std::vector<std::string> ids;
  for (const auto& f : *foods) ids.push_back(f.Id);
  // The order is by name without regard to case: apple comes before Banana, though "B" sorts
  // before "a" by bytes. The two Bananas come out as 10 then 9, so equal names are not ordered by
  // the id's numeric value. Яблоко, the only name of its food, comes last.
  EXPECT_EQ(ids, (std::vector<std::string>{"5", "10", "9", "11"}));

  // A folder that does not exist counts as an empty catalogue, not as an error.
  auto missing = LoadFoodsFromDir(d / "nope", kNations);
  ASSERT_TRUE(missing.has_value());
  EXPECT_TRUE(missing->empty());
}

// A save killed between writing the new file and removing the old one leaves the id in two files:
// it is listed once, from the newer file, whichever the folder lists first.
TEST(FoodFilesTest, AnIdInTwoFilesIsListedOnceFromTheNewer) {
  for (bool newerFirst : {false, true}) {
    TempDir d;
    d.Write("Apple_5.xml", FoodFileContent(Apple("5", "Apple"), kNations));
    d.Write("Green_apple_5.xml", FoodFileContent(Apple("5", "Green apple"), kNations));
    const auto now = std::filesystem::file_time_type::clock::now();
    // The names stay the same while the ages swap, so a loader that just kept the first or the
    // last file by name would fail one of the two rounds.
    std::filesystem::last_write_time(d / "Apple_5.xml", newerFirst ? now : now - std::chrono::hours(1));
    std::filesystem::last_write_time(d / "Green_apple_5.xml", newerFirst ? now - std::chrono::hours(1) : now);
    auto foods = LoadFoodsFromDir(d.path(), kNations);
    ASSERT_TRUE(foods.has_value());
    ASSERT_EQ(foods->size(), 1u);
    EXPECT_EQ((*foods)[0].NameEN, newerFirst ? "Apple" : "Green apple");
  }
}

TEST(FoodFilesTest, SaveReplacesOlderFilesOfTheId) {
  TempDir d;
  d.Write("Apple.XML", FoodFileContent(Apple("5"), kNations));  // found by content
  d.Write("Old_name_5.xml", "<Food><Id>5</Id>");                // unreadable: found by name
  d.Write("Pear_6.xml", FoodFileContent(Apple("6", "Pear"), kNations));
  // The name ends in the digit 5 but the id is 15: a match on the end of the name that ignored the
  // underscore would remove this file.
  d.Write("Pear_15.xml", FoodFileContent(Apple("15", "Pear"), kNations));

  ASSERT_TRUE(SaveFoodItemToDir(d.path(), Apple("5", "Green apple"), "en", kNations));
  EXPECT_EQ(d.List(), "Green_apple_5.xml Pear_15.xml Pear_6.xml");
  EXPECT_EQ(*ReadFile(d / "Green_apple_5.xml"), FoodFileContent(Apple("5", "Green apple"), kNations));

  // Saving again under the same name keeps exactly one file; the display language picks the name.
  FoodItem multi = Apple("5", "Green apple");
  multi.NameIT = "Mela verde";
  ASSERT_TRUE(SaveFoodItemToDir(d.path(), multi, "en", kNations));
  EXPECT_EQ(d.List(), "Green_apple_5.xml Pear_15.xml Pear_6.xml");
  // Same food, other display language: the file name changes, and the file under the English name
  // must go in the same save.
  ASSERT_TRUE(SaveFoodItemToDir(d.path(), multi, "it", kNations));
  EXPECT_EQ(d.List(), "Mela_verde_5.xml Pear_15.xml Pear_6.xml");
  // The food has no Italian name, so the file name falls back to the one it has, with its Cyrillic
  // letters kept.
  ASSERT_TRUE(SaveFoodItemToDir(d.path(), FoodItem{.Id = "7", .NameRU = "Яблоко"}, "it", kNations));
  EXPECT_TRUE(std::filesystem::exists(d / "Яблоко_7.xml"));
  EXPECT_EQ(std::filesystem::status(d / "Яблоко_7.xml").permissions() & std::filesystem::perms::all,
            std::filesystem::perms(0644));
}

// A file is another food's when it holds another id, whatever its name says. Saves and deletes know
// the files of each id from what earlier calls saw of the folder: the second round makes its files by
// hand after a call has seen the folder, two of them first holding other ids.
TEST(FoodFilesTest, SaveAndDeleteRemoveOnlyFilesOfTheId) {
  for (bool seenBefore : {false, true}) {
    SCOPED_TRACE(seenBefore ? "files made after a look" : "files there before");
    TempDir d;
    if (seenBefore) {
      d.Write("Apple_17.xml", FoodFileContent(Apple("17", "Apple"), kNations));
      d.Write("Moved.xml", FoodFileContent(Apple("5", "Moved away"), kNations));
      // Deleting an id that no file has changes nothing, but makes the code look at the folder
      // while Apple_17.xml holds 17 and Moved.xml holds 5. The writes below swap in other ids, so
      // acting on what was seen here would remove or keep the wrong files.
      ASSERT_TRUE(DeleteFoodFileInDir(d.path(), "404", kNations));
    }
    d.Write("Apple_17.xml", FoodFileContent(Apple("99", "Apple pie"), kNations));  // named like 17, holds 99
    d.Write("Old_17.xml", FoodFileContent(Apple("17", "Old"), kNations));
    d.Write("Moved.xml", FoodFileContent(Apple("17", "Moved"), kNations));  // holds 17 under any name
    d.Write("broken_17.xml", "<Food><Id>17</Id>");                          // unreadable: goes by its name
    d.Write("noid_17.xml", "<Food><Name.EN>x</Name.EN></Food>");            // holds no id: goes by its name
    // Unreadable, so its name decides: 170 merely starts with 17, and the file must outlast each
    // save and delete below.
    d.Write("broken_170.xml", "<Food>");

    ASSERT_TRUE(SaveFoodItemToDir(d.path(), Apple("17", "Green apple"), "en", kNations));
    EXPECT_EQ(d.List(), "Apple_17.xml Green_apple_17.xml broken_170.xml");
    ASSERT_TRUE(DeleteFoodFileInDir(d.path(), "17", kNations));
    EXPECT_EQ(d.List(), "Apple_17.xml broken_170.xml");
    d.Write("Pie_99.xml", FoodFileContent(Apple("99", "Pie"), kNations));
    // Both files holding 99 go, including Apple_17.xml, whose name suggests another food.
    ASSERT_TRUE(DeleteFoodFileInDir(d.path(), "99", kNations));
    EXPECT_EQ(d.List(), "broken_170.xml");
  }
}

TEST(FoodFilesTest, DeleteReportsAFileThatCouldNotBeRemoved) {
  TempDir d;
  d.Write("Apple_5.xml", FoodFileContent(Apple("5"), kNations));
  d.Write("Pear_6.xml", FoodFileContent(Apple("6", "Pear"), kNations));
  FrozenFolder frozen(d.path());
  // Without a folder that really refuses removals the delete would succeed and the expectations
  // below would fail for no good reason.
  if (!frozen.Frozen()) GTEST_SKIP() << "no way to keep files from being removed here";
  auto r = DeleteFoodFileInDir(d.path(), "5", kNations);
  ASSERT_FALSE(r.has_value());
  // The message must name the file left behind, so the user can tell which one it is.
  EXPECT_NE(r.error().message.find("Apple_5.xml"), std::string::npos) << r.error().message;
  EXPECT_TRUE(DeleteFoodFileInDir(d.path(), "404", kNations)) << "nothing to remove is no failure";
  EXPECT_EQ(d.List(), "Apple_5.xml Pear_6.xml");
}

TEST(FoodFilesTest, SaveRefusesBadFoodsWithoutTouchingTheFolder) {
  TempDir d;
  d.Write("Apple_5.xml", FoodFileContent(Apple("5"), kNations));
  struct Case {
    FoodItem food;
    std::string error;
  } cases[] = {
      {Apple(" "), "food id required"},
      {FoodItem{.Id = "5", .NameIT = "\t", .NameEN = " "}, "food display name required"},
      {Apple("../../escape"), "invalid food id \"../../escape\""},
      {Apple("a/b"), "invalid food id \"a/b\""},
  };
  for (const auto& c : cases) {
    auto r = SaveFoodItemToDir(d.path(), c.food, "en", kNations);
    ASSERT_FALSE(r) << c.food.Id;
    EXPECT_EQ(r.error().message, c.error);
  }
  EXPECT_EQ(d.List(), "Apple_5.xml");
}

TEST(FoodFilesTest, FailedWriteKeepsThePreviousFile) {
  TempDir d;
  d.Write("Apple_5.xml", FoodFileContent(Apple("5"), kNations));
  // The new name's path is taken by a folder, so the write fails: the old file must survive.
  std::filesystem::create_directories(d / "Green_apple_5.xml");
  EXPECT_FALSE(SaveFoodItemToDir(d.path(), Apple("5", "Green apple"), "en", kNations));
  EXPECT_EQ(*ReadFile(d / "Apple_5.xml"), FoodFileContent(Apple("5"), kNations));
  // The folder in the way is listed too, and must be left in place.
  EXPECT_EQ(d.List(), "Apple_5.xml Green_apple_5.xml");
}

TEST(FoodFilesTest, Delete) {
  TempDir d;
  d.Write("Apple_5.xml", FoodFileContent(Apple("5"), kNations));
  d.Write("legacy.xml", FoodFileContent(Apple("5"), kNations));
  d.Write("Pear_55.xml", FoodFileContent(Apple("55", "Pear"), kNations));
  // A blank id succeeds without removing anything.
  EXPECT_TRUE(DeleteFoodFileInDir(d.path(), "  ", kNations));
  EXPECT_EQ(d.List(), "Apple_5.xml Pear_55.xml legacy.xml");
  // The id is trimmed before matching, and both of its files go, legacy.xml by its content.
  // Pear_55.xml stays, as 55 is another id.
  EXPECT_TRUE(DeleteFoodFileInDir(d.path(), " 5 ", kNations));
  EXPECT_EQ(d.List(), "Pear_55.xml");
  EXPECT_TRUE(DeleteFoodFileInDir(d.path(), "404", kNations));
  EXPECT_TRUE(DeleteFoodFileInDir(d / "missing", "5", kNations));
}


// A holder that loaded the catalogue is told each later save or removal as the change of one food,
// and only a change whose food a whole load must choose is refused.
TEST(FoodFilesTest, AFollowerIsToldEachChangeOfOneFood) {
  TempDir d;
  std::filesystem::create_directories(d.Dir() / "Foods");
  const std::string dir = d.Dir() / "Foods";
  for (const auto& food : {Apple("1", "Apple"), Apple("2", "Bread"), Apple("3", "Cheese")})
    ASSERT_TRUE(SaveFoodItemToDir(dir, food, "en", kNations));
  FoodsFollower follower;
  // This load is the starting point for the follower: the changes told below are counted from
  // here.
  ASSERT_EQ(LoadFoodsFromDir(dir, kNations, Listing::kFresh, &follower)->size(), 3u);

  struct Case {
    const char* what;
    // These return void because ASSERT_TRUE needs that; a failed one leaves just the lambda, and
    // the loop goes on to its own checks.
    std::function<void()> act;
    std::vector<std::string> changed;  // ids, in any order
    std::vector<std::string> removed;
    bool told = true;
  };
  // Kept outside the cases because the loop later compares the reported food with it.
  FoodItem renamed = Apple("2", "Zwieback");
  // The cases share one folder and run in order: the last one needs the id 4 that "added" created,
  // and must stay last because a refusal stops the following.
  const Case cases[] = {
      {"nothing", [] {}, {}, {}},
      {"a new value",
       [&] {
         FoodItem apple = Apple("1", "Apple");
         apple.Kcal = 60;
         ASSERT_TRUE(SaveFoodItemToDir(dir, apple, "en", kNations));
       },
       {"1"},
       {}},
      {"renamed (a new file, the old one removed)",
       [&] { ASSERT_TRUE(SaveFoodItemToDir(dir, renamed, "en", kNations)); }, {"2"}, {}},
      {"added", [&] { ASSERT_TRUE(SaveFoodItemToDir(dir, Apple("4", "Date"), "en", kNations)); }, {"4"}, {}},
      {"deleted", [&] { ASSERT_TRUE(DeleteFoodFileInDir(dir, "3", kNations)); }, {}, {"3"}},
      {"a second file of an id", [&] { d.Write("Foods/Copy.xml", "<Food><Id>4</Id><Name.EN>D</Name.EN></Food>"); },
       {}, {}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    c.act();
    // Looks at the folder before asking what changed. Copy.xml is written by hand, so no save call
    // could have noted it.
    ASSERT_TRUE(ProbeFoodsDir(dir, kNations));
    auto delta = FollowFoodsInDir(dir, follower);
    ASSERT_EQ(delta.has_value(), c.told);
    if (!delta) continue;
    std::vector<std::string> changed;
    for (const auto& food : delta->changed) changed.push_back(food.Id);
    // The order of the changed foods is not promised, so they are sorted before comparing.
    std::sort(changed.begin(), changed.end());
    EXPECT_EQ(changed, c.changed);
    EXPECT_EQ(delta->removed, c.removed);
    // Compares text, not pointers, since one side is a std::string. A rename must arrive as a
    // change of id 2 carrying the new food, with no removal, though its old file is gone.
    if (c.what == std::string("renamed (a new file, the old one removed)")) {
      EXPECT_EQ(delta->changed.front(), renamed);
    }
  }
  EXPECT_FALSE(FollowFoodsInDir(dir, follower)) << "after a refusal, only a whole load follows again";
  // A whole load with the same follower makes it usable again, even from the last seen listing.
  ASSERT_TRUE(LoadFoodsFromDir(dir, kNations, Listing::kLastSeen, &follower));
  EXPECT_TRUE(FollowFoodsInDir(dir, follower));
  EXPECT_FALSE(FollowFoodsInDir(d.Dir() / "Other", follower)) << "another folder";
}

}  // namespace
}  // namespace corvane::storage
