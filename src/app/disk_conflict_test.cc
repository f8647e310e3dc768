// Saves from an editor whose file changed or was deleted on disk since it was opened: refused with
// changed_on_disk / deleted_on_disk, and each way on the page offers (overwrite with the identity
// just read, recreate, save as new) does what it says.
#include "app/bridge_test_util.h"

namespace corvane::app::testing {
namespace {

using nlohmann::json;
namespace fs = std::filesystem;

class DiskConflictTest : public BridgeTest {
 protected:
  // The only file in `folder`.
  static fs::path OnlyFile(const fs::path& folder) {
    std::vector<fs::path> files;
    for (const auto& e : fs::directory_iterator(folder)) files.push_back(e.path());
    EXPECT_EQ(files.size(), 1u);
    return files.empty() ? fs::path() : files.front();
  }
  static std::string Text(const fs::path& file) {
    auto t = ReadFile(file.string());
    return t ? *t : std::string();
  }
  // Rewrites `file` as another program would, replacing `from` by `to` in its text.
  static void EditOnDisk(const fs::path& file, const std::string& from, const std::string& to) {
    std::string text = Text(file);
    ASSERT_NE(text.find(from), std::string::npos) << text;
    text.replace(text.find(from), from.size(), to);
    ASSERT_TRUE(WriteFileAtomic(file.string(), text));
  }
  json FoodObject(const std::string& id) {
    for (const auto& f : Call("get_foods")) {
      if (f["id"] == id) return f;
    }
    return nullptr;
  }
};

TEST_F(DiskConflictTest, FoodSaveChecksTheFileTheEditorOpened) {
  const std::string id = Call("save_food", {Food("Apple", 52), ""});
  json opened = FoodObject(id);
  ASSERT_TRUE(opened["file_hash"].is_string());
  const fs::path file = OnlyFile(FoodsDir());

  // Rewritten with the same values (another layout): still the same food, the save goes through.
  EditOnDisk(file, "<Food>", "<Food>\n");
  opened["kcal"] = 60;
  EXPECT_EQ(Call("save_food", {opened, id}), id);

  opened = FoodObject(id);
  EditOnDisk(file, "<Kcal>60</Kcal>", "<Kcal>300</Kcal>");
  opened["kcal"] = 111;
  EXPECT_EQ(Call("save_food", {opened, id}), "ERROR:changed_on_disk");
  EXPECT_NE(Text(file).find("<Kcal>300</Kcal>"), std::string::npos) << "the newer file stays";

  // Keep mine: saved against the identity the conflict dialog showed.
  opened["file_hash"] = FoodObject(id)["file_hash"];
  EXPECT_EQ(Call("save_food", {opened, id}), id);
  EXPECT_NE(Text(file).find("<Kcal>111</Kcal>"), std::string::npos);

  // Deleted meanwhile: refused, nothing recreated until the page says so.
  opened = FoodObject(id);
  fs::remove(file);
  EXPECT_EQ(Call("save_food", {opened, id}), "ERROR:deleted_on_disk");
  EXPECT_EQ(CountFiles(FoodsDir()), 0u);
  opened["file_hash"] = "none";
  EXPECT_EQ(Call("save_food", {opened, id}), id);
  EXPECT_EQ(CountFiles(FoodsDir()), 1u);
  EXPECT_EQ(Call("save_food", {opened, id}), "ERROR:changed_on_disk")
      << "recreated meanwhile by someone else";

  // Renamed in the editor (a new file name) while the old file changed: refused, no new file.
  opened = FoodObject(id);
  EditOnDisk(OnlyFile(FoodsDir()), "<Kcal>111</Kcal>", "<Kcal>7</Kcal>");
  opened["name_en"] = "Green apple";
  EXPECT_EQ(Call("save_food", {opened, id}), "ERROR:changed_on_disk");
  EXPECT_EQ(CountFiles(FoodsDir()), 1u);
}

TEST_F(DiskConflictTest, MenuSaveChecksTheFileTheEditorOpened) {
  ASSERT_EQ(Call("save_menu", {Menu("Day", {}), "", true}), "Day");
  json opened = Call("get_menu", {"Day"});
  ASSERT_TRUE(opened["file_hash"].is_string());
  const fs::path file = OnlyFile(MenusDir());
  EditOnDisk(file, "<Date>", "<!-- edited by hand -->\n  <Date>");

  json mine = opened;
  mine["date"] = "2024-07-01";
  EXPECT_EQ(Call("save_menu", {mine, "Day", false}), "ERROR:changed_on_disk");
  EXPECT_NE(Text(file).find("edited by hand"), std::string::npos);
  json renamed = mine;
  renamed["name"] = "Night";
  EXPECT_EQ(Call("save_menu", {renamed, "Day", false}), "ERROR:changed_on_disk");
  EXPECT_EQ(CountFiles(MenusDir()), 1u);

  // Save mine as a copy: a new menu beside the changed one.
  EXPECT_EQ(Call("save_menu", {mine, "", true}), "Day_1");
  EXPECT_NE(Text(file).find("edited by hand"), std::string::npos);

  // Keep mine.
  mine["file_hash"] = Call("get_menu", {"Day"})["file_hash"];
  EXPECT_EQ(Call("save_menu", {mine, "Day", false}), "Day");
  EXPECT_EQ(Text(file).find("edited by hand"), std::string::npos);
  EXPECT_EQ(Call("get_menu", {"Day"})["date"], "2024-07-01");
}

}  // namespace
}  // namespace corvane::app::testing
