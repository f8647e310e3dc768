#include "base/fileio.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <filesystem>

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

}  // namespace
}  // namespace corvane
