#include "storage/food_files.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "base/fileio.h"
#include "base/temp_dir_for_test.h"

namespace corvane::storage {
namespace {

using models::FoodItem;

FoodItem Apple(std::string id = "5", std::string name = "Apple") {
  return {.Id = std::move(id), .NameEN = std::move(name), .Kcal = 52, .DefaultQuantity = 150};
}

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
  EXPECT_EQ(FoodFileContent(GoldenFood()), kGoldenFood);
  auto root = parseXMLRoot(kGoldenFood);
  ASSERT_TRUE(root.has_value());
  FoodItem back = readFoodNode(*root);
  FoodItem want = GoldenFood();
  want.Id = "17";
  want.Brand = "";
  want.NationCodes = {"300", "380"};
  EXPECT_TRUE(std::isnan(back.Salt));
  back.Salt = want.Salt = 0;
  EXPECT_EQ(back, want);
}

TEST(FoodFilesTest, ReaderDefaultsAndNationCodes) {
  auto root = parseXMLRoot(
      "<Anything><Id> 9 </Id><id>x</id><Name.en>lower</Name.en><Brand> none </Brand>"
      "<Nations><NationCode>999</NationCode><NationCode> it </NationCode><Other>300</Other></Nations>"
      "<Nations><NationCode>300</NationCode></Nations></Anything>");
  ASSERT_TRUE(root.has_value());
  FoodItem f = readFoodNode(*root);
  EXPECT_EQ(f.Id, "9");
  EXPECT_EQ(f.NameEN, "");
  EXPECT_EQ(f.Brand, "");
  EXPECT_EQ(f.DefaultQuantity, 100);
  EXPECT_EQ(f.NationCodes, std::vector<std::string>{"380"});
  EXPECT_EQ(
      readFoodNode(*parseXMLRoot("<Food><DefaultQuantity>150.5</DefaultQuantity></Food>")).DefaultQuantity,
      100);
}

TEST(FoodFilesTest, LoadSkipsBadFilesAndSorts) {
  TempDir d;
  d.Write("Foods/Apple.XML", FoodFileContent(Apple("5", "apple")));
  d.Write("Foods/b_10.xml", FoodFileContent(Apple("10", "Banana")));
  d.Write("Foods/b_9.xml", FoodFileContent(Apple("9", "Banana")));
  d.Write("Foods/c.xml", FoodFileContent(FoodItem{.Id = "11", .NameRU = "Яблоко"}));
  d.Write("Foods/dup.xml", FoodFileContent(Apple("5", "Cherry")));  // older: id 5 is listed once, as apple
  std::filesystem::last_write_time(d / "Foods/dup.xml",
                                   std::filesystem::file_time_type::clock::now() - std::chrono::hours(1));
  d.Write("Foods/noid.xml", FoodFileContent(Apple(" ", "Nameless id")));
  d.Write("Foods/broken.xml", "<Food><Id>3</Id>");
  d.Write("Foods/empty.xml", "");
  std::string deep = "<Food><Id>12</Id>";
  for (int i = 0; i < 1'000'000; ++i) deep += "<a>";
  for (int i = 0; i < 1'000'000; ++i) deep += "</a>";
  d.Write("Foods/deep.xml", deep + "</Food>");
  d.Write("Foods/notes.txt", FoodFileContent(Apple("4")));
  std::filesystem::create_directories(d / "Foods/folder.xml");

  auto foods = LoadFoodsFromDir(d / "Foods");
  ASSERT_TRUE(foods.has_value()) << foods.error().message;
  std::vector<std::string> ids;
  for (const auto& f : *foods) ids.push_back(f.Id);
  EXPECT_EQ(ids, (std::vector<std::string>{"5", "10", "9", "11"}));

  auto missing = LoadFoodsFromDir(d / "nope");
  ASSERT_TRUE(missing.has_value());
  EXPECT_TRUE(missing->empty());
}

// A save killed between writing the new file and removing the old one leaves the id in two files:
// it is listed once, from the newer file, whichever the folder lists first.
TEST(FoodFilesTest, AnIdInTwoFilesIsListedOnceFromTheNewer) {
  for (bool newerFirst : {false, true}) {
    TempDir d;
    d.Write("Apple_5.xml", FoodFileContent(Apple("5", "Apple")));
    d.Write("Green_apple_5.xml", FoodFileContent(Apple("5", "Green apple")));
    const auto now = std::filesystem::file_time_type::clock::now();
    std::filesystem::last_write_time(d / "Apple_5.xml", newerFirst ? now : now - std::chrono::hours(1));
    std::filesystem::last_write_time(d / "Green_apple_5.xml", newerFirst ? now - std::chrono::hours(1) : now);
    auto foods = LoadFoodsFromDir(d.path());
    ASSERT_TRUE(foods.has_value());
    ASSERT_EQ(foods->size(), 1u);
    EXPECT_EQ((*foods)[0].NameEN, newerFirst ? "Apple" : "Green apple");
  }
}

TEST(FoodFilesTest, SaveReplacesOlderFilesOfTheId) {
  TempDir d;
  d.Write("Apple.XML", FoodFileContent(Apple("5")));  // found by content
  d.Write("Old_name_5.xml", "<Food><Id>5</Id>");      // unreadable: found by name
  d.Write("Pear_6.xml", FoodFileContent(Apple("6", "Pear")));
  d.Write("Pear_15.xml", FoodFileContent(Apple("15", "Pear")));

  ASSERT_TRUE(SaveFoodItemToDir(d.path(), Apple("5", "Green apple"), "en"));
  EXPECT_EQ(d.List(), "Green_apple_5.xml Pear_15.xml Pear_6.xml");
  EXPECT_EQ(*ReadFile(d / "Green_apple_5.xml"), FoodFileContent(Apple("5", "Green apple")));

  // Saving again under the same name keeps exactly one file; the display language picks the name.
  FoodItem multi = Apple("5", "Green apple");
  multi.NameIT = "Mela verde";
  ASSERT_TRUE(SaveFoodItemToDir(d.path(), multi, "en"));
  EXPECT_EQ(d.List(), "Green_apple_5.xml Pear_15.xml Pear_6.xml");
  ASSERT_TRUE(SaveFoodItemToDir(d.path(), multi, "it"));
  EXPECT_EQ(d.List(), "Mela_verde_5.xml Pear_15.xml Pear_6.xml");
  ASSERT_TRUE(SaveFoodItemToDir(d.path(), FoodItem{.Id = "7", .NameRU = "Яблоко"}, "it"));
  EXPECT_TRUE(std::filesystem::exists(d / "Яблоко_7.xml"));
  EXPECT_EQ(std::filesystem::status(d / "Яблоко_7.xml").permissions() & std::filesystem::perms::all,
            std::filesystem::perms(0644));
}

// A file is another food's when it holds another id, whatever its name says.
TEST(FoodFilesTest, SaveAndDeleteRemoveOnlyFilesOfTheId) {
  TempDir d;
  d.Write("Apple_17.xml", FoodFileContent(Apple("99", "Apple")));  // named like 17, holds 99
  d.Write("Old_17.xml", FoodFileContent(Apple("17", "Old")));
  d.Write("Moved.xml", FoodFileContent(Apple("17", "Moved")));  // holds 17 under any name
  d.Write("broken_17.xml", "<Food><Id>17</Id>");                // unreadable: goes by its name
  d.Write("noid_17.xml", "<Food><Name.EN>x</Name.EN></Food>");  // holds no id: goes by its name
  d.Write("broken_170.xml", "<Food>");

  ASSERT_TRUE(SaveFoodItemToDir(d.path(), Apple("17", "Green apple"), "en"));
  EXPECT_EQ(d.List(), "Apple_17.xml Green_apple_17.xml broken_170.xml");
  ASSERT_TRUE(DeleteFoodFileInDir(d.path(), "17"));
  EXPECT_EQ(d.List(), "Apple_17.xml broken_170.xml");
  ASSERT_TRUE(DeleteFoodFileInDir(d.path(), "99"));
  EXPECT_EQ(d.List(), "broken_170.xml");
}

TEST(FoodFilesTest, DeleteReportsAFileThatCouldNotBeRemoved) {
  TempDir d;
  d.Write("Apple_5.xml", FoodFileContent(Apple("5")));
  d.Write("Pear_6.xml", FoodFileContent(Apple("6", "Pear")));
  FrozenFolder frozen(d.path());
  if (!frozen.Frozen()) GTEST_SKIP() << "no way to keep files from being removed here";
  auto r = DeleteFoodFileInDir(d.path(), "5");
  ASSERT_FALSE(r.has_value());
  EXPECT_NE(r.error().message.find("Apple_5.xml"), std::string::npos) << r.error().message;
  EXPECT_TRUE(DeleteFoodFileInDir(d.path(), "404")) << "nothing to remove is no failure";
  EXPECT_EQ(d.List(), "Apple_5.xml Pear_6.xml");
}

TEST(FoodFilesTest, SaveRefusesBadFoodsWithoutTouchingTheFolder) {
  TempDir d;
  d.Write("Apple_5.xml", FoodFileContent(Apple("5")));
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
    auto r = SaveFoodItemToDir(d.path(), c.food, "en");
    ASSERT_FALSE(r) << c.food.Id;
    EXPECT_EQ(r.error().message, c.error);
  }
  EXPECT_EQ(d.List(), "Apple_5.xml");
}

TEST(FoodFilesTest, FailedWriteKeepsThePreviousFile) {
  TempDir d;
  d.Write("Apple_5.xml", FoodFileContent(Apple("5")));
  // The new name's path is taken by a folder, so the write fails: the old file must survive.
  std::filesystem::create_directories(d / "Green_apple_5.xml");
  EXPECT_FALSE(SaveFoodItemToDir(d.path(), Apple("5", "Green apple"), "en"));
  EXPECT_EQ(*ReadFile(d / "Apple_5.xml"), FoodFileContent(Apple("5")));
  EXPECT_EQ(d.List(), "Apple_5.xml Green_apple_5.xml");
}

TEST(FoodFilesTest, Delete) {
  TempDir d;
  d.Write("Apple_5.xml", FoodFileContent(Apple("5")));
  d.Write("legacy.xml", FoodFileContent(Apple("5")));
  d.Write("Pear_55.xml", FoodFileContent(Apple("55", "Pear")));
  EXPECT_TRUE(DeleteFoodFileInDir(d.path(), "  "));
  EXPECT_EQ(d.List(), "Apple_5.xml Pear_55.xml legacy.xml");
  EXPECT_TRUE(DeleteFoodFileInDir(d.path(), " 5 "));
  EXPECT_EQ(d.List(), "Pear_55.xml");
  EXPECT_TRUE(DeleteFoodFileInDir(d.path(), "404"));
  EXPECT_TRUE(DeleteFoodFileInDir(d / "missing", "5"));
}

}  // namespace
}  // namespace corvane::storage
