/*
 * Runs the settings repository against real files in a temporary folder and compares the bytes,
 * file types and log lines that result. Tests put some content or a file system object at a path,
 * call LoadState or UpdateState on it, then look at the path again and at what lies beside it.
 * They cover the merge of keys, the keeping of invalid content, files that must be left alone, and
 * updates from several threads.
 */
#include "state/repository.h"

#include <gtest/gtest.h>

#include <unistd.h>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <thread>
#include <vector>

#include "base/fileio.h"
#include "base/hostile_files_for_test.h"
#include "base/temp_dir_for_test.h"

namespace corvane::state {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// dir_ is initialised from tmp_, so tmp_ has to stay declared above it.
class RepositoryTest : public ::testing::Test {
 protected:
  void SetUp() override { path_ = (dir_ / "CorvaneMealPlanner.settings.json").string(); }
  // A test may take write permission from the folder. It is given back here, before the members
  // are destroyed, so that entries can be removed from the folder again.
  void TearDown() override { fs::permissions(dir_, fs::perms::owner_all, fs::perm_options::add); }
  // The temporary stream is closed at the end of the statement, so the text is in the file before
  // the next call reads it.
  void writeRaw(const std::string& text) { std::ofstream(path_, std::ios::binary) << text; }
  std::string readRaw() {
    std::ifstream in(path_, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
  TempDir tmp_;
  fs::path dir_ = tmp_.Dir();
  std::string path_;
};

TEST_F(RepositoryTest, FirstUpdateWritesTheSevenLineFile) {
  Repository repo(path_);
  EXPECT_TRUE(repo.LoadState().empty());
  EXPECT_FALSE(fs::exists(path_)) << "reading must not create the file";

  // The keys are passed out of order; they come back sorted because the encoder writes them in
  // ascending order.
  ASSERT_TRUE(repo.UpdateState({{"working_nation_codes", json::array({"380"})},
                                {"language_prompt_done", true},
                                {"display_language", "it"}}));
  EXPECT_EQ(readRaw(),
            "{\n"
            "  \"display_language\": \"it\",\n"
            "  \"language_prompt_done\": true,\n"
            "  \"working_nation_codes\": [\n"
            "    \"380\"\n"
            "  ]\n"
            "}\n");
  // The mode given to the write is 0644: read and write for the owner, read for group and others.
  EXPECT_EQ(fs::status(path_).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read);
}

TEST_F(RepositoryTest, UpdateKeepsUnknownKeysAndNumbersAndReplacesWholeValues) {
  writeRaw(R"({"zz_hand_written": {"nested": [1, 2.5, "<x>"], "deep": {"k": 3}},
              "window_geometry": {"x": 10, "y": 20, "width": 1280, "height": 800, "extra": true},
              "look_and_feel": "xp"})");
  Repository repo(path_);
  auto before = repo.LoadState();
  EXPECT_TRUE(before["window_geometry"]["width"].is_number_float()) << "numbers are read as doubles";

  // Only top-level keys are merged, so x, y and extra go with the old window_geometry value, while
  // the two keys not named here survive. The nested 1 was read as a double and is still written as
  // 1.
  ASSERT_TRUE(repo.UpdateState({{"window_geometry", {{"width", 1024}, {"height", 700}}}}));
  EXPECT_EQ(readRaw(),
            "{\n"
            "  \"look_and_feel\": \"xp\",\n"
            "  \"window_geometry\": {\n"
            "    \"height\": 700,\n"
            "    \"width\": 1024\n"
            "  },\n"
            "  \"zz_hand_written\": {\n"
            "    \"deep\": {\n"
            "      \"k\": 3\n"
            "    },\n"
            "    \"nested\": [\n"
            "      1,\n"
            "      2.5,\n"
            "      \"\\u003cx\\u003e\"\n"
            "    ]\n"
            "  }\n"
            "}\n");
}

// The files beside the settings file kept from invalid content, by name.
std::vector<fs::path> keptFiles(const fs::path& dir) {
  std::vector<fs::path> out;
  for (const auto& entry : fs::directory_iterator(dir)) {
    if (entry.path().filename().string().starts_with("CorvaneMealPlanner.settings.json.invalid-")) {
      out.push_back(entry.path());
    }
  }
  // A directory iterator gives entries in no set order; sorting makes the result repeatable.
  std::sort(out.begin(), out.end());
  return out;
}

TEST_F(RepositoryTest, InvalidFileReadsEmptyAndIsKeptBesideItsReplacement) {
  // The million brackets open and close correctly, so this is well-formed JSON and only the depth
  // limit can turn it down.
  const std::string deep =
      "{\"recent_food_ids\": " + std::string(1000000, '[') + std::string(1000000, ']') + "}";
  struct Case {
    std::string content;
    std::string reason;  // a part of the log line; empty: nothing worth keeping
  };
  const Case cases[] = {
      {"{\"display_language\": \"it\", \"recent_menu_names\": [\"Lun", "parse error"},
      {"[1, 2]", "the top level is array, not an object"},
      {"\"text\"", "the top level is string"},
      {"42", "the top level is number"},
      {"null", "the top level is null"},
      {"\xff", "parse error"},
      {deep, "JSON nested deeper than 128 levels"},
      {"", ""},
      {" \n", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.content.substr(0, 40));
    // Clears what the previous case left. Two cases can fall within one second, and a leftover
    // name would force a "-2" suffix, which the pattern below does not accept.
    for (const auto& kept : keptFiles(dir_)) fs::remove(kept);
    writeRaw(c.content);
    std::vector<std::string> log;
    Repository repo(path_, [&log](const std::string& line) { log.push_back(line); });
    EXPECT_TRUE(repo.LoadState().empty());
    EXPECT_TRUE(keptFiles(dir_).empty()) << "reading never writes";
    ASSERT_TRUE(repo.UpdateState({{"look_and_feel", "macos"}}));
    EXPECT_EQ(readRaw(), "{\n  \"look_and_feel\": \"macos\"\n}\n");
    const auto kept = keptFiles(dir_);
    // Empty or blank content is replaced without a copy or a log line, since it holds nothing to
    // recover.
    if (c.reason.empty()) {
      EXPECT_TRUE(kept.empty());
      EXPECT_TRUE(log.empty());
      continue;
    }
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_TRUE(std::regex_match(kept[0].filename().string(),
                                 std::regex(R"(CorvaneMealPlanner\.settings\.json\.invalid-\d{8}-\d{6})")))
        << kept[0];
    std::ifstream in(kept[0], std::ios::binary);
    std::stringstream held;
    held << in.rdbuf();
    // A plain bool check: EXPECT_EQ would print both texts on failure, and one case is about two
    // million bytes long.
    EXPECT_TRUE(held.str() == c.content) << "the kept file holds the old content byte for byte";
    ASSERT_EQ(log.size(), 1u);
    EXPECT_TRUE(log[0].starts_with("settings file " + path_ + " is not valid (")) << log[0];
    EXPECT_NE(log[0].find(c.reason), std::string::npos) << log[0];
    EXPECT_TRUE(log[0].ends_with("; kept as " + kept[0].string())) << log[0];
  }
}

TEST_F(RepositoryTest, KeptFilesNeverReplaceEachOther) {
  for (int i = 0; i < 3; ++i) {
    // The update of the previous pass left a valid file, so the broken text has to be written
    // again each time.
    writeRaw("{broken " + std::to_string(i));
    ASSERT_TRUE(Repository(path_).UpdateState({{"look_and_feel", "macos"}}));
  }
  // Within one second the names take a number; every kept content is still there.
  const auto kept = keptFiles(dir_);
  ASSERT_EQ(kept.size(), 3u);
  // The names depend on whether the clock moves on between updates, so the contents are compared
  // as a set, without regard to which name holds which.
  std::set<std::string> contents;
  for (const auto& file : kept) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream held;
    held << in.rdbuf();
    contents.insert(held.str());
  }
  EXPECT_EQ(contents, (std::set<std::string>{"{broken 0", "{broken 1", "{broken 2"}));
}

TEST_F(RepositoryTest, InvalidFileThatCannotBeKeptIsNotOverwritten) {
  if (::geteuid() == 0) GTEST_SKIP() << "permissions do not bind the super-user";
  writeRaw("{broken");
  // Without write permission on the folder no new file can be made in it, while the existing one
  // stays readable. The update therefore gets as far as keepInvalid, fails there and returns
  // before the settings file is written.
  fs::permissions(dir_, fs::perms::owner_write, fs::perm_options::remove);
  auto updated = Repository(path_).UpdateState({{"look_and_feel", "macos"}});
  ASSERT_FALSE(updated);
  EXPECT_NE(updated.error().message.find("could not be kept aside, not overwriting it"), std::string::npos);
  EXPECT_EQ(readRaw(), "{broken");
}

TEST_F(RepositoryTest, UnreadableFileIsNeverOverwritten) {
  // A folder where the file should be: it exists but reading it fails.
  fs::create_directories(path_);
  Repository repo(path_);
  // LoadState turns the read error into an empty map; UpdateState meets the same error and returns
  // it as a failure.
  EXPECT_TRUE(repo.LoadState().empty());
  auto result = repo.UpdateState({{"display_language", "en"}});
  ASSERT_FALSE(result);
  EXPECT_NE(result.error().message.find(path_), std::string::npos) << result.error().message;
  EXPECT_TRUE(fs::is_directory(path_));
}

TEST_F(RepositoryTest, FileWithoutReadPermissionIsNeverOverwritten) {
  if (::geteuid() == 0) GTEST_SKIP() << "permissions do not bind the super-user";
  writeRaw("{\"display_language\": \"de\"}");
  // Reading now fails for lack of permission. Only a file that is not found counts as empty
  // settings that may be written.
  fs::permissions(path_, fs::perms::none);
  Repository repo(path_);
  EXPECT_TRUE(repo.LoadState().empty());
  EXPECT_FALSE(repo.UpdateState({{"display_language", "en"}}));
  // Read permission comes back so that the check below can open the file.
  fs::permissions(path_, fs::perms::owner_read);
  EXPECT_EQ(*ReadFile(path_), "{\"display_language\": \"de\"}");
}

TEST_F(RepositoryTest, HostileSettingsFileNeverBlocksAndIsLeftAlone) {
  // Each read returns at once; an update fails and leaves the thing where it was, except a link to a
  // real settings file, which is read and written through (the link stays a link).
  for (const HostileCase& c : kHostileCases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(MakeHostile(path_, c.kind, R"({"display_language": "de"})"));
    std::vector<std::string> logged;
    Repository repo(path_, [&](const std::string& line) { logged.push_back(line); });
    auto state = repo.LoadState();
    auto updated = repo.UpdateState({{"display_language", "en"}});
    if (c.kind == Hostile::kLinkToGood) {
      EXPECT_EQ(state["display_language"], "de");
      ASSERT_TRUE(updated) << updated.error().message;
      EXPECT_TRUE(fs::is_symlink(path_));
      EXPECT_NE(ReadFile(path_ + ".target")->find("\"display_language\": \"en\""), std::string::npos);
      continue;
    }
    EXPECT_TRUE(state.empty());
    EXPECT_FALSE(updated);
    // symlink_status does not follow a link, so this sees the object at the path itself: the
    // device case must still be a link, not the device behind it.
    const auto kind = fs::symlink_status(path_).type();
    EXPECT_EQ(kind, c.kind == Hostile::kFifo      ? fs::file_type::fifo
                    : c.kind == Hostile::kDevZero ? fs::file_type::symlink
                    : c.kind == Hostile::kFolder  ? fs::file_type::directory
                                                  : fs::file_type::regular);
  }
}

TEST_F(RepositoryTest, BrokenLinkAsSettingsFileIsLeftAloneWithALogLine) {
  // Neither the target nor its folder exists. The read takes this for a missing file, so the
  // update goes on to the write, which fails and logs the line checked below. MakeDirs is given
  // the folder of the link, so "gone" is not created.
  fs::create_symlink(dir_ / "gone" / "settings.json", path_);
  std::vector<std::string> logged;
  Repository repo(path_, [&](const std::string& line) { logged.push_back(line); });
  EXPECT_TRUE(repo.LoadState().empty());
  EXPECT_FALSE(repo.UpdateState({{"display_language", "en"}}));
  EXPECT_TRUE(fs::is_symlink(path_));
  EXPECT_FALSE(fs::exists(dir_ / "gone"));
  ASSERT_EQ(logged.size(), 1u);
  EXPECT_NE(logged[0].find("left as it is"), std::string::npos) << logged[0];
}

TEST_F(RepositoryTest, CreatesMissingFoldersAndReportsWriteFailures) {
  std::string nested = (dir_ / "a" / "b" / "settings.json").string();
  ASSERT_TRUE(Repository(nested).UpdateState({{"k", 1}}));
  EXPECT_EQ(*ReadFile(nested), "{\n  \"k\": 1\n}\n");

  // A file standing where the folder should be.
  std::ofstream(dir_ / "blocker") << "x";
  // Nothing can exist below a regular file, so the update fails whichever step meets it first;
  // each of the wrapped messages contains the word looked for.
  auto blocked = Repository((dir_ / "blocker" / "settings.json").string()).UpdateState({{"k", 1}});
  ASSERT_FALSE(blocked);
  EXPECT_NE(blocked.error().message.find("settings"), std::string::npos);

  // An encoding failure leaves the previous file as it was.
  Repository repo(path_);
  ASSERT_TRUE(repo.UpdateState({{"k", 1}}));
  // JSON has no infinity, so encoding fails, and it comes before the write: the file still holds k
  // as 1.
  EXPECT_FALSE(repo.UpdateState({{"k", std::numeric_limits<double>::infinity()}}));
  EXPECT_EQ(readRaw(), "{\n  \"k\": 1\n}\n");
}

// Each update is a read, a merge and a rewrite. If two of them overlapped, the later write could
// drop the key the earlier one added, so the final count shows whether the lock covers whole
// updates.
TEST_F(RepositoryTest, ConcurrentUpdatesLoseNothingAndReadersNeverSeeAPartialFile) {
  Repository seed(path_);
  ASSERT_TRUE(seed.UpdateState({{"seed", "present"}}));
  constexpr int kThreads = 6;
  constexpr int kRounds = 25;
  std::atomic<int> failures{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    // t is captured by value because the loop variable changes while threads run; failures is
    // shared by reference and outlives them, since they are joined below.
    threads.emplace_back([&, t] {
      Repository repo(path_);  // separate instances share the process-wide lock
      for (int i = 0; i < kRounds; ++i) {
        std::string key = "writer_" + std::to_string(t) + "_" + std::to_string(i);
        if (!repo.UpdateState({{key, i}})) ++failures;
        // LoadState gives an empty map when it meets an incomplete file, so a partial write would
        // show up here as a lost seed key.
        if (!repo.LoadState().contains("seed")) ++failures;
      }
    });
  }
  for (auto& th : threads) th.join();
  EXPECT_EQ(failures.load(), 0);
  auto state = seed.LoadState();
  // Six threads with 25 rounds each add 150 keys, and the seed makes 151.
  EXPECT_EQ(state.size(), 1u + kThreads * kRounds);
  for (int t = 0; t < kThreads; ++t) {
    for (int i = 0; i < kRounds; ++i) {
      EXPECT_TRUE(state.contains("writer_" + std::to_string(t) + "_" + std::to_string(i)));
    }
  }
  // No temporary files left behind.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1);
}

}  // namespace
}  // namespace corvane::state
