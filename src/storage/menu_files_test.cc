/*
 * Checks the menu file operations against real files, with a new TempDir in each MenuFilesTest
 * case. Files are either saved through SaveMenuToDir or written by hand in older, broken or
 * clashing forms, then read, loaded, renamed or deleted, and the folder listing or the bytes are
 * compared. One golden text serves both the write and the read test, so a change of layout has to
 * satisfy the two directions at once. The last test does the same round trip over the shipped
 * templates. It first loads the foods and builds from them the catalogue the menus need.
 */
#include "storage/menu_files.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>

#include "base/fileio.h"
#include "base/temp_dir_for_test.h"
#include "storage/file_names.h"
#include "storage/food_files.h"

namespace corvane::storage {
namespace {

// The built-in catalogue: these tests have no Nations.json.
const nations::Catalog& kNations = nations::BuiltInCatalog();

using namespace std::chrono;
using models::FoodCatalog;
using models::FoodItem;
using models::Menu;

// Sets only what the tests look at. `qty` matters when reading menus, since an item without a
// usable quantity takes its food's DefaultQuantity.
FoodItem Food(std::string id, std::string name, std::int64_t qty = 100) {
  return {.Id = std::move(id), .NameEN = std::move(name), .DefaultQuantity = qty};
}

// The exact text a save of GoldenMenu() gives: all six meals are written even when empty, and
// fields left unset appear as empty elements, 0 or False. The item "missing" is written although
// <Foods> has no such food, so a save prunes foods but not items; dropping the item happens on
// reading.
const char* kGoldenMenu = R"(<Menu>
  <Name>abc</Name>
  <Date>04/03/2024</Date>
  <mtBreakfast>
  </mtBreakfast>
  <mtMorningSnack>
  </mtMorningSnack>
  <mtLunch>
    <Item>
      <FoodId>1</FoodId>
      <Quantity>150</Quantity>
    </Item>
    <Item>
      <FoodId>missing</FoodId>
      <Quantity>20</Quantity>
    </Item>
  </mtLunch>
  <mtAfternoonSnack>
  </mtAfternoonSnack>
  <mtDinner>
  </mtDinner>
  <mtEveningSnack>
  </mtEveningSnack>
  <Foods>
    <Food>
      <Id>1</Id>
      <Name.IT></Name.IT>
      <Name.EN>Apple</Name.EN>
      <Name.FR></Name.FR>
      <Name.DE></Name.DE>
      <Name.SP></Name.SP>
      <Name.ZH></Name.ZH>
      <Name.JA></Name.JA>
      <Name.AR></Name.AR>
      <Name.PT></Name.PT>
      <Name.HI></Name.HI>
      <Name.RU></Name.RU>
      <Brand></Brand>
      <Kcal>52</Kcal>
      <TotalFat>0</TotalFat>
      <SaturatedFat>0</SaturatedFat>
      <Proteins>0</Proteins>
      <TotalCarbs>0</TotalCarbs>
      <Sugars>0</Sugars>
      <Fibers>0</Fibers>
      <Salt>0</Salt>
      <Validated>False</Validated>
      <Vegan>False</Vegan>
      <Vegetarian>False</Vegetarian>
      <VegetarianFish>False</VegetarianFish>
      <DefaultQuantity>100</DefaultQuantity>
      <Notes></Notes>
      <Nations>
        <NationCode>380</NationCode>
      </Nations>
    </Food>
  </Foods>
</Menu>
)";

// The snapshot and the meals disagree on purpose, in both directions: food "2" is used by no meal
// and has to be pruned, while the item "missing" has no food and still has to be written.
Menu GoldenMenu() {
  Menu m = models::NewMenu();
  m.Name = "abc";
  m.MenuDate = 2024y / March / 4;
  m.Meals["mtLunch"] = {{"1", 150}, {"missing", 20}};
  FoodItem apple = Food("1", "Apple");
  apple.Kcal = 52;
  apple.NationCodes = {"380"};
  m.Foods = {apple, Food("2", "unused")};
  return m;
}

TEST(MenuFilesTest, GoldenFileByteForByte) {
  TempDir d;
  Menu m = GoldenMenu();
  ASSERT_TRUE(SaveMenuToDir(d.path(), m, kNations));
  EXPECT_EQ(m.Foods.size(), 1u);  // pruned in the caller's record
  // The file name carries a suffix after the menu's name, so a plain "abc.xml" would count as a
  // legacy file.
  EXPECT_EQ(d.List(), "abc_ba7816bf.xml");
  EXPECT_EQ(*ReadFile(d / "abc_ba7816bf.xml"), kGoldenMenu);
}

// Covers the resolving rules of a read in one hand-written file: a name taken from the file name,
// items filled in from the snapshot or the catalogue, and foods added or pruned.
TEST(MenuFilesTest, ReadingResolvesItemsAndCompletesTheSnapshot) {
  TempDir d;
  d.Write("abc_ba7816bf.xml", kGoldenMenu);
  // The root element's name is not checked, and without a <Name> the menu is called after the stem
  // "Lunch". The spaces around the date and the food ids are trimmed.
  d.Write("Lunch.xml", R"(<Whatever>
  <Date> 13/01/2024 </Date>
  <mtLunch><Item><FoodId> 7 </FoodId></Item><Item><FoodId>1</FoodId><Quantity>2.5</Quantity></Item>
    <Item><FoodId> </FoodId></Item><Item><FoodId>404</FoodId></Item></mtLunch>
  <mtLunch><Item><FoodId>8</FoodId><Quantity>30</Quantity></Item></mtLunch>
  <mtlunch><Item><FoodId>7</FoodId></Item></mtlunch>
  <Foods><Food><Id>1</Id><Name.EN>Old apple</Name.EN><DefaultQuantity>90</DefaultQuantity></Food>
    <Food><Id>1</Id><Name.EN>Snapshot apple</Name.EN><DefaultQuantity>80</DefaultQuantity></Food>
    <Food><Id>9</Id><Name.EN>Unreferenced</Name.EN></Food></Foods>
</Whatever>)");
  // The default quantities all differ, so the quantity of an item shows which food it was resolved
  // with: 10 would mean the catalogue's apple, 80 or 90 one of the two in the snapshot.
  FoodCatalog catalog{
      {"1", Food("1", "Catalogue apple", 10)}, {"7", Food("7", "Pear", 120)}, {"8", Food("8", "Plum", 60)}};

  auto lunch = parseMenuFile(d / "Lunch.xml", catalog, kNations);
  ASSERT_TRUE(lunch.has_value()) << lunch.error().message;
  EXPECT_EQ(lunch->Name, "Lunch");
  EXPECT_EQ(lunch->MenuDate, 2024y / January / 13);
  // Item 7 has no quantity and takes Pear's 120. Item 1 has "2.5", which is not a whole number,
  // and takes 80 from the later of the two snapshot foods with id 1. The blank id and 404 are
  // dropped. The second <mtLunch> adds to the first, giving {8, 30}, while <mtlunch> is ignored
  // because element names are case-sensitive.
  EXPECT_EQ(lunch->Meals["mtLunch"], (std::vector<models::MealItem>{{"7", 120}, {"1", 80}, {"8", 30}}));
  // Foods 7 and 8 come from the catalogue and follow the snapshot's own food; the unreferenced 9
  // is gone, and the doubled id 1 is left once.
  ASSERT_EQ(lunch->Foods.size(), 3u);
  EXPECT_EQ(lunch->Foods[0].NameEN, "Snapshot apple");  // the snapshot wins over the catalogue
  EXPECT_EQ(lunch->Foods[1].NameEN, "Pear");
  EXPECT_EQ(lunch->Foods[2].NameEN, "Plum");

  // With an empty catalogue the snapshot alone has to resolve the items, so a menu stays readable
  // after its foods have left the catalogue.
  auto abc = parseMenuFile(d / "abc_ba7816bf.xml", {}, kNations);
  ASSERT_TRUE(abc.has_value());
  EXPECT_EQ(abc->Meals["mtLunch"], (std::vector<models::MealItem>{{"1", 150}}));  // "missing" is dropped
  EXPECT_EQ(abc->MenuDate, 2024y / March / 4);
}

// The day comes first, but "01/13/2024" is still read as 13 January because 13 cannot be a month.
// "1/2/2024", without two-digit parts, is not accepted as a date, and the menu gets today's
// instead of failing.
TEST(MenuFilesTest, DatesOfMenuFiles) {
  TempDir d;
  struct Case {
    const char* date;
    year_month_day want;
  } cases[] = {{"13/01/2024", 2024y / January / 13},
               {"01/13/2024", 2024y / January / 13},
               {"2024-01-13", 2024y / January / 13},
               {"1/2/2024", models::Today()}};
  for (const auto& c : cases) {
    d.Write("m.xml", std::string("<Menu><Name>m</Name><Date>") + c.date + "</Date></Menu>");
    auto m = parseMenuFile(d / "m.xml", {}, kNations);
    ASSERT_TRUE(m.has_value());
    EXPECT_EQ(m->MenuDate, c.want) << c.date;
  }
}

// A file that fails by path must not spoil the load of its folder: the same bad files give errors
// one by one, then are left out of the list.
TEST(MenuFilesTest, BadFilesFailAndAreSkippedWhenLoading) {
  TempDir d;
  d.Write("empty.xml", "");
  d.Write("blank.xml", "  \n");
  d.Write("broken.xml", "<Menu><Name>x</Name>");
  // The stem of ".xml" is empty and there is no <Name>, so neither source gives a usable name.
  // "c.xml" below also lacks a <Name> but is saved by its stem.
  d.Write(".xml", "<Menu></Menu>");
  d.Write("b.XML", "<Menu><Name>beta</Name></Menu>");
  d.Write("a.xml", "<Menu><Name> Alpha </Name></Menu>");
  d.Write("c.xml", "<Menu/>");
  d.Write("notes.txt", "<Menu><Name>text</Name></Menu>");
  // The messages hold the bare file name, not the path that was passed in.
  struct Case {
    const char* file;
    const char* error;
  } cases[] = {{"empty.xml", "empty menu file: empty.xml"},
               {"blank.xml", "invalid menu file: blank.xml"},
               {".xml", "menu name missing: .xml"}};
  for (const auto& c : cases) {
    auto r = parseMenuFile(d / c.file, {}, kNations);
    ASSERT_FALSE(r.has_value()) << c.file;
    EXPECT_EQ(r.error().message, c.error);
  }
  // Only the failure is checked here, as the message for malformed XML is not one of the fixed
  // texts above.
  EXPECT_FALSE(parseMenuFile(d / "broken.xml", {}, kNations).has_value());
  // Peeking is more lenient than parsing: a file without any element still has a display name, its
  // stem.
  EXPECT_EQ(*peekMenuDisplayName(d / "blank.xml", kNations), "blank");

  auto menus = LoadMenusFromDir(d.path(), {}, kNations);
  ASSERT_TRUE(menus.has_value());
  std::vector<std::string> names;
  for (const auto& m : *menus) names.push_back(m.Name);
  // The order ignores letter case, "b.XML" is found despite its extension's case, and "notes.txt"
  // is passed over although its content is a valid menu.
  EXPECT_EQ(names, (std::vector<std::string>{"Alpha", "beta", "c"}));
  EXPECT_TRUE(LoadMenusFromDir(d / "missing", {}, kNations)->empty());
}

// Only regular files are data: a FIFO or a link to a device under a data file's name is never read
// or waited on, and a file beyond the size limit is unreadable, by listing and by path alike.
TEST(MenuFilesTest, OnlyRegularFilesWithinTheSizeLimitAreRead) {
  TempDir d;
  d.Write("Menus/a.xml", "<Menu><Name>Alpha</Name></Menu>");
  // The padding alone is as long as the limit, so the tags around it push the file over.
  d.Write("Menus/huge.xml",
          "<Menu><Name>Huge</Name><Pad>" + std::string(kMaxDataFileBytes, ' ') + "</Pad></Menu>");
  // Opening a FIFO for reading normally blocks until a writer appears, so a mistake here would
  // show as a hanging test rather than a failed check.
  ASSERT_EQ(::mkfifo((d / "Menus/x.xml").c_str(), 0644), 0);
  // A link to a device with no end: reading it to the end of the file would never finish.
  std::filesystem::create_symlink("/dev/zero", d / "Menus/zero.xml");
  d.Write("Foods/huge_9.xml", "<Food><Id>9</Id><Name.EN>Huge</Name.EN><Notes>" +
                                  std::string(kMaxDataFileBytes, ' ') + "</Notes></Food>");
  ASSERT_EQ(::mkfifo((d / "Foods/x.xml").c_str(), 0644), 0);

  for (const char* name : {"x.xml", "zero.xml", "huge.xml"}) {
    EXPECT_FALSE(peekMenuDisplayName(d / ("Menus/" + std::string(name)), kNations).has_value()) << name;
    EXPECT_FALSE(parseMenuFile(d / ("Menus/" + std::string(name)), {}, kNations).has_value()) << name;
  }
  auto menus = LoadMenusFromDir(d / "Menus", {}, kNations);
  ASSERT_TRUE(menus.has_value());
  ASSERT_EQ(menus->size(), 1u);
  EXPECT_EQ((*menus)[0].Name, "Alpha");
  // A file that cannot be read takes no name, so "Huge" is still free.
  EXPECT_EQ(*UniqueMenuNameInDir(d / "Menus", "Huge", kNations), "Huge");
  auto fifo = DeleteMenuFileInDir(d / "Menus", "x", kNations);
  EXPECT_TRUE(!fifo && fifo.error().IsNotFound()) << "a pipe named x.xml is no menu named x";
  EXPECT_TRUE(LoadFoodsFromDir(d / "Foods", kNations)->empty());
  // Deleting a food id that no file holds succeeds, unlike the menu delete above, which reports
  // not found.
  EXPECT_TRUE(DeleteFoodFileInDir(d / "Foods", "404", kNations));
}

// A save leaves one file per menu, and path separators in a name cannot lead it out of the menus
// folder.
TEST(MenuFilesTest, SaveRemovesTheLegacyFileAndStaysInTheFolder) {
  TempDir d;
  d.Write("Menus/Lunch.xml", "<Menu><Name>Lunch</Name></Menu>");
  d.Write("Foods/Apple_17.xml", "keep");
  Menu lunch = models::NewMenu();
  lunch.Name = "Lunch";
  ASSERT_TRUE(SaveMenuToDir(d / "Menus", lunch, kNations));
  EXPECT_EQ(d.List("Menus"), EntityFileBaseName("Lunch"));

  // With either kind of separator, the name would point at Foods/Apple_17.xml if it were used as a
  // path; that file's content shows whether it was touched.
  Menu hostile = models::NewMenu();
  hostile.Name = "..\\Foods\\Apple_17";
  ASSERT_TRUE(SaveMenuToDir(d / "Menus", hostile, kNations));
  hostile.Name = "../Foods/Apple_17";
  ASSERT_TRUE(SaveMenuToDir(d / "Menus", hostile, kNations));
  EXPECT_EQ(d.List("Foods"), "Apple_17.xml");
  EXPECT_EQ(*ReadFile(d / "Foods/Apple_17.xml"), "keep");
  for (const char* name : {"../Foods/Apple_17", "..\\Foods\\Apple_17", "Lunch"}) {
    EXPECT_TRUE(std::filesystem::exists(d / ("Menus/" + EntityFileBaseName(name)))) << name;
  }
  // Lunch and the two names with separators have a file each: names that differ only in the kind
  // of slash do not share one.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(d / "Menus"), {}), 3);

  Menu unnamed = models::NewMenu();
  ASSERT_TRUE(SaveMenuToDir(d / "Menus", unnamed, kNations));
  EXPECT_TRUE(std::filesystem::exists(d / ("Menus/item_" + NameFingerprint("") + ".xml")));
}

// A delete removes the files holding exactly the name, whatever their file names; files holding the
// name in another letter case, and files named for it that hold another name, stay.
TEST(MenuFilesTest, DeleteRemovesExactlyTheFilesHoldingTheName) {
  TempDir d;
  Menu m = models::NewMenu();
  m.Name = "Lunch";
  ASSERT_TRUE(SaveMenuToDir(d.path(), m, kNations));
  d.Write("Lunch.xml", "<Menu><Date>30/06/2024</Date></Menu>");  // legacy: named by its stem
  d.Write("older-scheme.xml", "<Menu><Name> Lunch </Name></Menu>");
  d.Write("twin.xml", "<Menu><Name>LUNCH</Name></Menu>");
  d.Write("Dinner.xml", "<Menu><Name>Lunch2</Name></Menu>");
  d.Write("broken.xml", "<Menu>");

  // A blank name succeeds and removes nothing, where an unknown name is an error.
  EXPECT_TRUE(DeleteMenuFileInDir(d.path(), "  ", kNations));
  // Three files go: the one just saved, the legacy one named by its stem and the one with spaces
  // around its <Name>. The argument is trimmed as well.
  EXPECT_TRUE(DeleteMenuFileInDir(d.path(), " Lunch ", kNations));
  EXPECT_EQ(d.List(), "Dinner.xml broken.xml twin.xml");
  // Each name fails for its own reason: "Lunch" is already deleted, "Dinner" is only a file name
  // whose menu is Lunch2, "broken" cannot be read, and "lunch" differs in case from the stored
  // LUNCH.
  for (const char* unknown : {"Lunch", "Dinner", "broken", "lunch"}) {
    auto gone = DeleteMenuFileInDir(d.path(), unknown, kNations);
    EXPECT_TRUE(!gone && gone.error().IsNotFound()) << unknown;
  }
  EXPECT_EQ(d.List(), "Dinner.xml broken.xml twin.xml");
}

TEST(MenuFilesTest, DeleteReportsAFileThatCouldNotBeRemoved) {
  TempDir d;
  models::Menu lunch = models::NewMenu();
  lunch.Name = "Lunch";
  ASSERT_TRUE(SaveMenuToDir(d.path(), lunch, kNations));
  d.Write("old.xml", "<Menu><Name>Lunch</Name></Menu>");
  const std::string before = d.List();
  {
    // The inner block limits the freeze, so the same delete can be repeated below once the folder
    // is released.
    FrozenFolder frozen(d.path());
    if (!frozen.Frozen()) GTEST_SKIP() << "no way to keep files from being removed here";
    auto failed = DeleteMenuFileInDir(d.path(), "Lunch", kNations);
    // The error must differ from not found, or a caller would take the menu for already gone.
    EXPECT_TRUE(!failed && !failed.error().IsNotFound());
    EXPECT_EQ(d.List(), before);
  }
  EXPECT_TRUE(DeleteMenuFileInDir(d.path(), "Lunch", kNations));
  EXPECT_EQ(d.List(), "");
}

// The file named for a menu is replaced only when it holds that menu; a clash takes the next free
// file name, and the menu's other files go once it has one file again.
TEST(MenuFilesTest, SaveReplacesOnlyAFileHoldingTheMenu) {
  TempDir d;
  const std::string own = EntityFileBaseName("Lunch");
  // Cuts the four characters of ".xml" and puts "_2" before the extension.
  const std::string second = own.substr(0, own.size() - 4) + "_2.xml";
  d.Write(own, "<Menu><Name>Dinner</Name></Menu>");  // another menu in Lunch's file
  Menu lunch = models::NewMenu();
  lunch.Name = "Lunch";
  ASSERT_TRUE(SaveMenuToDir(d.path(), lunch, kNations));
  ASSERT_TRUE(SaveMenuToDir(d.path(), lunch, kNations));  // again: into its own second file
  EXPECT_EQ(*peekMenuDisplayName(d / own, kNations), "Dinner");
  EXPECT_EQ(*peekMenuDisplayName(d / second, kNations), "Lunch");
  EXPECT_EQ(d.List(), own + " " + second);

  // With the first name free again, the next save returns to it and removes the "_2" file, which
  // holds the same menu.
  std::filesystem::remove(d / own);
  ASSERT_TRUE(SaveMenuToDir(d.path(), lunch, kNations));
  EXPECT_EQ(d.List(), own) << "back in its own file, the second one gone";

  d.Write(own, "<Menu>");  // unreadable: kept, never overwritten
  ASSERT_TRUE(SaveMenuToDir(d.path(), lunch, kNations));
  EXPECT_EQ(*ReadFile(d / own), "<Menu>");
  EXPECT_EQ(d.List(), own + " " + second);
}

TEST(MenuFilesTest, UniqueMenuName) {
  TempDir d;
  d.Write("a.xml", "<Menu><Name>Lunch</Name></Menu>");
  d.Write("b.xml", "<Menu><Name>lunch_1</Name></Menu>");
  d.Write("c.xml", "<Menu><Name>Dinner</Name></Menu>");
  struct Case {
    const char* wanted;
    // "Lunch" gets _2 because "lunch_1" takes the first suffix in another case. " LUNCH " matches
    // Lunch once trimmed, yet the suffix is added to the text as given, and " LUNCH _1" with its
    // inner space clashes with nothing.
    const char* want;
  } cases[] = {
      {"Lunch", "Lunch_2"},       {" LUNCH ", " LUNCH _1"},     {"dinner", "dinner_1"},
      {"Breakfast", "Breakfast"}, {"Caf\u00e9", "Caf\u00e9_1"},  // NFC of the stored NFD name
  };
  // Stored in capitals with a separate combining accent, so it matches the wanted name only if
  // both case and Unicode form are evened out.
  d.Write("d.xml", "<Menu><Name>CAFE\u0301</Name></Menu>");
  for (const auto& c : cases)
    EXPECT_EQ(*UniqueMenuNameInDir(d.path(), c.wanted, kNations), c.want) << c.wanted;
  EXPECT_EQ(*UniqueMenuNameInDir(d / "missing", "Lunch", kNations), "Lunch");
}

}  // namespace
}  // namespace corvane::storage

namespace corvane::storage {
namespace {

// The template foods and menus shipped with the program load whole, and writing them back gives the
// same bytes (they are in our own layout).
TEST(TemplateFilesTest, LoadAndRewriteByteForByte) {
  const std::string root = std::string(CORVANE_SOURCE_DIR) + "/data/templates";
  auto foods = LoadFoodsFromDir(root + "/Foods", kNations);
  ASSERT_TRUE(foods.has_value());
  // Loading leaves out unreadable files without an error, so the count is compared with the
  // folder's entries to notice a template that was dropped.
  EXPECT_EQ(foods->size(), static_cast<std::size_t>(
                               std::distance(std::filesystem::directory_iterator(root + "/Foods"), {})));
  models::FoodCatalog catalog;
  for (const auto& f : *foods) catalog.emplace(f.Id, f);
  for (const auto& e : std::filesystem::directory_iterator(root + "/Foods")) {
    auto food = readFoodNode(*parseXMLRoot(*ReadFile(e.path().string())), kNations);
    EXPECT_EQ(FoodFileContent(food, kNations), *ReadFile(e.path().string())) << e.path();
  }
  // The templates' own foods are the catalogue. A menu item with an unknown food would be dropped,
  // and a food absent from the snapshot would be added; either changes the bytes compared below.
  auto menus = LoadMenusFromDir(root + "/Menus", catalog, kNations);
  ASSERT_TRUE(menus.has_value());
  EXPECT_EQ(menus->size(), 5u);
  for (auto& m : *menus) {
    EXPECT_FALSE(m.Foods.empty()) << m.Name;
    // Building the path from the menu's name also checks that each template is stored under the
    // file name a save would give it.
    const std::string path = root + "/Menus/" + EntityFileBaseName(m.Name);
    EXPECT_EQ(MenuFileContent(m, kNations), *ReadFile(path)) << path;
  }
}

}  // namespace
}  // namespace corvane::storage
