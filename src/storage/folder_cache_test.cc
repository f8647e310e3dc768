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
  EXPECT_TRUE(ok.has_value());
  return seen;
}

// Writes `content` in place and sets the modification time back to what it was.
void rewriteKeepingTime(const std::string& path, const std::string& content) {
  struct stat before {};
  ASSERT_EQ(::stat(path.c_str(), &before), 0);
  int fd = ::open(path.c_str(), O_WRONLY | O_TRUNC);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::write(fd, content.data(), content.size()), static_cast<ssize_t>(content.size()));
  ::close(fd);
  const struct timespec times[2] = {before.st_atim, before.st_mtim};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

TEST(FolderCacheTest, EveryHandEditIsSeenByTheNextLoad) {
  struct Case {
    std::string what;
    std::function<void(const TempDir&)> edit;
    std::map<std::string, std::string> expected;
  };
  const std::vector<Case> cases = {
      {"content changed, same size, time restored",
       [](const TempDir& d) { rewriteKeepingTime(d / "a.xml", "AAAA"); },
       {{"a.xml", "AAAA"}, {"b.xml", "bbbb"}}},
      {"file replaced by a rename",
       [](const TempDir& d) {
         d.Write("tmp", "aaaa-new");
         std::filesystem::rename(d / "tmp", d / "a.xml");
       },
       {{"a.xml", "aaaa-new"}, {"b.xml", "bbbb"}}},
      {"file removed", [](const TempDir& d) { std::filesystem::remove(d / "b.xml"); }, {{"a.xml", "aaaa"}}},
      {"file added",
       [](const TempDir& d) { d.Write("c.XML", "cccc"); },
       {{"a.xml", "aaaa"}, {"b.xml", "bbbb"}, {"c.XML", "cccc"}}},
      {"other files and folders are no data",
       [](const TempDir& d) {
         d.Write("notes.txt", "x");
         std::filesystem::create_directory(d / "dir.xml");
         ASSERT_EQ(::mkfifo((d / "pipe.xml").c_str(), 0644), 0);
       },
       {{"a.xml", "aaaa"}, {"b.xml", "bbbb"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir d;
    d.Write("a.xml", "aaaa");
    d.Write("b.xml", "bbbb");
    FolderCache<std::string> cache;
    EXPECT_EQ(load(cache, d.path()),
              (std::map<std::string, std::string>{{"a.xml", "aaaa"}, {"b.xml", "bbbb"}}));
    c.edit(d);
    EXPECT_EQ(load(cache, d.path()), c.expected);
  }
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
  EXPECT_EQ(cache.Parses(), 6u);
}

TEST(FolderCacheTest, AFileThatCannotBeStatedIsReadEveryTime) {
  TempDir d;
  d.Write("a.xml", "one");
  FolderCache<std::string> cache([](const std::string&) { return std::optional<struct stat>(); });
  EXPECT_EQ(load(cache, d.path())["a.xml"], "one");
  d.Write("a.xml", "two");
  EXPECT_EQ(load(cache, d.path())["a.xml"], "two");
  EXPECT_EQ(cache.Parses(), 2u);
}

TEST(FolderCacheTest, MissingFolderListsNothing) {
  TempDir d;
  FolderCache<std::string> cache;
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
  EXPECT_EQ((*foods)[1].Id, "3");
  models::FoodItem pear = (*foods)[1];
  pear.NameEN = "Nashi";
  ASSERT_TRUE(SaveFoodItemToDir(d / "Foods", pear, "en", kNations).has_value());
  EXPECT_EQ(d.List("Foods"), "Apple_1.xml Nashi_3.xml");
}

}  // namespace
}  // namespace corvane::storage
