// Checked saves: a save refuses to replace a file changed or deleted since it was opened, also while
// another process rewrites that file in a loop.
#include "storage/checked_write.h"

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "base/fileio.h"
#include "base/temp_dir_for_test.h"

namespace corvane::storage {
namespace {

namespace fs = std::filesystem;

std::optional<std::string> identifyBytes(const std::string& path) {
  auto data = ReadFile(path);
  if (!data) return std::nullopt;
  return ContentHash(*data);
}

std::string contentOf(const std::string& path) {
  auto data = ReadFile(path);
  return data ? *data : std::string("<missing>");
}

// What the folder holds besides the expected files: temporaries left behind.
int strayTemporaries(const std::string& dir) {
  int n = 0;
  for (const auto& e : fs::directory_iterator(dir))
    n += e.path().filename().string().find(".tmp-") != std::string::npos;
  return n;
}

TEST(WriteFileChecked, SavesOnlyOverTheFileTheEditorOpened) {
  struct Case {
    const char* name;
    const char* onDisk;      // the target's content when the save runs; null: no file
    const char* opened;      // what the editor opened; null: no file ("none"), "" no check
    const char* afterwards;  // the target's content after the save
    std::optional<DiskConflict> refused;
  };
  const Case cases[] = {
      {"no check overwrites", "theirs", "", "mine", std::nullopt},
      {"unchanged file", "v1", "v1", "mine", std::nullopt},
      {"changed file", "v2", "v1", "v2", DiskConflict::kChanged},
      {"deleted file", nullptr, "v1", "<missing>", DiskConflict::kGone},
      {"recreate deleted file", nullptr, nullptr, "mine", std::nullopt},
      {"recreated by someone else", "other", nullptr, "other", DiskConflict::kChanged},
  };
  for (const auto& c : cases) {
    TempDir tmp;
    const std::string target = (fs::path(tmp.path()) / "Lunch.xml").string();
    if (c.onDisk) {
      ASSERT_TRUE(WriteFileAtomic(target, c.onDisk));
    }
    const std::string expected = c.opened == nullptr ? std::string(kNoFile)
                                 : *c.opened == 0    ? std::string()
                                                     : ContentHash(c.opened);
    const std::string opened = c.onDisk ? target : std::string();
    auto saved = WriteFileChecked(target, "mine", opened, expected, identifyBytes);
    EXPECT_EQ(saved.has_value(), !c.refused) << c.name;
    if (c.refused && !saved) {
      EXPECT_EQ(saved.error().code, make_error_code(*c.refused)) << c.name;
    }
    EXPECT_EQ(contentOf(target), c.afterwards) << c.name;
    EXPECT_EQ(strayTemporaries(tmp.path()), 0) << c.name;
  }
}

TEST(WriteFileChecked, AMovedItemChecksItsOldFile) {
  TempDir tmp;
  const std::string old = (fs::path(tmp.path()) / "Apple_1.xml").string();
  const std::string renamed = (fs::path(tmp.path()) / "Pear_1.xml").string();
  ASSERT_TRUE(WriteFileAtomic(old, "v2"));
  auto refused = WriteFileChecked(renamed, "mine", old, ContentHash("v1"), identifyBytes);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().code, make_error_code(DiskConflict::kChanged));
  EXPECT_FALSE(fs::exists(renamed));
  EXPECT_TRUE(WriteFileChecked(renamed, "mine", old, ContentHash("v2"), identifyBytes));
  EXPECT_EQ(contentOf(renamed), "mine");
}

// Another process replaces the file (write and rename, as editors and sync tools do) as fast as it
// can while this one saves against the version it last read. A version of theirs must never be
// replaced unseen: each successful save displaced exactly the version it read, and what is on disk
// never goes back to an older version of theirs.
TEST(WriteFileChecked, ConcurrentWriterNeverLosesAVersion) {
  TempDir tmp;
  const std::string target = (fs::path(tmp.path()) / "Lunch.xml").string();
  ASSERT_TRUE(WriteFileAtomic(target, "theirs 0"));
  const pid_t writer = ::fork();
  ASSERT_GE(writer, 0);
  if (writer == 0) {
    for (long n = 1;; ++n) {
      if (!WriteFileAtomic(target, "theirs " + std::to_string(n))) ::_exit(1);
    }
  }
  long newestSeen = 0;
  int saved = 0, refused = 0;
  // The version on disk as a number of theirs (-1 for one of ours), checked never to go back.
  auto seen = [&](const std::string& content) {
    if (!content.starts_with("theirs ")) return;
    const long n = std::stol(content.substr(7));
    EXPECT_GE(n, newestSeen) << "an older version came back";
    newestSeen = std::max(newestSeen, n);
  };
  for (int round = 0; round < 400; ++round) {
    const std::string before = contentOf(target);
    seen(before);
    std::string displaced;
    auto identify = [&](const std::string& path) {
      auto data = ReadFile(path);
      if (!data) return std::optional<std::string>();
      if (path != target && !data->starts_with("mine")) displaced = *data;
      return std::optional<std::string>(ContentHash(*data));
    };
    auto result =
        WriteFileChecked(target, "mine " + std::to_string(round), target, ContentHash(before), identify);
    if (result) {
      ++saved;
      if (!displaced.empty()) {
        EXPECT_EQ(displaced, before) << "a save replaced a version it had not read";
      }
    } else {
      ++refused;
      EXPECT_EQ(result.error().code, make_error_code(DiskConflict::kChanged)) << result.error().message;
      seen(contentOf(target));
    }
  }
  ::kill(writer, SIGKILL);
  int status = 0;
  ::waitpid(writer, &status, 0);
  EXPECT_TRUE(WIFSIGNALED(status)) << "the writer failed";
  EXPECT_GT(saved + refused, 0);
  EXPECT_TRUE(fs::exists(target));
  // The writer was killed mid-write: only its own temporaries may remain, never a save's.
  for (const auto& e : fs::directory_iterator(tmp.path())) {
    if (e.path() == target) continue;
    EXPECT_FALSE(contentOf(e.path().string()).starts_with("mine")) << e.path();
  }
}

// A checked save keeps the mode the user gave the file (0600: private), also when the item's file
// name changes; a new file follows the umask.
TEST(WriteFileChecked, KeepsTheModeOfTheFileItReplaces) {
  TempDir tmp;
  const std::string target = (fs::path(tmp.path()) / "Apple_1.xml").string();
  ASSERT_TRUE(WriteFileAtomic(target, "v1"));
  ASSERT_EQ(::chmod(target.c_str(), 0600), 0);
  ASSERT_TRUE(WriteFileChecked(target, "v2", target, ContentHash("v1"), identifyBytes));
  struct stat st {};
  ASSERT_EQ(::stat(target.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0600u);

  const std::string renamed = (fs::path(tmp.path()) / "Pear_1.xml").string();
  ASSERT_TRUE(WriteFileChecked(renamed, "v3", target, ContentHash("v2"), identifyBytes));
  ASSERT_EQ(::stat(renamed.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0600u);

  const mode_t saved = ::umask(077);
  const std::string fresh = (fs::path(tmp.path()) / "Plum_2.xml").string();
  auto written = WriteFileChecked(fresh, "new", "", std::string(kNoFile), identifyBytes);
  ::umask(saved);
  ASSERT_TRUE(written) << written.error().message;
  ASSERT_EQ(::stat(fresh.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0600u);
}

}  // namespace
}  // namespace corvane::storage
