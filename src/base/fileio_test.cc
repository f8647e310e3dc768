#include "base/fileio.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <filesystem>
#include <fstream>
#include <functional>

#include "base/hostile_files_for_test.h"
#include "base/temp_dir_for_test.h"

namespace corvane {
namespace {

namespace fs = std::filesystem;

class FileIOTest : public ::testing::Test {
 protected:
  TempDir tmp_;
  fs::path dir_ = tmp_.Dir();
};

TEST_F(FileIOTest, WriteReplacesWholeFileWithModeAndLeavesNoTemporaryFile) {
  std::string path = (dir_ / "a.xml").string();
  ASSERT_TRUE(WriteFileAtomic(path, "first version, longer"));
  ASSERT_TRUE(WriteFileAtomic(path, "second"));
  EXPECT_EQ(*ReadFile(path), "second");
  struct stat st {};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0644u);
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1);
}

TEST_F(FileIOTest, FailedWriteKeepsThePreviousFile) {
  std::string path = (dir_ / "a.xml").string();
  ASSERT_TRUE(WriteFileAtomic(path, "keep me"));
  // A folder in the way of the rename makes the write fail after the temporary file was written.
  std::string blocked = (dir_ / "sub").string();
  fs::create_directories(dir_ / "sub" / "x");
  auto r = WriteFileAtomic(blocked, "never");
  EXPECT_FALSE(r);
  EXPECT_TRUE(fs::is_directory(blocked));
  EXPECT_EQ(*ReadFile(path), "keep me");
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 2);
}

// Many files with one flush: each lands whole, one that cannot be written fails alone and leaves no
// temporary file.
TEST_F(FileIOTest, WriteFilesReplacesEachAndFailsOnlyTheOneThatCannotBeWritten) {
  ASSERT_TRUE(WriteFileAtomic((dir_ / "b.xml").string(), "old b"));
  fs::create_directories(dir_ / "sub" / "x");  // a folder in the way of one rename
  auto results = WriteFilesAtomic(dir_.string(), {{(dir_ / "a.xml").string(), "new a"},
                                                  {(dir_ / "sub").string(), "never"},
                                                  {(dir_ / "b.xml").string(), "new b"},
                                                  {(dir_ / "missing" / "c.xml").string(), "never"}});
  ASSERT_EQ(results.size(), 4u);
  EXPECT_TRUE(results[0]);
  EXPECT_FALSE(results[1]);
  EXPECT_TRUE(results[2]);
  EXPECT_FALSE(results[3]);
  EXPECT_EQ(*ReadFile((dir_ / "a.xml").string()), "new a");
  EXPECT_EQ(*ReadFile((dir_ / "b.xml").string()), "new b");
  EXPECT_TRUE(fs::is_directory(dir_ / "sub"));
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 3);  // a, b, sub
}

TEST_F(FileIOTest, ReadingAMissingFileIsNotFound) {
  auto r = ReadFile((dir_ / "nope").string());
  ASSERT_FALSE(r);
  EXPECT_TRUE(r.error().IsNotFound());
  EXPECT_NE(r.error().message.find("nope"), std::string::npos);
}

TEST_F(FileIOTest, ReadRegularFileRefusesWhatIsNotARegularFileOrTooLarge) {
  const std::string fifo = (dir_ / "x.xml").string();
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);  // no writer: a blocking open would wait forever
  fs::create_symlink("/dev/zero", dir_ / "zero.xml");
  fs::create_directories(dir_ / "folder.xml");
  ASSERT_TRUE(WriteFileAtomic((dir_ / "big.xml").string(), std::string(1001, 'x')));
  ASSERT_TRUE(WriteFileAtomic((dir_ / "fits.xml").string(), std::string(1000, 'x')));
  fs::create_symlink(dir_ / "fits.xml", dir_ / "link.xml");

  for (const char* name : {"x.xml", "zero.xml", "folder.xml", "big.xml"}) {
    auto r = ReadRegularFile((dir_ / name).string(), 1000);
    EXPECT_FALSE(r.has_value()) << name;
  }
  EXPECT_EQ(ReadRegularFile((dir_ / "big.xml").string(), 1000).error().code, std::errc::file_too_large);
  for (const char* name : {"fits.xml", "link.xml"}) {
    auto r = ReadRegularFile((dir_ / name).string(), 1000);
    ASSERT_TRUE(r.has_value()) << name;
    EXPECT_EQ(r->size(), 1000u);
  }
  EXPECT_TRUE(ReadRegularFile((dir_ / "missing.xml").string(), 1000).error().IsNotFound());
}

TEST_F(FileIOTest, ReadFileAndCopyFileRefuseHostileFilesAtOnce) {
  // What a reader of a file beside the data folders must survive: each fails at once (nothing waits
  // or fills memory or the disk) and a copy creates nothing; a link to a good file reads as that file.
  for (const HostileCase& c : kHostileCases) {
    SCOPED_TRACE(c.name);
    const fs::path source = dir_ / "Nations.json";
    ASSERT_TRUE(MakeHostile(source, c.kind, "[]"));
    const fs::path target = dir_ / "out" / "copy.json";
    fs::remove_all(dir_ / "out");
    auto read = ReadFile(source.string());
    auto copied = CopyFile(source.string(), target.string());
    if (c.kind == Hostile::kLinkToGood) {
      ASSERT_TRUE(read) << read.error().message;
      EXPECT_EQ(*read, "[]");
      ASSERT_TRUE(copied) << copied.error().message;
      EXPECT_EQ(*ReadFile(target.string()), "[]");
      continue;
    }
    EXPECT_FALSE(read);
    EXPECT_FALSE(copied);
    EXPECT_FALSE(fs::exists(target));
    if (c.kind == Hostile::kOversize) {
      EXPECT_EQ(read.error().code, std::errc::file_too_large);
    }
  }
}

TEST_F(FileIOTest, WriteFitsItsTemporaryFileBesideTheLongestName) {
  // 85 three-byte characters: a name of 255 bytes, the most a file name may take.
  std::string name;
  for (int i = 0; i < 85; ++i) name += "\u83dc";
  ASSERT_EQ(name.size(), 255u);
  const fs::path target = dir_ / name;
  ASSERT_TRUE(WriteFileAtomic(target.string(), "menu"));
  EXPECT_EQ(*ReadFile(target.string()), "menu");
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1);
}

TEST_F(FileIOTest, WriteThroughLinkKeepsTheLinkAndRefusesABrokenOne) {
  const fs::path real = dir_ / "elsewhere" / "settings.json";
  ASSERT_TRUE(MakeDirs(real.parent_path().string()));
  ASSERT_TRUE(WriteFileAtomic(real.string(), "old"));
  const fs::path link = dir_ / "settings.json";
  fs::create_symlink(real, link);
  ASSERT_TRUE(WriteFileThroughLink(link.string(), "new"));
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(*ReadFile(real.string()), "new");

  // A link to nothing, or to a device: nothing is written, the link stays.
  for (const char* to : {"missing/settings.json", "/dev/null"}) {
    SCOPED_TRACE(to);
    fs::remove(link);
    fs::create_symlink(to, link);
    EXPECT_FALSE(WriteFileThroughLink(link.string(), "x"));
    EXPECT_TRUE(fs::is_symlink(link));
  }
  // A plain file is simply replaced.
  fs::remove(link);
  ASSERT_TRUE(WriteFileThroughLink(link.string(), "plain"));
  EXPECT_EQ(*ReadFile(link.string()), "plain");
}

TEST_F(FileIOTest, MakeDirsCreatesParentsAndRefusesAFile) {
  EXPECT_TRUE(MakeDirs((dir_ / "a" / "b" / "c").string()));
  EXPECT_TRUE(MakeDirs((dir_ / "a" / "b" / "c").string()));
  ASSERT_TRUE(WriteFileAtomic((dir_ / "f").string(), "x"));
  EXPECT_FALSE(MakeDirs((dir_ / "f").string()));
}

TEST_F(FileIOTest, CopyFileCopiesIntoNewFoldersAndNeverLeavesAPartialTarget) {
  fs::path src = dir_ / "src.json";
  ASSERT_TRUE(WriteFileAtomic(src.string(), std::string(200000, 'x') + "end"));
  fs::path target = dir_ / "a" / "b" / "copy.json";
  ASSERT_TRUE(CopyFile(src.string(), target.string()));
  EXPECT_EQ(*ReadFile(target.string()), *ReadFile(src.string()));

  // A missing source: not-found error, the existing target untouched.
  auto missing = CopyFile((dir_ / "nope").string(), target.string());
  ASSERT_FALSE(missing);
  EXPECT_TRUE(missing.error().IsNotFound());
  // A source that fails while being read: the old target survives and no temporary file remains.
  ASSERT_TRUE(WriteFileAtomic(target.string(), "old"));
  fs::create_directories(dir_ / "dir-source");
  EXPECT_FALSE(CopyFile((dir_ / "dir-source").string(), target.string()));
  EXPECT_EQ(*ReadFile(target.string()), "old");
  EXPECT_EQ(std::distance(fs::directory_iterator(target.parent_path()), fs::directory_iterator()), 1);
}

// Under umask 077 new files and folders are the user's alone; a replaced file keeps the mode it has,
// whatever the umask, through every way the program writes a file.
TEST_F(FileIOTest, NewFilesFollowTheUmaskAndReplacedFilesKeepTheirMode) {
  struct ScopedUmask {
    mode_t saved = ::umask(077);
    ~ScopedUmask() { ::umask(saved); }
  } scoped;
  EXPECT_EQ(CurrentUmask(), 077u);
  auto modeOf = [](const fs::path& p) {
    struct stat st {};
    return ::stat(p.c_str(), &st) == 0 ? st.st_mode & 07777 : 01u;
  };
  ASSERT_TRUE(MakeDirs((dir_ / "a/b").string()));
  EXPECT_EQ(modeOf(dir_ / "a"), 0700u);
  EXPECT_EQ(modeOf(dir_ / "a/b"), 0700u);
  const fs::path source = dir_ / "source.csv";
  std::ofstream(source) << "x";

  using Writer = std::function<Result<void>(const std::string& path)>;
  const std::pair<const char*, Writer> writers[] = {
      {"atomic", [](const std::string& p) { return WriteFileAtomic(p, "data"); }},
      {"many",
       [](const std::string& p) {
         return WriteFilesAtomic(fs::path(p).parent_path(), {{p, "data"}})[0];
       }},
      {"through link", [](const std::string& p) { return WriteFileThroughLink(p, "data"); }},
      {"copy", [&](const std::string& p) { return CopyFile(source.string(), p); }},
  };
  for (const auto& [name, write] : writers) {
    SCOPED_TRACE(name);
    const fs::path fresh = dir_ / "a/b" / (std::string(name) + ".new");
    ASSERT_TRUE(write(fresh.string()));
    EXPECT_EQ(modeOf(fresh), 0600u) << "a new file";
    for (mode_t userMode : {0600u, 0640u, 0664u}) {
      const fs::path kept = dir_ / (std::string(name) + ".kept");
      std::ofstream(kept) << "old";
      ASSERT_EQ(::chmod(kept.c_str(), userMode), 0);
      ASSERT_TRUE(write(kept.string()));
      EXPECT_EQ(modeOf(kept), userMode) << "a replaced file";
    }
  }
}

}  // namespace
}  // namespace corvane
