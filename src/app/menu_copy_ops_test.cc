// Tests of duplicating a menu through the script contract against a scratch data folder.
#include <map>

#include "app/bridge_test_util.h"

namespace corvane::app::testing {
namespace {

using nlohmann::json;

class MenuCopyOpsTest : public BridgeTest {
 protected:
  // Every file of the menus folder with its bytes.
  std::map<std::string, std::string> MenuFiles() const {
    std::map<std::string, std::string> out;
    for (const auto& e : std::filesystem::directory_iterator(MenusDir()))
      out[e.path().filename().string()] = *ReadFile(e.path().string());
    return out;
  }
};

// A copy takes the next free "<name> (n)", the date asked for (none when blank), and the original's
// meals and food snapshot; the original's file keeps its bytes, even when the copy is edited.
TEST_F(MenuCopyOpsTest, CopiesUnderTheNextFreeNameWithTheDateAsked) {
  std::string apple = Call("save_food", {Food("Apple", 52), ""});
  ASSERT_EQ(Call("save_menu", {Menu("Day", {{apple, 150}}), "", true}), "Day");
  const auto before = MenuFiles();

  struct Case {
    const char* date;
    const char* wantName;
    const char* wantDate;
  } cases[] = {{"", "Day (2)", ""},
               {"2026-12-21", "Day (3)", "2026-12-21"},
               {" 22/12/2026 ", "Day (4)", "2026-12-22"}};
  for (const auto& c : cases) {
    ASSERT_EQ(Call("duplicate_menu", {"Day", c.date}), c.wantName) << c.date;
    json copy = Call("get_menu", {c.wantName});
    EXPECT_EQ(copy["date"], c.wantDate) << c.date;
    EXPECT_EQ(copy["meals"], Call("get_menu", {"Day"})["meals"]);
    EXPECT_EQ(copy["foods"].size(), 1u) << "the snapshot comes along";
  }
  // An undated copy stays undated when read back after a restart (its file holds a blank date).
  Open(false);
  EXPECT_EQ(Call("get_menu", {"Day (2)"})["date"], "");

  json edited = Call("get_menu", {"Day (2)"});
  edited["meals"]["mtBreakfast"][0]["quantity"] = 300;
  edited["date"] = "2026-12-23";
  ASSERT_EQ(Call("save_menu", {edited, "Day (2)", false}), "Day (2)");
  auto after = MenuFiles();
  for (const auto& [file, bytes] : before) EXPECT_EQ(after[file], bytes) << file << " kept byte for byte";
  EXPECT_EQ(after.size(), 4u);
}

// Refusals write nothing: a menu whose file went since it was listed, a blank name, a date that is
// no date.
TEST_F(MenuCopyOpsTest, RefusesAndWritesNothing) {
  ASSERT_EQ(Call("save_menu", {Menu("Day", {}), "", true}), "Day");
  ASSERT_EQ(Call("get_menus").size(), 1u);  // listed, then its file goes
  for (const auto& e : std::filesystem::directory_iterator(MenusDir())) std::filesystem::remove(e.path());

  struct Case {
    const char* name;
    const char* date;
    const char* want;
  } cases[] = {
      {"Day", "", R"(ERROR:menu_not_found:{"name":"Day"})"},
      {"  ", "", "ERROR:name_required_short"},
      {"Day", "soon", "ERROR:invalid_date"},
      {"Day", "0050-06-15", "ERROR:invalid_date"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Call("duplicate_menu", {c.name, c.date}), c.want) << c.name << "/" << c.date;
    EXPECT_EQ(CountFiles(MenusDir()), 0u) << c.name << "/" << c.date;
  }
}

// The suffix takes the end of a name at the length limit, and names of other letter case count as taken.
TEST_F(MenuCopyOpsTest, FreeNameStaysWithinTheLimit) {
  const std::string longest(200, 'x');
  ASSERT_EQ(Call("save_menu", {Menu(longest, {}), "", true}), longest);
  EXPECT_EQ(Call("duplicate_menu", {longest, ""}), std::string(196, 'x') + " (2)");
  ASSERT_EQ(Call("save_menu", {Menu("lunch (2)", {}), "", true}), "lunch (2)");
  ASSERT_EQ(Call("save_menu", {Menu("Lunch", {}), "", true}), "Lunch");
  EXPECT_EQ(Call("duplicate_menu", {"Lunch", ""}), "Lunch (3)");
}

// A copy of a copy is numbered after the first menu's name: "Client A Tue (3)", not "(2) (2)";
// endings in brackets that no copy writes stay part of the name.
TEST_F(MenuCopyOpsTest, CopiesOfCopiesTakeTheNextNumberOfTheOriginalName) {
  struct Case {
    const char* source;
    const char* want;
  } cases[] = {
      {"Client A Tue", "Client A Tue (2)"},     {"Client A Tue (2)", "Client A Tue (3)"},
      {"Client A Tue (3)", "Client A Tue (4)"}, {"Client A Tue (2)", "Client A Tue (5)"},
      {"Summit (2026)", "Summit (2026) (2)"},   {"Plan (1)", "Plan (1) (2)"},
      {"Plan (02)", "Plan (02) (2)"},           {"(7)", "(7) (2)"},
  };
  ASSERT_EQ(Call("save_menu", {Menu("Client A Tue", {}), "", true}), "Client A Tue");
  for (const char* own : {"Summit (2026)", "Plan (1)", "Plan (02)", "(7)"})
    ASSERT_EQ(Call("save_menu", {Menu(own, {}), "", true}), own);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.source);
    EXPECT_EQ(Call("duplicate_menu", {c.source, ""}), c.want);
  }
  // The original gone, a copy of its copy still takes the next free number of its name.
  ASSERT_EQ(Call("delete_menu", {"Client A Tue"}), "OK");
  EXPECT_EQ(Call("duplicate_menu", {"Client A Tue (4)", ""}), "Client A Tue (6)");
}

}  // namespace
}  // namespace corvane::app::testing
