#include "base/fileio.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>

namespace corvane {
namespace {

namespace fs = std::filesystem;

class FileIOTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("fileio_test_" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  fs::path dir_;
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

TEST_F(FileIOTest, MakeDirsCreatesParentsAndRefusesAFile) {
  EXPECT_TRUE(MakeDirs((dir_ / "a" / "b" / "c").string()));
  EXPECT_TRUE(MakeDirs((dir_ / "a" / "b" / "c").string()));
  ASSERT_TRUE(WriteFileAtomic((dir_ / "f").string(), "x"));
  EXPECT_FALSE(MakeDirs((dir_ / "f").string()));
}

}  // namespace
}  // namespace corvane
