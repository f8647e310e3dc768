/*
 * Checks, on real files in a temporary folder, that trashed files are put back, that permanent
 * removal spares folders, and that deleting a food hands its files to the given remover. moveAway
 * plays the trash with a rename and a record file, so no desktop trash is needed. The TrashedFile
 * it returns carries the paths and the identity that RestoreFromTrash compares, so a test moves
 * the file away again before each new case.
 */
#include "storage/trash.h"

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include <gtest/gtest.h>

#include "base/temp_dir_for_test.h"
#include "storage/file_remover.h"
#include "storage/food_files.h"

namespace corvane::storage {
namespace {

namespace fs = std::filesystem;

std::string bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Moves `path` into `trash` as a trash would (a rename keeps the identity) and records it.
TrashedFile moveAway(const std::string& path, const std::string& trash) {
  // Taken before the rename, while the file is still at its old path.
  struct stat st {};
  ::lstat(path.c_str(), &st);
  fs::create_directories(trash);
  const std::string to = trash + "/" + fs::path(path).filename().string();
  fs::rename(path, to);
  std::ofstream(to + ".trashinfo") << "[Trash Info]\n";
  TrashedFile out{.original = path, .trashed = to, .info = to + ".trashinfo"};
  out.SetIdentity(st);
  return out;
}

TEST(TrashTest, RestorePutsTheSameBytesBackAndNeverReplaces) {
  TempDir d;
  // The CRLF and the byte order mark in mid-text would show up any rewriting of the content; a
  // rename leaves them alone.
  d.Write("Foods/Apple_5.xml", "<Food>\r\n <Id>5</Id>\xEF\xBB\xBF</Food>");
  const std::string original = d / "Foods/Apple_5.xml";
  const std::string before = bytes(original);

  TrashedFile gone = moveAway(original, d / "trash");
  ASSERT_TRUE(RestoreFromTrash(gone, original));
  EXPECT_EQ(bytes(original), before);
  EXPECT_FALSE(fs::exists(gone.info)) << "the trash's record goes with it";

  // A name taken meanwhile (by a file or by a folder) is never replaced.
  for (bool folder : {false, true}) {
    SCOPED_TRACE(folder ? "folder" : "file");
    gone = moveAway(original, d / "trash");
    if (folder)
      fs::create_directory(original);
    else
      d.Write("Foods/Apple_5.xml", "newer");
    // A plain rename would silently replace the newer file; RENAME_NOREPLACE fails with EEXIST for
    // a file and a folder alike.
    auto r = RestoreFromTrash(gone, original);
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error().code, std::errc::file_exists);
    EXPECT_TRUE(fs::exists(gone.trashed)) << "still in the trash";
    // The refused attempt changed nothing, so the same record still works, and the target need not
    // be the original path.
    ASSERT_TRUE(RestoreFromTrash(gone, d / "Foods/Apple_5_1.xml")) << "a free name takes it";
    EXPECT_EQ(bytes(d / "Foods/Apple_5_1.xml"), before);
    // Clears the file or folder first, since a file cannot be renamed onto a folder; the next
    // round needs the food file back at its old path.
    fs::remove_all(original);
    fs::rename(d / "Foods/Apple_5_1.xml", original);
  }
}

TEST(TrashTest, RestoreAfterTheUserPutTheFileBackByHand) {
  TempDir d;
  d.Write("Menus/Day.xml", "<Menu/>");
  const std::string original = d / "Menus/Day.xml";
  TrashedFile gone = moveAway(original, d / "trash");
  fs::rename(gone.trashed, original);  // the file manager's "Restore"
  // The trashed path is empty now, so success rests on the identity of the file found at the
  // original path.
  EXPECT_TRUE(RestoreFromTrash(gone, original));
  EXPECT_EQ(bytes(original), "<Menu/>");

  // Emptied from the trash: nothing to put back, and another file at the name is not taken for it.
  gone = moveAway(original, d / "trash");
  fs::remove(gone.trashed);
  // Both texts are 7 bytes long and the freed inode number may be reused, so the modification time
  // may be all that tells the files apart.
  d.Write("Menus/Day.xml", "another");
  auto r = RestoreFromTrash(gone, original);
  ASSERT_FALSE(r.has_value());
  EXPECT_TRUE(r.error().IsNotFound());
  EXPECT_EQ(bytes(original), "another");
}

TEST(TrashTest, RemovePermanentlyLeavesWhatIsNoFile) {
  TempDir d;
  d.Write("Foods/Apple_5.xml/inner.txt", "x");  // a folder took the food file's name
  d.Write("Foods/Pear_6.xml", "<Food/>");
  EXPECT_TRUE(RemovePermanently(d / "Foods/Apple_5.xml"));
  EXPECT_TRUE(RemovePermanently(d / "Foods/Pear_6.xml"));
  EXPECT_TRUE(RemovePermanently(d / "Foods/none.xml")) << "a missing file is no error";
  EXPECT_EQ(d.List("Foods"), "Apple_5.xml");
}

TEST(TrashTest, DeleteSendsEveryFileOfTheFoodThroughTheRemover) {
  TempDir d;
  const nations::Catalog& nations = nations::BuiltInCatalog();
  d.Write("Apple_5.xml", "<Food><Id>5</Id><Name.EN>Apple</Name.EN></Food>");
  d.Write("Pomme_5.xml", "<Food><Id>5</Id><Name.FR>Pomme</Name.FR></Food>");
  d.Write("Pear_6.xml", "<Food><Id>6</Id><Name.EN>Pear</Name.EN></Food>");
  std::vector<std::string> seen;
  // Removes nothing and answers success, so the folder afterwards shows whether anything but the
  // remover deletes.
  auto record = [&seen](const std::string& path) -> Result<void> {
    seen.push_back(fs::path(path).filename().string());
    return {};
  };
  ASSERT_TRUE(DeleteFoodFileInDir(d.path(), "5", nations, record));
  // Sorted so that the test does not depend on the order in which the files are handed over.
  std::sort(seen.begin(), seen.end());
  EXPECT_EQ(seen, (std::vector<std::string>{"Apple_5.xml", "Pomme_5.xml"}));
  EXPECT_EQ(d.List(), "Apple_5.xml Pear_6.xml Pomme_5.xml") << "the remover alone decides";

  auto fail = [](const std::string& path) -> Result<void> { return Fail(NoTrashError(path)); };
  // Both files of food 5 are still there, so the failing remover is reached and its error must
  // come back to the caller.
  auto r = DeleteFoodFileInDir(d.path(), "5", nations, fail);
  ASSERT_FALSE(r.has_value());
  EXPECT_TRUE(r.error().IsNoTrash());
}

}  // namespace
}  // namespace corvane::storage
