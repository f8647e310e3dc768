// Tests of the data folder lock: one holder per folder, released with its holder, folders independent.
#include "apppaths/data_folder_lock.h"

#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>

#include <gtest/gtest.h>

#include "base/temp_dir_for_test.h"

namespace corvane::apppaths {
namespace {

namespace fs = std::filesystem;

TEST(DataFolderLockTest, OneHolderPerFolderUntilItLetsGo) {
  TempDir temp;
  const std::string dir = temp / "data";
  std::optional<DataFolderLock> first;
  {
    auto acquired = DataFolderLock::Acquire(dir);  // creates the missing folder
    ASSERT_TRUE(acquired) << acquired.error().message;
    first.emplace(std::move(*acquired));
  }
  EXPECT_TRUE(fs::exists(fs::path(dir) / kLockFileName));

  auto second = DataFolderLock::Acquire(dir);
  ASSERT_FALSE(second);
  EXPECT_TRUE(DataFolderLock::IsHeldElsewhere(second.error()));
  EXPECT_EQ(second.error().message, "the data folder " + dir + " is in use by another running instance");

  // Another process is refused as well (what a second program instance sees).
  const pid_t child = ::fork();
  if (child == 0) ::_exit(DataFolderLock::Acquire(dir) ? 0 : 3);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_EQ(WEXITSTATUS(status), 3);

  // A moved lock is still held; destroying the holder releases it.
  DataFolderLock moved = std::move(*first);
  first.reset();
  EXPECT_FALSE(DataFolderLock::Acquire(dir));
  { DataFolderLock gone = std::move(moved); }
  auto again = DataFolderLock::Acquire(dir);
  EXPECT_TRUE(again) << again.error().message;
}

// A sync tool writes a new lock file and renames it over the held one (or deletes it): the folder
// stays locked for another process, and the holder keeps it.
TEST(DataFolderLockTest, ALockFileReplacedWhileHeldStillRefusesOthers) {
  TempDir temp;
  const std::string dir = temp / "data";
  auto held = DataFolderLock::Acquire(dir);
  ASSERT_TRUE(held) << held.error().message;
  const fs::path lockFile = fs::path(dir) / kLockFileName;
  const auto otherProcessRefused = [&] {
    const pid_t child = ::fork();
    if (child == 0) ::_exit(DataFolderLock::Acquire(dir) ? 0 : 3);
    int status = 0;
    return ::waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 3;
  };

  std::ofstream(fs::path(dir) / ".CorvaneMealPlanner.lock.sync") << "";
  fs::rename(fs::path(dir) / ".CorvaneMealPlanner.lock.sync", lockFile);
  EXPECT_TRUE(otherProcessRefused()) << "renamed over";
  fs::remove(lockFile);
  EXPECT_TRUE(otherProcessRefused()) << "deleted";
  held = Fail("released");
  EXPECT_FALSE(otherProcessRefused()) << "released";
}

TEST(DataFolderLockTest, FoldersAreIndependentAndTheLockFileIsNeverData) {
  TempDir temp;
  auto a = DataFolderLock::Acquire(temp / "a");
  auto b = DataFolderLock::Acquire(temp / "b");
  ASSERT_TRUE(a && b);
  EXPECT_EQ(a->dir(), temp / "a");
  // A lock file left behind by an ended run (or a stray one) does not stop the next run.
  fs::create_directories(temp / "c");
  std::ofstream(temp / "c/" + std::string(kLockFileName)) << "left over";
  EXPECT_TRUE(DataFolderLock::Acquire(temp / "c"));
}

TEST(DataFolderLockTest, FolderThatCannotBeMadeIsAnError) {
  TempDir temp;
  std::ofstream(temp / "file") << "x";
  auto locked = DataFolderLock::Acquire(temp / "file/data");
  ASSERT_FALSE(locked);
  EXPECT_FALSE(DataFolderLock::IsHeldElsewhere(locked.error()));
  EXPECT_TRUE(locked.error().message.starts_with("lock data folder: ")) << locked.error().message;
}

}  // namespace
}  // namespace corvane::apppaths
