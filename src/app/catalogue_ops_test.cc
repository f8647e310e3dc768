// Tests of the catalogue operations through the script contract against a scratch data folder.
#include <functional>
#include <regex>
#include <set>

#include "app/bridge_test_util.h"
#include "base/temp_dir_for_test.h"

namespace corvane::app::testing {
namespace {

using nlohmann::json;

// Drives the bridge's operations by name with JSON arguments, then checks both the answers and the
// files left in the food and menu folders. Saves answer with an identifier that later calls in the
// same test pass on, so the order of calls inside a test matters. Refusals come back as strings
// starting with "ERROR:", while a listing that cannot read its folder answers null. Several tests
// write, rename or remove files between two calls, relying on each operation looking at the
// folders before it answers.
class CatalogueOpsTest : public BridgeTest {};

TEST_F(CatalogueOpsTest, ScriptAPIBindsTheOperationsInTableOrder) {
  std::vector<std::string> names;
  for (const auto& op : ops_) names.push_back(op.name);
  // Whole vectors are compared, so an operation added, removed, renamed or moved in the table
  // fails here until this list is changed with it.
  EXPECT_EQ(names, (std::vector<std::string>{"get_foods",
                                             "get_nations",
                                             "get_display_language_options",
                                             "get_language_prompt_lines",
                                             "get_ui_strings",
                                             "get_app_settings",
                                             "save_app_settings",
                                             "complete_language_prompt",
                                             "get_meal_types",
                                             "get_menus",
                                             "get_changes",
                                             "get_home",
                                             "get_menu",
                                             "save_food",
                                             "delete_food",
                                             "save_menu",
                                             "delete_menu",
                                             "export_menu",
                                             "realign_menu_foods",
                                             "get_shared_ui_paths",
                                             "get_ui_preferences",
                                             "set_look_and_feel",
                                             "save_recent_lists",
                                             "save_table_sort",
                                             "app_ready",
                                             "trash_food",
                                             "trash_foods",
                                             "trash_menu",
                                             "undo_delete",
                                             "answer_close",
                                             "choose_import_file",
                                             "preview_import",
                                             "import_foods",
                                             "get_import_progress",
                                             "cancel_import",
                                             "undo_import",
                                             "get_last_import",
                                             "duplicate_menu",
                                             "export_foods_csv",
                                             "print_page"}));
  // Arguments that do not fit never reach the operation.
  EXPECT_EQ(Raw("save_food", R"([{"name_en": "x"}])").json, R"("function arguments mismatch")");
  // The last argument is the string "true" where the other calls pass a boolean; it is refused,
  // not converted.
  EXPECT_EQ(Raw("save_menu", R"([{"name": "x"}, "", "true"])").status, -1);
  EXPECT_EQ(Raw("delete_food", "[12]").status, -1);
  // The mismatched save_food above carried a valid name, so an empty folder shows that it was
  // stopped before SaveFood could write.
  EXPECT_EQ(CountFiles(FoodsDir()), 0u);
}

TEST_F(CatalogueOpsTest, SaveFoodNeedsAName) {
  // A name made of spaces counts as no name, and a valid kcal value does not make up for it.
  json blank = {{"name_en", "   "}, {"name_it", ""}, {"kcal", 10}};
  EXPECT_EQ(Call("save_food", {blank, ""}), "ERROR:name_required");
  // Null arguments do get through to the operation: SaveFood turns a missing object into an empty
  // one, which then fails the name check like any nameless food.
  EXPECT_EQ(Call("save_food", {nullptr, nullptr}), "ERROR:name_required");
  EXPECT_EQ(CountFiles(FoodsDir()), 0u);
  // An empty catalogue is an empty array; null is kept for a folder that could not be read.
  EXPECT_EQ(Call("get_foods"), json::array());
}

TEST_F(CatalogueOpsTest, NewFoodsGetTimeBasedIdentifiersThatNeverClash) {
  std::string first = Call("save_food", {Food("Apple"), ""});
  // Milliseconds since 1970 take 13 digits for any present-day clock.
  EXPECT_TRUE(std::regex_match(first, std::regex("[0-9]{13}"))) << first;
  std::string second = Call("save_food", {Food("Pear"), ""});
  EXPECT_GT(std::stoll(second), std::stoll(first))
      << "a second food in the same millisecond takes the next one";

  // A new food naming an identifier already taken gets the next free one and overwrites nothing.
  std::string third = Call("save_food", {Food("Plum", 1, first), ""});
  // The search for a free identifier starts just after the taken one. If first ends in 000 and
  // second in 005, third ends in 001; if second already took 001, third ends in 002.
  long long expected = std::stoll(first) + 1;
  if (expected == std::stoll(second)) ++expected;
  EXPECT_EQ(std::stoll(third), expected);

  json foods = Call("get_foods");
  // Three entries, each still under its own name, show that the clash over `first` replaced
  // nothing.
  ASSERT_EQ(foods.size(), 3u);
  std::map<std::string, std::string> names;
  for (const auto& f : foods) names[f["id"]] = f["display_name"];
  EXPECT_EQ(names[first], "Apple");
  EXPECT_EQ(names[second], "Pear");
  EXPECT_EQ(names[third], "Plum");
}

TEST_F(CatalogueOpsTest, EditingKeepsTheEditedIdentifierWhateverTheObjectSays) {
  std::string apple = Call("save_food", {Food("Apple", 52), ""});
  std::string pear = Call("save_food", {Food("Pear", 57), ""});
  // The object claims the pear's id, but the editor opened the apple: the apple is overwritten.
  std::string saved = Call("save_food", {Food("Green apple", 50, pear), " " + apple + " "});
  // SaveFood trims the padded identifier and puts it in place of the object's own before looking
  // for clashes. The pear's id is therefore never the candidate, and no new identifier is made.
  EXPECT_EQ(saved, apple);
  json foods = Call("get_foods");
  ASSERT_EQ(foods.size(), 2u);
  for (const auto& f : foods) {
    // Foods are matched by id because the test does not rely on the order of the listing.
    if (f["id"] == apple) {
      EXPECT_EQ(f["name_en"], "Green apple");
      EXPECT_EQ(f["kcal"], 50);
    } else {
      EXPECT_EQ(f["id"], pear);
      EXPECT_EQ(f["name_en"], "Pear");
    }
  }
}

// Codes the nations catalogue does not know are not shown to the page, and an edit keeps them.
TEST_F(CatalogueOpsTest, AnEditKeepsNationCodesTheCatalogueDoesNotKnow) {
  // The file is written directly because the page's nation_codes leave out codes the catalogue
  // does not know, and this test needs such codes on disk.
  ASSERT_TRUE(WriteFileAtomic((FoodsDir() / "Chapati_7.xml").string(),
                              "<Food><Id>7</Id><Name.EN>Chapati</Name.EN><Kcal>300</Kcal><Nations>"
                              "<NationCode>356</NationCode><NationCode>999</NationCode>"
                              "<NationCode>0001</NationCode></Nations></Food>"));
  // The listed object also carries file_hash, so sending it back acts as an editor that opened
  // this very file.
  json chapati = Call("get_foods")[0];
  ASSERT_EQ(chapati["nation_codes"], json({"356"}));
  chapati["kcal"] = 297;
  ASSERT_EQ(Call("save_food", {chapati, "7"}), "7");
  // The nation codes of the file, in file order.
  auto fileCodes = [&] {
    // An unreadable file becomes empty text and so an empty list of codes, which fails the
    // comparison below instead of ending the test inside the helper.
    std::string file = ReadFile((FoodsDir() / "Chapati_7.xml").string()).value_or("");
    std::vector<std::string> codes;
    static const std::regex code("<NationCode>([^<]*)</NationCode>");
    for (std::sregex_iterator it(file.begin(), file.end(), code), end; it != end; ++it)
      codes.push_back((*it)[1]);
    return codes;
  };
  // Saving also tidies the codes: 0001 from the file comes back as 001, and the codes stand in
  // ascending order, with the shown and the hidden ones mixed.
  EXPECT_EQ(fileCodes(), (std::vector<std::string>{"001", "356", "999"}));
  EXPECT_EQ(Call("get_foods")[0]["kcal"], 297);

  // The first save changed the file from 300 to 297 kcal, so the hash still held in `chapati`
  // describes content that is no longer there.
  chapati["file_hash"] = Call("get_foods")[0]["file_hash"];  // the editor opened again on the new file
  chapati["nation_codes"] = json::array();                   // the user cleared the nations shown
  ASSERT_EQ(Call("save_food", {chapati, "7"}), "7");
  // SaveFood copies the unknown codes from the stored food, not from the page's object, so
  // clearing the visible list removes 356 alone.
  EXPECT_EQ(fileCodes(), (std::vector<std::string>{"001", "999"}));
  // Indexing a non-const json object with a missing key yields null, so this holds whether the
  // field is left out or sent as null.
  EXPECT_EQ(Call("get_foods")[0]["nation_codes"], nullptr);
}

TEST_F(CatalogueOpsTest, DeleteFood) {
  EXPECT_EQ(Call("delete_food", {"  "}), "ERROR:name_required_short");
  std::string id = Call("save_food", {Food("Apple"), ""});
  EXPECT_EQ(Call("delete_food", {id}), "OK");
  EXPECT_EQ(Call("get_foods"), json::array());
  EXPECT_EQ(Call("delete_food", {"12345"}), "OK") << "deleting an unknown food is no failure";
}

TEST_F(CatalogueOpsTest, DeletesThatCannotRemoveTheFileSayFailedNotOK) {
  std::string id = Call("save_food", {Food("Apple"), ""});
  // The menu gives delete_menu something real to remove and uses the apple, so both deletes below
  // aim at existing files.
  ASSERT_EQ(Call("save_menu", {Menu("Day", {{id, 100}}), "", true}), "Day");
  // The first tuple is spelled out so that the list's element type can be deduced; the second
  // entry is then built from plain braces.
  for (const auto& [op, arg, folder] :
       {std::tuple{"delete_food", id, FoodsDir()}, {"delete_menu", "Day", MenusDir()}}) {
    SCOPED_TRACE(op);
    FrozenFolder frozen(folder.string());
    // Skipping returns from the whole test, so the counts after the loop are checked only where
    // both folders could be frozen.
    if (!frozen.Frozen()) GTEST_SKIP() << "no way to keep files from being removed here";
    std::string answer = Call(op, {arg});
    EXPECT_TRUE(answer.starts_with("ERROR:generic:")) << answer;
  }
  // The failed deletes must leave the lists as they were too: an entry gone from the list while
  // its file remains would fail here.
  EXPECT_EQ(Call("get_foods").size(), 1u);
  EXPECT_EQ(Call("get_menus").size(), 1u);
}

// Foods and menus beyond the limits are refused with a key the page translates; nothing is written.
TEST_F(CatalogueOpsTest, ValuesBeyondTheLimitsAreRefusedWithTheirKey) {
  std::string id = Call("save_food", {Food("Apple"), ""});
  // Starts from an acceptable food and replaces one field, so each refusal can only come from that
  // field.
  auto food = [](const char* key, json value) {
    json f = Food("Pear");
    f[key] = std::move(value);
    return f;
  };
  // The text cases are one character over their limit (201 against 200, 10001 against 10000), and
  // the salt case shows that a negative number sent as a string is refused as well.
  struct Case {
    json food;
    std::string answer;
  } foods[] = {
      {food("kcal", -1), "ERROR:invalid_number"},
      {food("salt", "-0.5"), "ERROR:invalid_number"},
      {food("default_quantity", -100), "ERROR:invalid_number"},
      {food("default_quantity", 1'000'000'000'000'000'000), "ERROR:quantity_too_large:{\"max\":\"100000\"}"},
      {food("name_en", std::string(201, 'x')), "ERROR:name_too_long:{\"max\":\"200\"}"},
      {food("notes", std::string(10001, 'x')), "ERROR:notes_too_long:{\"max\":\"10000\"}"},
  };
  for (const auto& c : foods)
    EXPECT_EQ(Call("save_food", {c.food, ""}), c.answer) << c.food.dump().substr(0, 80);
  // Only the apple saved at the start is listed, so none of the six refused foods was stored.
  EXPECT_EQ(Call("get_foods").size(), 1u);

  // Quantities inside a menu follow the same limit as a food's default quantity; 100001 is the
  // first whole number above it.
  EXPECT_EQ(Call("save_menu", {Menu("Day", {{id, -5}}), "", true}), "ERROR:invalid_number");
  EXPECT_EQ(Call("save_menu", {Menu("Day", {{id, 100001}}), "", true}),
            "ERROR:quantity_too_large:{\"max\":\"100000\"}");
  EXPECT_EQ(Call("save_menu", {Menu(std::string(201, 'x'), {{id, 100}}), "", true}),
            "ERROR:name_too_long:{\"max\":\"200\"}");
  EXPECT_EQ(Call("get_menus"), json::array());
}

TEST_F(CatalogueOpsTest, DisplayNamesFollowTheStoredLanguage) {
  json food = {{"name_en", "Apple"}, {"name_it", "Mela"}};
  // With a single name in a language that is never selected here, this food shows which name is
  // used when the wanted one is missing.
  json frenchOnly = {{"name_fr", "Pomme"}};
  Call("save_food", {food, ""});
  Call("save_food", {frenchOnly, ""});
  // Lists the foods afresh on each use, and collects a set so that their order does not matter.
  auto displayNames = [&] {
    std::set<std::string> out;
    for (const auto& f : Call("get_foods")) out.insert(f["display_name"].get<std::string>());
    return out;
  };
  EXPECT_EQ(displayNames(), (std::set<std::string>{"Apple", "Pomme"})) << "no settings: English";
  WriteSettings({{"display_language", "it"}});
  // No food file changed since the last listing. The new names appear because encodeFoodsLocked
  // clears its encoded text when the language differs from the one it was built for.
  EXPECT_EQ(displayNames(), (std::set<std::string>{"Mela", "Pomme"}));
  WriteSettings({{"display_language", "auto"}});
  EXPECT_EQ(displayNames(), (std::set<std::string>{"Apple", "Pomme"}));
}

TEST_F(CatalogueOpsTest, FilesChangedByHandAreSeenByTheNextCall) {
  std::string id = Call("save_food", {Food("Apple"), ""});
  Call("save_menu",
       {json{{"name", "Day"}, {"meals", {{"mtLunch", {{{"food_id", id}, {"quantity", 100}}}}}}}, "", true});
  // Listing first makes the bridge load the foods, so the edits below must be noticed as changes
  // and not merely read for the first time.
  ASSERT_EQ(Call("get_foods").size(), 1u);
  // Another program adds a food, renames the apple in its file and removes the menu.
  ASSERT_TRUE(WriteFileAtomic((FoodsDir() / "Pear_77.xml").string(),
                              "<Food><Id>77</Id><Name.EN>Pear</Name.EN></Food>"));
  // Looks through the files for the apple's name element, so the test does not depend on how the
  // store names its files.
  for (const auto& entry : std::filesystem::directory_iterator(FoodsDir())) {
    auto text = ReadFile(entry.path().string());
    ASSERT_TRUE(text);
    if (auto at = text->find("<Name.EN>Apple</Name.EN>"); at != std::string::npos) {
      // The element is 24 characters long, 9 + 5 + 10, and its replacement is equally long. The
      // file keeps its size, so a check of sizes alone would miss this edit.
      text->replace(at, 24, "<Name.EN>Aplle</Name.EN>");
      ASSERT_TRUE(WriteFileAtomic(entry.path().string(), *text));
    }
  }
  for (const auto& entry : std::filesystem::directory_iterator(MenusDir()))
    std::filesystem::remove(entry.path());
  std::set<std::string> names;
  for (const auto& f : Call("get_foods")) names.insert(f["display_name"].get<std::string>());
  EXPECT_EQ(names, (std::set<std::string>{"Aplle", "Pear"}));
  EXPECT_EQ(Call("get_menus"), json::array());
}

// A menu takes from the catalogue the foods its snapshot lacks: it follows those foods through every
// change by hand, and keeps its answer when only other foods change.
TEST_F(CatalogueOpsTest, MenusFollowTheCatalogueFoodsTheyTake) {
  // The menu uses food 77 before any file holds it: its snapshot has no such food.
  Call("save_menu",
       {json{{"name", "Day"}, {"meals", {{"mtLunch", {{{"food_id", "77"}, {"quantity", 200}}}}}}}, "", true});
  // The menu is saved although food 77 is unknown; the missing food simply adds nothing to the
  // totals.
  ASSERT_EQ(Call("get_menus")[0]["totals"]["kcal"], 0.0);
  // Kcal is given per 100 units of quantity, so the menu's 200 count double: 50 gives 100 and 80
  // gives 160.
  const auto pear = [](int kcal) {
    return "<Food><Id>77</Id><Name.EN>Pear</Name.EN><Kcal>" + std::to_string(kcal) + "</Kcal></Food>";
  };
  // A fatal assertion needs a function returning void and leaves only this lambda, so the step's
  // own check still runs after a failed write.
  const auto write = [this](const std::string& name, const std::string& text) {
    ASSERT_TRUE(WriteFileAtomic((FoodsDir() / name).string(), text));
  };
  struct Step {
    const char* what;
    std::function<void()> edit;
    double kcal;
  };
  // The steps build on each other's files and must keep this order. The two about the fig expect
  // the total of the step before, since the menu does not use it.
  const Step steps[] = {
      {"the food added after the foods were listed", [&] { write("Pear_77.xml", pear(50)); }, 100},
      {"another food added", [&] { write("Fig_78.xml", "<Food><Id>78</Id><Name.EN>Fig</Name.EN></Food>"); }, 100},
      {"the food changed", [&] { write("Pear_77.xml", pear(80)); }, 160},
      {"another food removed", [&] { std::filesystem::remove(FoodsDir() / "Fig_78.xml"); }, 160},
      {"the food removed", [&] { std::filesystem::remove(FoodsDir() / "Pear_77.xml"); }, 0},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.what);
    step.edit();
    (void)Call("get_foods");  // a call that looks at the foods only
    // The get_foods call just before has already taken in the edit, so the menus must follow even
    // though the folder has not changed since that call.
    EXPECT_EQ(Call("get_menus")[0]["totals"]["kcal"], step.kcal);
  }
}

TEST_F(CatalogueOpsTest, StoreFailuresBecomeNullOrGenericErrors) {
  Call("save_food", {Food("Apple"), ""});
  // A file where the foods folder belongs: the store can neither list nor write foods.
  std::filesystem::remove_all(FoodsDir());
  // With a plain file at the folder's path the path still exists, which sets this case apart from
  // a folder that is gone.
  ASSERT_TRUE(WriteFileAtomic(FoodsDir().string(), "not a folder"));
  EXPECT_TRUE(Call("get_foods").is_null());
  // The menus folder is intact, yet the menus cannot be listed either, since they take foods from
  // the catalogue.
  EXPECT_TRUE(Call("get_menus").is_null());

  std::string error = Call("save_food", {Food("Pear"), ""});
  const std::string prefix = "ERROR:generic:";
  ASSERT_TRUE(error.starts_with(prefix)) << error;
  // What follows the prefix must be valid JSON: parse throws on anything else, which fails the
  // test.
  json params = json::parse(error.substr(prefix.size()));
  ASSERT_EQ(params.size(), 1u);
  EXPECT_FALSE(params["detail"].get<std::string>().empty());
}

// The data folder vanishing while the program runs (a share unmounted): the calls fail with a clear
// error and nothing is made where the data was. One folder moved away alone is not made again (nor
// seeded with the templates) either, so it can be moved back.
TEST_F(CatalogueOpsTest, ADataFolderGoneWhileRunningIsNotMadeAgain) {
  Call("save_food", {Food("Apple"), ""});
  // Both folders go, and the error then speaks of the data folder as a whole; further down, with
  // only Foods missing, it names that folder.
  std::filesystem::remove_all(FoodsDir());
  std::filesystem::remove_all(MenusDir());
  EXPECT_TRUE(Call("get_foods").is_null());
  std::string error = Call("save_food", {Food("Pear"), ""});
  EXPECT_NE(error.find("the data folder is gone"), std::string::npos) << error;
  // Checked after a failed save, because writing is where a missing folder would most likely be
  // created.
  EXPECT_FALSE(std::filesystem::exists(FoodsDir()));
  EXPECT_FALSE(std::filesystem::exists(MenusDir()));

  std::filesystem::create_directory(MenusDir());  // the share is back, its Foods folder lost
  EXPECT_TRUE(Call("get_foods").is_null());
  error = Call("save_food", {Food("Pear"), ""});
  EXPECT_NE(error.find("Foods is gone"), std::string::npos) << error;
  // The second failed save must not bring Foods back either, even with its sibling folder in place
  // again.
  EXPECT_FALSE(std::filesystem::exists(FoodsDir()));
}

TEST_F(CatalogueOpsTest, AFoldersMovedAwayIsReportedAndWorksAgainOnceBack) {
  Call("save_food", {Food("Apple"), ""});
  // The new place is under the same parent, so the rename is a plain move within one file system
  // and the files stay untouched.
  const auto away = FoodsDir().parent_path() / "Foods.away";
  std::filesystem::rename(FoodsDir(), away);
  EXPECT_TRUE(Call("get_foods").is_null());
  std::string error = Call("save_food", {Food("Pear"), ""});
  EXPECT_NE(error.find("Foods is gone"), std::string::npos) << error;
  // Saving a menu is refused as well, although its own folder is still there.
  error = Call("save_menu", {json{{"name", "Day"}}, "", true});
  EXPECT_NE(error.find("Foods is gone"), std::string::npos) << error;
  // A folder made again here would stand in the way of the rename that brings the original back.
  EXPECT_FALSE(std::filesystem::exists(FoodsDir()));

  std::filesystem::rename(away, FoodsDir());  // moved back: the user's foods, nothing added
  json foods = Call("get_foods");
  // The same bridge recovers without a restart, and a count of one shows that nothing was added
  // beside the user's own food.
  ASSERT_EQ(foods.size(), 1u) << foods;
  EXPECT_EQ(foods[0]["name_en"], "Apple");
}

TEST_F(CatalogueOpsTest, ABridgeCannotBeMadeOnAnUnusableDataFolder) {
  // The bound operations are dropped before the bridge is reset, so none is left once it is gone.
  ops_.clear();
  bridge_.reset();
  std::filesystem::remove_all(MenusDir());
  ASSERT_TRUE(WriteFileAtomic(MenusDir().string(), "not a folder"));
  // An unusable folder is reported through the returned result, so the caller can show the
  // message, which has to name the folder at fault.
  auto bridge = Bridge::New(false);
  ASSERT_FALSE(bridge);
  EXPECT_NE(bridge.error().message.find("Menus"), std::string::npos) << bridge.error().message;
}

TEST_F(CatalogueOpsTest, MealTypesAndNations) {
  json types = Call("get_meal_types");
  // The first and last entries pin both ends: six types with sort indexes running from 0 to 5.
  ASSERT_EQ(types.size(), 6u);
  EXPECT_EQ(types[0], json({{"code", "mtBreakfast"}, {"sort_index", 0}}));
  EXPECT_EQ(types[5], json({{"code", "mtEveningSnack"}, {"sort_index", 5}}));

  json nations = Call("get_nations");
  ASSERT_TRUE(nations.is_array());
  bool italy = false;
  // Compares whole objects, so an extra or missing field in Italy's entry fails the test, as does
  // a code sent as a number instead of a string.
  for (const auto& n : nations) italy |= n == json({{"code", "380"}, {"name", "Italy"}, {"alpha2", "IT"}});
  EXPECT_TRUE(italy);
}

}  // namespace
}  // namespace corvane::app::testing
