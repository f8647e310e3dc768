/*
 * Runs GioTrash against the real GIO trash, redirected into a temporary home so that the user's
 * own trash is not touched. Files are written to a temporary folder, moved, looked up in the trash
 * and restored with RestoreFromTrash. The fixture sets the data directory before the first test,
 * and that has to happen before GIO is first used.
 */
#include "trash_gio/gio_trash.h"

#include <gio/gio.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include <gtest/gtest.h>

#include "base/temp_dir_for_test.h"

namespace corvane::trash_gio {
namespace {

namespace fs = std::filesystem;
using storage::RestoreFromTrash;
using storage::TrashedFile;

// Binary mode keeps line endings as they are, so contents compare byte for byte. A file that
// cannot be opened reads as "".
std::string bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// One folder for the whole program: GIO reads XDG_DATA_HOME once, at its first use. The data files
// live beside it, on the same file system, so they go to this home trash.
class GioTrashTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    home_ = new TempDir;
    ::setenv("XDG_DATA_HOME", (*home_ / "data").c_str(), 1);
    fs::create_directories(*home_ / "data");
  }
  static void TearDownTestSuite() { delete home_; }
  static std::string trashFiles() { return *home_ / "data/Trash/files"; }
  static TempDir* home_;
};
TempDir* GioTrashTest::home_ = nullptr;

TEST_F(GioTrashTest, MovesToTheFreedesktopTrashAndBackByteForByte) {
  // Guards the redirection: had GIO read its data directory earlier, the files would go to another
  // trash.
  ASSERT_STREQ(g_get_user_data_dir(), (*home_ / "data").c_str());
  TempDir d;
  GioTrash trash;
  // Two files of one name in turn: the trash numbers the second, and each is still found.
  std::vector<TrashedFile> gone;
  // The second content has CRLF and byte order mark bytes, which any text conversion would alter.
  // Writing the same path again is possible because the first file has already moved away.
  for (const char* content : {"<Menu><Name>Day</Name></Menu>\n", "second\r\n\xEF\xBB\xBF"}) {
    d.Write("Menus/Day.xml", content);
    auto moved = trash.MoveToTrash(d / "Menus/Day.xml");
    ASSERT_TRUE(moved) << moved.error().message;
    EXPECT_FALSE(fs::exists(d / "Menus/Day.xml"));
    ASSERT_FALSE(moved->trashed.empty());
    EXPECT_EQ(bytes(moved->trashed), content);
    EXPECT_EQ(fs::path(moved->trashed).parent_path(), fs::path(trashFiles()));
    EXPECT_NE(bytes(moved->info).find("Path=" + d.path()), std::string::npos) << bytes(moved->info);
    gone.push_back(*moved);
  }
  EXPECT_NE(gone[0].trashed, gone[1].trashed);
  // The later file goes back first and occupies the name, which sets up the refusal below.
  ASSERT_TRUE(RestoreFromTrash(gone[1], d / "Menus/Day.xml"));
  EXPECT_EQ(bytes(d / "Menus/Day.xml"), "second\r\n\xEF\xBB\xBF");
  EXPECT_FALSE(fs::exists(gone[1].info));
  EXPECT_FALSE(RestoreFromTrash(gone[0], d / "Menus/Day.xml")) << "the name is taken";
  // The refused restore must have left the first file in the trash, as it is now restored under
  // another name.
  ASSERT_TRUE(RestoreFromTrash(gone[0], d / "Menus/Day_1.xml"));
  EXPECT_EQ(bytes(d / "Menus/Day_1.xml"), "<Menu><Name>Day</Name></Menu>\n");
}

TEST_F(GioTrashTest, AReadOnlyFolderKeepsItsFile) {
  TempDir d;
  d.Write("Foods/Apple_5.xml", "<Food/>");
  FrozenFolder frozen(d / "Foods");
  // Without a truly read-only folder the move would succeed and the checks below would mean
  // nothing.
  if (!frozen.Frozen()) GTEST_SKIP() << "no way to make a folder read-only here";
  auto moved = GioTrash().MoveToTrash(d / "Foods/Apple_5.xml");
  ASSERT_FALSE(moved.has_value());
  EXPECT_FALSE(moved.error().IsNoTrash()) << "a trash exists; the folder refused";
  EXPECT_EQ(bytes(d / "Foods/Apple_5.xml"), "<Food/>");
}

// The failure comes from the lstat at the start of MoveToTrash, before GIO is asked, and its errno
// must survive as "not found".
TEST_F(GioTrashTest, AMissingFileIsNotFound) {
  TempDir d;
  auto moved = GioTrash().MoveToTrash(d / "none.xml");
  ASSERT_FALSE(moved.has_value());
  EXPECT_TRUE(moved.error().IsNotFound());
}

}  // namespace
}  // namespace corvane::trash_gio
