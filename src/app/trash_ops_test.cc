// Tests of the deletes to the trash and their undo, with a trash that is a plain folder.
#include <sys/stat.h>

#include <map>
#include <set>

#include "app/bridge_test_util.h"
#include "storage/trash.h"

namespace corvane::app::testing {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// A trash that renames files into a folder of its own, numbering repeated names.
class FolderTrash final : public storage::Trash {
 public:
  explicit FolderTrash(fs::path dir) : dir_(std::move(dir)) { fs::create_directories(dir_); }
  Result<storage::TrashedFile> MoveToTrash(const std::string& path) override {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0)
      return Fail(SystemError("trash", path, {errno, std::generic_category()}));
    const fs::path to = dir_ / (fs::path(path).filename().string() + "." + std::to_string(++count_));
    std::error_code ec;
    fs::rename(path, to, ec);
    if (ec) return Fail(SystemError("trash", path, ec));
    storage::TrashedFile out;
    out.original = path;
    out.trashed = to.string();
    out.SetIdentity(st);
    return out;
  }

 private:
  fs::path dir_;
  int count_ = 0;
};

// Every file of a folder with its bytes.
std::map<std::string, std::string> Contents(const fs::path& dir) {
  std::map<std::string, std::string> out;
  for (const auto& e : fs::directory_iterator(dir))
    out[e.path().filename().string()] = *ReadFile(e.path().string());
  return out;
}

class TrashOpsTest : public BridgeTest {
 protected:
  void SetUp() override {
    BridgeTest::SetUp();
    storage::SetSystemTrash(&trash_);
  }
  void TearDown() override {
    storage::SetSystemTrash(nullptr);
    BridgeTest::TearDown();
  }
  // The token of an "OK:<token>" answer.
  static std::string Token(const json& answer) {
    const std::string text = answer.get<std::string>();
    EXPECT_TRUE(text.starts_with("OK:")) << text;
    return text.substr(3);
  }
  FolderTrash trash_{dir_ / ".trash"};
};

TEST_F(TrashOpsTest, DeleteAndUndoRestoreEveryFileByteForByte) {
  // A food stored in two files (a second name under another language's name), and a menu using it.
  const std::string id = Call("save_food", {Food("Apple"), ""});
  const std::string first = fs::directory_iterator(FoodsDir())->path().filename().string();
  ASSERT_TRUE(WriteFileAtomic((FoodsDir() / ("Pomme_" + id + ".xml")).string(),
                              *ReadFile((FoodsDir() / first).string()) + "\n"));
  ASSERT_EQ(Call("save_menu", {Menu("Day", {{id, 150}}), "", true}), "Day");
  const auto foods = Contents(FoodsDir()), menus = Contents(MenusDir());
  ASSERT_EQ(foods.size(), 2u);
  const json listed = Call("get_foods");

  const std::string foodToken = Token(Call("trash_food", {id}));
  const std::string menuToken = Token(Call("trash_menu", {"Day"}));
  EXPECT_EQ(CountFiles(FoodsDir()), 0u);
  EXPECT_EQ(CountFiles(MenusDir()), 0u);
  EXPECT_EQ(CountFiles(dir_ / ".trash"), 3u);
  EXPECT_EQ(Call("get_foods"), json::array());

  EXPECT_EQ(Call("undo_delete", {menuToken}), "OK:Day");
  EXPECT_EQ(Call("undo_delete", {foodToken}), "OK:" + id);
  EXPECT_EQ(Contents(FoodsDir()), foods);
  EXPECT_EQ(Contents(MenusDir()), menus);
  EXPECT_EQ(Call("get_foods"), listed);
  EXPECT_EQ(Call("get_menu", {"Day"})["name"], "Day");
  EXPECT_EQ(Call("undo_delete", {foodToken}), "ERROR:undo_unavailable") << "an undo happens once";
}

TEST_F(TrashOpsTest, ManyFoodsGoInOneDeleteWithOneUndo) {
  std::vector<std::string> ids;
  for (const char* name : {"Apple", "Pear", "Plum", "Fig"}) ids.push_back(Call("save_food", {Food(name), ""}));
  const auto foods = Contents(FoodsDir());
  const json listed = Call("get_foods");

  // No trash: nothing goes, and no food is half deleted.
  storage::SetSystemTrash(nullptr);
  EXPECT_EQ(Call("trash_foods", json::array({ids})), "ERROR:trash_unavailable");
  EXPECT_EQ(Contents(FoodsDir()), foods);
  storage::SetSystemTrash(&trash_);

  // Three of the four (one named twice, one blank) in one call: one token for the lot.
  const std::string token = Token(Call("trash_foods", json::array({json::array({ids[0], ids[2], " ", ids[0], ids[3]})})));
  ASSERT_EQ(Call("get_foods").size(), 1u);
  EXPECT_EQ(Call("get_foods")[0]["id"], ids[1]);
  EXPECT_EQ(Call("undo_delete", {token}), "OK:" + ids[0]);
  EXPECT_EQ(Contents(FoodsDir()), foods);
  EXPECT_EQ(Call("get_foods"), listed);

  for (const json& none : {json::array(), json::array({" "}), json("x"), json()})
    EXPECT_EQ(Call("trash_foods", json::array({none})), "ERROR:name_required_short") << none;
}

TEST_F(TrashOpsTest, UndoGivesATakenNameTheFreeName) {
  ASSERT_EQ(Call("save_menu", {Menu("Day", {}), "", true}), "Day");
  const std::string before = *ReadFile((MenusDir() / "Day.xml").string());
  const std::string token = Token(Call("trash_menu", {"Day"}));
  ASSERT_EQ(Call("save_menu", {Menu("Day", {}), "", true}), "Day");  // a new menu takes the name
  const std::string newer = *ReadFile((MenusDir() / "Day.xml").string());

  EXPECT_EQ(Call("undo_delete", {token}), "OK:Day_1");
  EXPECT_EQ(*ReadFile((MenusDir() / "Day.xml").string()), newer) << "the newer menu is untouched";
  EXPECT_EQ(Call("get_menu", {"Day_1"})["name"], "Day_1");
  EXPECT_EQ(CountFiles(dir_ / ".trash"), 1u) << "the original file stays in the trash";

  // A food file whose name a folder took meanwhile comes back beside it, under a free name.
  const std::string id = Call("save_food", {Food("Pear"), ""});
  const std::string file = "Pear_" + id + ".xml";
  const std::string bytes = *ReadFile((FoodsDir() / file).string());
  const std::string foodToken = Token(Call("trash_food", {id}));
  fs::create_directory(FoodsDir() / file);
  EXPECT_EQ(Call("undo_delete", {foodToken}), "OK:" + id);
  EXPECT_EQ(*ReadFile((FoodsDir() / ("Pear_1_" + id + ".xml")).string()), bytes);
  EXPECT_EQ(Call("get_foods").size(), 1u);
  EXPECT_TRUE(fs::is_directory(FoodsDir() / file));
}

// Another program writes a food with the deleted food's id before the undo (under its file name or
// another): the undo brings the deleted food back as a copy under a new id, and leaves theirs alone.
TEST_F(TrashOpsTest, UndoOfAFoodWhoseIdWasWrittenMeanwhileRestoresACopy) {
  for (const char* theirName : {"Apple", "Quince"}) {
    SCOPED_TRACE(theirName);
    const std::string id = Call("save_food", {Food("Apple"), ""});
    const std::string token = Token(Call("trash_food", {id}));
    const fs::path theirs = FoodsDir() / (std::string(theirName) + "_" + id + ".xml");
    ASSERT_TRUE(
        WriteFileAtomic(theirs.string(), "<Food><Id>" + id + "</Id><Name.EN>Theirs</Name.EN></Food>"));
    const std::string theirBytes = *ReadFile(theirs.string());

    const std::string answer = Call("undo_delete", {token});
    ASSERT_TRUE(answer.starts_with("OK:")) << answer;
    const std::string copyId = answer.substr(3);
    EXPECT_NE(copyId, id);
    std::map<std::string, std::string> names;
    for (const auto& f : Call("get_foods")) names[f["id"]] = f["name_en"];
    EXPECT_EQ(names, (std::map<std::string, std::string>{{id, "Theirs"}, {copyId, "Apple"}}));
    EXPECT_EQ(*ReadFile(theirs.string()), theirBytes) << "their file is untouched";
    for (const auto& e : fs::directory_iterator(FoodsDir())) fs::remove(e.path());
  }

  // Several foods deleted in one call: the one whose id was written meanwhile comes back as a copy,
  // the others as they were.
  const std::string pear = Call("save_food", {Food("Pear"), ""});
  const std::string plum = Call("save_food", {Food("Plum"), ""});
  const std::string token = Token(Call("trash_foods", json::array({json::array({pear, plum})})));
  ASSERT_TRUE(WriteFileAtomic((FoodsDir() / ("Theirs_" + plum + ".xml")).string(),
                              "<Food><Id>" + plum + "</Id><Name.EN>Theirs</Name.EN></Food>"));
  ASSERT_EQ(Call("undo_delete", {token}), "OK:" + pear);
  std::multiset<std::string> names;
  for (const auto& f : Call("get_foods")) names.insert(f["name_en"].get<std::string>());
  EXPECT_EQ(names, (std::multiset<std::string>{"Pear", "Plum", "Theirs"}));
}

TEST_F(TrashOpsTest, FaultsLoseNothing) {
  const std::string id = Call("save_food", {Food("Apple"), ""});
  const auto foods = Contents(FoodsDir());

  // No trash on this file system: nothing is deleted, and the page is told.
  storage::SetSystemTrash(nullptr);
  EXPECT_EQ(Call("trash_food", {id}), "ERROR:trash_unavailable");
  EXPECT_EQ(Contents(FoodsDir()), foods);
  storage::SetSystemTrash(&trash_);

  // The file was emptied from the trash: the undo says so.
  std::string token = Token(Call("trash_food", {id}));
  fs::remove_all(dir_ / ".trash");
  json answer = Call("undo_delete", {token});
  EXPECT_TRUE(answer.get<std::string>().starts_with("ERROR:undo_failed:")) << answer;
  EXPECT_EQ(Call("undo_delete", {"d999"}), "ERROR:undo_unavailable");
  EXPECT_EQ(Call("trash_food", {" "}), "ERROR:name_required_short");
}

TEST_F(TrashOpsTest, TheCloseAnswerReachesTheWindow) {
  for (const char* answer : {"close", "wait", "stay"}) EXPECT_EQ(Call("answer_close", {answer}), "OK");
  EXPECT_EQ(window_.closeAnswers, (std::vector<WindowHost::CloseAnswer>{WindowHost::CloseAnswer::kClose,
                                                                        WindowHost::CloseAnswer::kWait,
                                                                        WindowHost::CloseAnswer::kStay}));
  EXPECT_TRUE(Call("answer_close", {"maybe"}).get<std::string>().starts_with("ERROR:"));
}

}  // namespace
}  // namespace corvane::app::testing
