// Tests of the refresh by changes: applying get_changes to the lists a reader holds gives what
// get_foods and get_menus give, whatever happened in between.
#include <chrono>
#include <filesystem>
#include <fstream>

#include "app/bridge_test_util.h"

namespace corvane::app::testing {
namespace {

using nlohmann::json;

// The reader's side: lists and versions, brought up to date with one get_changes answer.
struct Reader {
  // All three are replaced from each answer applied. They start empty, so a reader that has
  // applied nothing holds no version to send.
  json foods = json::array();
  json menus = json::array();
  json versions = json::object();

  // Mirrors what a page has to do with one part: it splits the held list into elements by key and
  // an order of keys, changes both, then joins them again. Foods are keyed by "id" and menus by
  // "name".
  static void apply(json& list, const json& part, const char* key) {
    // A part with "all" has no "changed" or "removed", so it must be handled before those are
    // read.
    if (part.contains("all")) {
      list = part["all"];
      return;
    }
    std::map<std::string, json> byKey;
    std::vector<std::string> order;
    for (const auto& item : list) {
      order.push_back(item[key]);
      byKey[item[key]] = item;
    }
    // The key stays in `order`; the loop that rebuilds the list skips keys without an element.
    for (const auto& gone : part["removed"]) byKey.erase(gone.get<std::string>());
    for (const auto& item : part["changed"]) {
      // A new key goes to the end for now. If its true place is elsewhere, only "keys" can put it
      // there.
      if (!byKey.contains(item[key])) order.push_back(item[key]);
      byKey[item[key]] = item;
    }
    // Sent only when the order changed, and then complete. It is also what drops a doubled key: a
    // held list Mon, Abend, Abend leaves "Abend" twice in `order`, while `byKey` can hold it once.
    if (part.contains("keys")) order = part["keys"].get<std::vector<std::string>>();
    list = json::array();
    for (const auto& k : order) {
      if (byKey.contains(k)) list.push_back(byKey[k]);
    }
  }

  // Applies one answer; answers how many elements it carried.
  size_t Apply(const json& answer) {
    apply(foods, answer["foods"], "id");
    apply(menus, answer["menus"], "name");
    // Both versions come from the same answer as the elements, so the next call asks for changes
    // since exactly this state.
    versions = {{"foods", answer["foods"]["version"]}, {"menus", answer["menus"]["version"]}};
    size_t carried = 0;
    for (const char* list : {"foods", "menus"}) {
      const json& part = answer[list];
      // Removed keys and the "keys" order are not counted: a deletion alone carries 0, while a
      // whole list counts each of its elements.
      carried += part.contains("all") ? part["all"].size() : part["changed"].size();
    }
    return carried;
  }
};

class ListChangesTest : public BridgeTest {
 protected:
  void WriteFile(const std::filesystem::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
  }
  // What `op` answers on a bridge opened now on the same folder, which loads the lists whole.
  json Fresh(const std::string& op) {
    // The second bridge shares only the folder with the one under test, so its answer depends on
    // the files and not on lists kept in memory.
    auto other = Bridge::New(/*debug=*/false);
    if (!other) {
      ADD_FAILURE() << other.error().message;
      return nullptr;
    }
    for (const auto& bound : BoundOperations(**other, &window_)) {
      if (bound.name == op) return json::parse(bound.handler("[]").json);
    }
    // Reached when no operation has that name; null then fails the comparison with the reader's
    // list.
    return nullptr;
  }
  // The menu file holding `<Name>name</Name>`, and its text.
  std::pair<std::filesystem::path, std::string> MenuFile(const std::string& name) {
    for (const auto& entry : std::filesystem::directory_iterator(MenusDir())) {
      std::ifstream in(entry.path(), std::ios::binary);
      std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      // Looks at the raw text, so it finds only a name written without escapes or spaces inside
      // the element.
      if (text.find("<Name>" + name + "</Name>") != std::string::npos) return {entry.path(), text};
    }
    ADD_FAILURE() << "no menu file of " << name;
    return {};
  }
  // The XML text of the food file `id` as the program wrote it.
  std::string FoodFileText(const std::string& id) {
    for (const auto& entry : std::filesystem::directory_iterator(FoodsDir())) {
      std::ifstream in(entry.path(), std::ios::binary);
      std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      // Directory order is unspecified, so with two files of one id the text of either may come
      // back.
      if (text.find("<Id>" + id + "</Id>") != std::string::npos) return text;
    }
    return {};
  }
};

// Runs one reader through a chain of edits. After each, the reader's lists must equal the full
// lists of this bridge and of a newly opened one, and the answer must stay small, so that sending
// everything each time would not pass.
TEST_F(ListChangesTest, ChangesAppliedEqualAFullReload) {
  std::string apple = Call("save_food", {Food("Apple", 52), ""});
  std::string bread = Call("save_food", {Food("Bread", 250), ""});
  ASSERT_EQ(Call("save_menu", {Menu("Monday", {{apple, 150}}), "", true}), "Monday");
  ASSERT_EQ(Call("save_menu", {Menu("Tuesday", {{bread, 80}}), "", true}), "Tuesday");

  Reader reader;
  // Two foods and two menus, each list sent under "all".
  EXPECT_EQ(reader.Apply(Call("get_changes", {nullptr})), 4u) << "an unknown version takes everything";

  // Outlives the single step: the text one step writes is edited further by the next one that
  // changes the same file.
  std::string copy;
  struct Step {
    const char* what;
    std::function<void()> act;
    size_t carried;  // elements the answer should carry at most
  };
  // The steps build on each other and cannot be reordered: each finds the ids, names and files the
  // earlier ones left.
  const Step steps[] = {
      {"nothing changed", [] {}, 0},
      {"a food added",
       [&] {
         Call("save_food", {Food("Cheese", 400), ""});
       },
       1},
      {"a food edited",
       [&] {
         Call("save_food", {Food("Apple", 60, apple), apple});
       },
       1},
      {"a food deleted", [&] { Call("delete_food", {bread}); }, 1},  // its menu changes with it
      {"a menu renamed",
       [&] {
         // To the reader a rename is a removed key "Monday" plus a changed element "Mon", so one
         // element is carried.
         Call("save_menu", {Menu("Mon", {{apple, 100}}), "Monday", false});
       },
       1},
      {"a menu realigned", [&] { Call("realign_menu_foods", {"Mon"}); }, 1},
      {"a food file copied in by hand",
       [&] {
         copy = FoodFileText(apple);
         ASSERT_FALSE(copy.empty());
         std::string id = "<Id>" + apple + "</Id>";
         copy.replace(copy.find(id), id.size(), "<Id>handmade</Id>");
         WriteFile(FoodsDir() / "Handmade_handmade.xml", copy);
       },
       1},
      {"a hand-made file changed",
       [&] {
         auto at = copy.find("Apple");
         ASSERT_NE(at, std::string::npos);
         // Five characters replace five, so the file keeps its size and the size alone does not
         // show the change.
         copy.replace(at, 5, "Pear!");
         WriteFile(FoodsDir() / "Handmade_handmade.xml", copy);
       },
       1},
      {"a hand-made file removed", [&] { std::filesystem::remove(FoodsDir() / "Handmade_handmade.xml"); }, 0},
      {"a food renamed, so it moves in the list",
       [&] {
         Call("save_food", {Food("Zucchini", 60, apple), apple});
       },
       1},
      {"an older second file of a food written by hand (the newer file stays the food)",
       [&] {
         copy = FoodFileText(apple);
         auto at = copy.find("Zucchini");
         ASSERT_NE(at, std::string::npos);
         copy.replace(at, 8, "Aubergine");
         WriteFile(FoodsDir() / "Second_copy.xml", copy);
         // Set explicitly, because the file just written would otherwise be the newer of the two
         // and win.
         std::filesystem::last_write_time(FoodsDir() / "Second_copy.xml",
                                          std::filesystem::file_time_type::clock::now() - std::chrono::hours(24));
       },
       1},
      {"the second file made the newer",
       [&] {
         // Only the time changes here, not a byte of either file, yet the food shown must switch
         // to the other file's.
         std::filesystem::last_write_time(FoodsDir() / "Second_copy.xml",
                                          std::filesystem::file_time_type::clock::now() + std::chrono::hours(1));
       },
       1},
      {"the second file removed again", [&] { std::filesystem::remove(FoodsDir() / "Second_copy.xml"); }, 1},
      {"a food file that no longer parses",
       [&] {
         for (const auto& entry : std::filesystem::directory_iterator(FoodsDir())) {
           if (entry.path().filename().string().starts_with("Cheese")) WriteFile(entry.path(), "<Food><Id>");
         }
       },
       1},
      {"a food file that now holds another id",
       [&] {
         copy = FoodFileText(apple);
         std::string id = "<Id>" + apple + "</Id>";
         // The file keeps its name while its id changes, so the old id has to be reported as
         // removed although no file went away.
         copy.replace(copy.find(id), id.size(), "<Id>moved</Id>");
         for (const auto& entry : std::filesystem::directory_iterator(FoodsDir())) {
           if (entry.path().filename().string().starts_with("Zucchini")) WriteFile(entry.path(), copy);
         }
       },
       2},
      {"a menu file's grams changed by hand",
       [&] {
         auto [path, text] = MenuFile("Tuesday");
         auto at = text.find("<Quantity>80</Quantity>");
         ASSERT_NE(at, std::string::npos);
         // 23 is the length of the whole element: 10 for the opening tag, 2 for the digits and 11
         // for the closing tag.
         text.replace(at, 23, "<Quantity>95</Quantity>");
         WriteFile(path, text);
       },
       1},
      {"a menu renamed by hand in its file, so it moves in the list",
       [&] {
         auto [path, text] = MenuFile("Tuesday");
         text.replace(text.find("<Name>Tuesday</Name>"), 20, "<Name>Abend</Name>");
         WriteFile(path, text);
       },
       1},
      {"a second file holding a menu's name, with other grams",
       [&] {
         auto [path, text] = MenuFile("Abend");
         text.replace(text.find("<Quantity>95</Quantity>"), 23, "<Quantity>99</Quantity>");
         // The list is now Mon, Abend and Abend, which gives the 3 below. Changes by key could not
         // tell the two apart.
         WriteFile(MenusDir() / "Zz_copy.xml", text);
       },
       3},  // a list that repeats a name comes whole
      {"the second file removed", [&] { std::filesystem::remove(MenusDir() / "Zz_copy.xml"); }, 1},
      {"a menu file that no longer parses", [&] { WriteFile(MenuFile("Abend").first, "<Menu><Name>"); }, 0},
      {"a menu saved anew", [&] { Call("save_menu", {Menu("Wednesday", {{apple, 70}}), "", true}); }, 1},
      {"the display language changed",
       [&] {
         // No food or menu file is touched, but foods are encoded for the display language, so
         // their text can differ with the same data.
         Call("save_app_settings", {{{"display_language", "de"}}});
       },
       7},
  };
  for (const auto& step : steps) {
    step.act();
    // Asked before get_foods and get_menus, so get_changes itself has to notice what the step did
    // to the folder.
    size_t carried = reader.Apply(Call("get_changes", json::array({reader.versions})));
    // An upper bound only; the comparisons that follow prove the content.
    EXPECT_LE(carried, step.carried) << step.what;
    EXPECT_EQ(reader.foods, Call("get_foods")) << step.what;
    EXPECT_EQ(reader.menus, Call("get_menus")) << step.what;
    // The bridge followed the folder by changes: a bridge that loads it whole sees the same.
    EXPECT_EQ(reader.foods, Fresh("get_foods")) << step.what;
    EXPECT_EQ(reader.menus, Fresh("get_menus")) << step.what;
  }

  // A version the list never gave is unknown: the whole lists come instead.
  json answer = Call("get_changes", {{{"foods", 999999}, {"menus", "x"}}});
  // 999999 is a well-formed number but no version that was given out, while "x" is no number and
  // is read as 0. Both end in the whole list.
  EXPECT_EQ(answer["foods"]["all"], Call("get_foods"));
  EXPECT_EQ(answer["menus"]["all"], Call("get_menus"));
  // An argument that is neither an object nor null is refused by the call, though heldVersion
  // would read it as an unknown version.
  EXPECT_EQ(Raw("get_changes", "[12]").status, -1);
}

// A Foods folder moved away while the program runs: the refresh names it (the page shows a notice)
// and nothing is made in its place; moved back, the lists come again.
TEST_F(ListChangesTest, AFolderMovedAwayIsNamedUntilItIsBack) {
  const std::string apple = Call("save_food", {Food("Apple", 52), ""});
  Reader reader;
  reader.Apply(Call("get_changes", {nullptr}));
  std::filesystem::rename(FoodsDir(), dir_ / "Foods.moved");
  const json gone = Call("get_changes", json::array({reader.versions}));
  // The error comes as a string in place of the object, so it must not be applied; the reader
  // keeps its lists and versions.
  ASSERT_TRUE(gone.is_string()) << gone;
  EXPECT_TRUE(gone.get<std::string>().starts_with("ERROR:folder_gone:")) << gone;
  EXPECT_NE(gone.get<std::string>().find(FoodsDir().string()), std::string::npos) << gone;
  EXPECT_FALSE(std::filesystem::exists(FoodsDir()));
  std::filesystem::rename(dir_ / "Foods.moved", FoodsDir());
  // Sends the versions held from before the move, as a page that stayed open would.
  reader.Apply(Call("get_changes", json::array({reader.versions})));
  ASSERT_EQ(reader.foods.size(), 1u);
  EXPECT_EQ(reader.foods[0]["id"], apple);
}

// Covers both halves of get_home: the items picked by the ids and names asked for, and the counts,
// which cover the whole catalogue whatever was asked.
TEST_F(ListChangesTest, HomeSummaryCountsAndPicksTheRecentItems) {
  json plain = Food("Apple", 52);
  json italian = Food("Bread", 250);
  italian["nation_codes"] = {"380"};
  italian["validated"] = true;
  std::string apple = Call("save_food", {plain, ""});
  std::string bread = Call("save_food", {italian, ""});
  std::string cheese = Call("save_food", {Food("Cheese", 400), ""});
  ASSERT_EQ(Call("save_menu", {Menu("Monday", {{apple, 150}}), "", true}), "Monday");
  ASSERT_EQ(Call("save_menu", {Menu("Tuesday", {{bread, 80}}), "", true}), "Tuesday");

  // Mixes in a repeated id, an unknown id, a value that is no string and an unknown menu name;
  // none of them may fail the call.
  json home = Call("get_home", {{bread, "gone", apple, bread, 7}, {"Tuesday", "Nope"}});
  json foods = Call("get_foods");
  // An id not found gives null, which would make the expected list differ rather than pass
  // unnoticed.
  auto byId = [&](const std::string& id) {
    for (const auto& f : foods) {
      if (f["id"] == id) return f;
    }
    return json();
  };
  EXPECT_EQ(home["foods"], json({byId(bread), byId(apple)}))
      << "in the order asked, each once, missing ones left out";
  // Index 1 is Tuesday, as the list has Monday before it.
  EXPECT_EQ(home["menus"], json({Call("get_menus")[1]}));
  EXPECT_EQ(home["menu_count"], 2);
  // Foods are grouped by nation codes together with the validated flag: Apple and Cheese share no
  // codes and false, Bread stands alone. Missing codes show as null, not as an empty list.
  EXPECT_EQ(home["food_groups"], json({{{"nation_codes", nullptr}, {"validated", false}, {"count", 2}},
                                       {{"nation_codes", {"380"}}, {"validated", true}, {"count", 1}}}));
  // Null in place of a list asks for nothing and still gives an empty array.
  EXPECT_EQ(Call("get_home", {nullptr, nullptr})["foods"], json::array());
  (void)cheese;
}

}  // namespace
}  // namespace corvane::app::testing
