// The parse cache sees every hand edit between two loads, and parses only what changed.
#include "storage/folder_cache.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>

#include <gtest/gtest.h>

#include "base/fileio.h"
#include "base/temp_dir_for_test.h"
#include "storage/food_files.h"

namespace corvane::storage {
namespace {

// The built-in catalogue: these tests have no Nations.json.
const nations::Catalog& kNations = nations::BuiltInCatalog();

// The content of each file as the cache hands it out, keyed by file name.
std::map<std::string, std::string> load(FolderCache<std::string>& cache, const std::string& dir) {
  std::map<std::string, std::string> seen;
  auto parse = [](const std::string& path) -> std::optional<std::string> {
    auto data = ReadFile(path);
    if (!data) return std::nullopt;
    return *data;
  };
  auto ok = cache.Visit(dir, parse,
                        [&](const ListedFile& f, const std::string* v) { seen[f.name] = v ? *v : "<none>"; });
  // The check is an EXPECT because an ASSERT returns without a value, which a function returning a
  // map can't do.
  EXPECT_TRUE(ok.has_value());
  return seen;
}

// Writes `content` in place and sets the modification time back to what it was.
void rewriteKeepingTime(const std::string& path, const std::string& content) {
  struct stat before {};
  ASSERT_EQ(::stat(path.c_str(), &before), 0);
  // Opening with O_TRUNC and without a rename keeps the inode. With new content of the same
  // length, as "AAAA" over "aaaa", and the time set back below, the change time is the one part of
  // the stamp left to differ.
  int fd = ::open(path.c_str(), O_WRONLY | O_TRUNC);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::write(fd, content.data(), content.size()), static_cast<ssize_t>(content.size()));
  ::close(fd);
  // utimensat takes the access time first and the modification time second. The call itself moves
  // the change time forward, so that can't be restored here.
  const struct timespec times[2] = {before.st_atim, before.st_mtim};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

// Each case edits the folder "data" of a temporary folder holding a.xml ("aaaa") and b.xml ("bbbb"),
// with files outside it in "outside".
TEST(FolderCacheTest, EveryHandEditIsSeenByTheNextLoad) {
  namespace fs = std::filesystem;
  struct Case {
    std::string what;
    std::function<void(const TempDir&)> before;  // run before the first load
    std::function<void(const TempDir&)> edit;
    std::map<std::string, std::string> expected;
  };
  const auto none = [](const TempDir&) {};
  const std::map<std::string, std::string> ab = {{"a.xml", "aaaa"}, {"b.xml", "bbbb"}};
  const std::vector<Case> cases = {
      {"content changed, same size, time restored", none,
       [](const TempDir& d) { rewriteKeepingTime(d / "data/a.xml", "AAAA"); },
       {{"a.xml", "AAAA"}, {"b.xml", "bbbb"}}},
      {"file replaced by a rename", none,
       [](const TempDir& d) {
         // The name "tmp" has no .xml ending, so it is no data file until the rename puts it in
         // place of a.xml with another inode.
         d.Write("data/tmp", "aaaa-new");
         fs::rename(d / "data/tmp", d / "data/a.xml");
       },
       {{"a.xml", "aaaa-new"}, {"b.xml", "bbbb"}}},
      {"file removed", none, [](const TempDir& d) { fs::remove(d / "data/b.xml"); }, {{"a.xml", "aaaa"}}},
      {"file added", none, [](const TempDir& d) { d.Write("data/c.XML", "cccc"); },
       {{"a.xml", "aaaa"}, {"b.xml", "bbbb"}, {"c.XML", "cccc"}}},
      {"file renamed", none, [](const TempDir& d) { fs::rename(d / "data/b.xml", d / "data/c.xml"); },
       {{"a.xml", "aaaa"}, {"c.xml", "bbbb"}}},
      {"other files and folders are no data", none,
       [](const TempDir& d) {
         // The text file drops out by its name. The folder and the pipe do end in ".xml", so it
         // takes the regular-file test to keep them out.
         d.Write("data/notes.txt", "x");
         fs::create_directory(d / "data/dir.xml");
         ASSERT_EQ(::mkfifo((d / "data/pipe.xml").c_str(), 0644), 0);
       },
       ab},
      {"a file removed and a folder put under its name", none,
       [](const TempDir& d) {
         // The name is still there after the edit, so a look that merely asked whether it exists
         // would keep the old "bbbb".
         fs::remove(d / "data/b.xml");
         fs::create_directory(d / "data/b.xml");
       },
       {{"a.xml", "aaaa"}}},
      // Changes made through another name raise no event in the folder.
      {"a linked file changed where it lies",
       [](const TempDir& d) {
         // The link is made before the first load, so that load must already mark it statEveryLook
         // for the later edit to be noticed.
         d.Write("outside/c.xml", "cccc");
         fs::create_symlink(d / "outside/c.xml", d / "data/c.xml");
       },
       [](const TempDir& d) { rewriteKeepingTime(d / "outside/c.xml", "CCCC"); },
       {{"a.xml", "aaaa"}, {"b.xml", "bbbb"}, {"c.xml", "CCCC"}}},
      {"a file changed through another hard link",
       [](const TempDir& d) {
         // The second link raises the link count of a.xml to 2, and that count is what marks the
         // file for a stat at every look.
         fs::create_directory(d / "outside");
         fs::create_hard_link(d / "data/a.xml", d / "outside/a.xml");
       },
       [](const TempDir& d) { rewriteKeepingTime(d / "outside/a.xml", "AAAA"); },
       {{"a.xml", "AAAA"}, {"b.xml", "bbbb"}}},
      {"the folder replaced by another", none,
       [](const TempDir& d) {
         // The path stays the same but names another folder now: a.xml must be reported gone and
         // b.xml parsed again from its new file.
         fs::rename(d / "data", d / "old");
         d.Write("data/b.xml", "BBBB");
       },
       {{"b.xml", "BBBB"}}},
      {"the folder removed", none, [](const TempDir& d) { fs::remove_all(d / "data"); }, {}},
  };
  // Every case runs both ways, since a look at reported names and a whole listing take different
  // paths through FolderCache and must end in the same state.
  for (const bool watching : {true, false}) {
    SetFolderWatching(watching);
    for (const auto& c : cases) {
      SCOPED_TRACE(c.what + (watching ? ", folder watched" : ", folder listed"));
      TempDir d;
      d.Write("data/a.xml", "aaaa");
      d.Write("data/b.xml", "bbbb");
      c.before(d);
      FolderCache<std::string> cache;
      auto expectedFirst = ab;
      // The symbolic link case is the one that has a c.xml before the first load; the others start
      // from a.xml and b.xml.
      if (fs::exists(d / "data/c.xml")) expectedFirst["c.xml"] = "cccc";
      auto seen = load(cache, d / "data");
      EXPECT_EQ(seen, expectedFirst);
      std::uint64_t mark = 0;
      // The folder was just visited, so VisitSeen answers from the kept listing and never calls
      // the empty parse function. The mark has to be taken before the edit, or the changes to
      // follow would lie behind it.
      ASSERT_TRUE(cache.VisitSeen(d / "data", {}, [](const ListedFile&, const std::string*) {}, &mark));
      c.edit(d);
      EXPECT_EQ(load(cache, d / "data"), c.expected);
      // A second look with nothing edited in between shows that bringing the entries in step left
      // the listing and its slots in order.
      EXPECT_EQ(load(cache, d / "data"), c.expected) << "a second look";
      // What changed since the mark, applied to what was seen, gives what is seen now.
      auto next = cache.VisitChangedSince(
          d / "data", mark,
          [&](const ListedFile& f, const std::string* v) { seen[f.name] = v ? *v : "<none>"; },
          [&](const std::string& path) { seen.erase(fs::path(path).filename().string()); });
      // VisitChangedSince calls back for files gone before files changed, so a path that left and
      // came back is first erased from `seen` and then put in again. For the renamed file, b.xml
      // is erased and c.xml added. No value here would mean that the cache can't tell what
      // changed.
      ASSERT_TRUE(next.has_value());
      EXPECT_EQ(seen, c.expected) << "followed by changes";
      // Neither callback may run for the mark just given, and the same mark must come back, since
      // no visit has moved the counter.
      EXPECT_EQ(cache.VisitChangedSince(
                    d / "data", *next, [](const ListedFile&, const std::string*) { ADD_FAILURE(); },
                    [](const std::string&) { ADD_FAILURE(); }),
                next)
          << "nothing changed since";
    }
  }
  // The setting outlives this test, and the next one counts listings of a watched folder.
  SetFolderWatching(true);
}

// Where the kernel reports the folder's changes, a look at it stats only what they name.
TEST(FolderCacheTest, AWatchedFolderIsListedOnlyOnce) {
  TempDir d;
  for (int i = 0; i < 5; ++i) d.Write("f" + std::to_string(i) + ".xml", "x");
  // Where the folder can't be watched, each load lists it whole and the count of one listing below
  // can't hold.
  if (FolderWatcher().Watch(d.path()) < 0) GTEST_SKIP() << "no inotify for " << d.path();
  FolderCache<std::string> cache;
  load(cache, d.path());
  load(cache, d.path());
  d.Write("f1.xml", "changed");
  d.Write("f9.xml", "new");
  std::filesystem::remove(d / "f2.xml");
  auto seen = load(cache, d.path());
  // Five files, one added and one removed, make five again.
  EXPECT_EQ(seen.size(), 5u);
  EXPECT_EQ(seen["f1.xml"], "changed");
  // The few names reported stay far below the limit of 64 + 5 / 8 = 64 at which lookAgainLocked
  // gives up and the folder is listed whole.
  EXPECT_EQ(cache.Listings(), 1u);
  // Five parses in the first load, none in the second, then one each for the changed f1.xml and
  // the new f9.xml. The removed f2.xml costs none.
  EXPECT_EQ(cache.Parses(), 7u);
}

TEST(FolderCacheTest, UnchangedFilesAreNotReadAgain) {
  TempDir d;
  for (int i = 0; i < 5; ++i) d.Write("f" + std::to_string(i) + ".xml", "x");
  FolderCache<std::string> cache;
  load(cache, d.path());
  EXPECT_EQ(cache.Parses(), 5u);
  load(cache, d.path());
  EXPECT_EQ(cache.Parses(), 5u);
  d.Write("f9.xml", "new");
  load(cache, d.path());
  // The sixth parse is for f9.xml alone; the stamps of the other five still match. This holds
  // whether or not the folder is watched.
  EXPECT_EQ(cache.Parses(), 6u);
}

TEST(FolderCacheTest, AFileThatCannotBeStatedIsReadEveryTime) {
  TempDir d;
  d.Write("a.xml", "one");
  // A stat function that is set also turns watching off, so every load lists the folder and finds
  // the file without a stamp.
  FolderCache<std::string> cache([](const std::string&) { return std::optional<struct stat>(); });
  EXPECT_EQ(load(cache, d.path())["a.xml"], "one");
  d.Write("a.xml", "two");
  EXPECT_EQ(load(cache, d.path())["a.xml"], "two");
  // One parse for each of the two loads.
  EXPECT_EQ(cache.Parses(), 2u);
}

TEST(FolderCacheTest, MissingFolderListsNothing) {
  TempDir d;
  FolderCache<std::string> cache;
  // load also expects the visit to succeed, so a missing folder must count as empty and not as a
  // failure.
  EXPECT_TRUE(load(cache, d / "missing").empty());
}

TEST(FolderCacheTest, FoodIdChangedByHandIsSeenByLoadAndSave) {
  TempDir d;
  d.Write("Foods/Apple_1.xml", "<Food><Id>1</Id><Name.EN>Apple</Name.EN></Food>");
  d.Write("Foods/Pear_2.xml", "<Food><Id>2</Id><Name.EN>Pear</Name.EN></Food>");
  ASSERT_EQ(LoadFoodsFromDir(d / "Foods", kNations)->size(), 2u);
  // The pear's file now holds id 3: the next load sees it, and saving food 3 replaces that file.
  d.Write("Foods/Pear_2.xml", "<Food><Id>3</Id><Name.EN>Pear</Name.EN></Food>");
  auto foods = LoadFoodsFromDir(d / "Foods", kNations);
  ASSERT_EQ(foods->size(), 2u);
  // The id comes from the content of the file, not from its name, which still ends in "_2".
  EXPECT_EQ((*foods)[1].Id, "3");
  models::FoodItem pear = (*foods)[1];
  pear.NameEN = "Nashi";
  ASSERT_TRUE(SaveFoodItemToDir(d / "Foods", pear, "en", kNations).has_value());
  // Pear_2.xml must be gone: the save finds the old file by the id 3 inside it, although both the
  // name and the id in the new file name differ.
  EXPECT_EQ(d.List("Foods"), "Apple_1.xml Nashi_3.xml");
}

}  // namespace
}  // namespace corvane::storage
