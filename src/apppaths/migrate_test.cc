/*
 * Runs the legacy migration on real files in a temporary folder and compares the resulting data
 * folder, file contents and marker text with what is expected. The first fixture passes explicit
 * folders to MigrateLegacy; the derived one goes through PrepareDataDirectories, which picks the
 * folders itself and seeds templates before migrating. The marker ends later migrations into the
 * same data folder, so tests that loop over cases wipe that folder before each run.
 */
#include "apppaths/migrate.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>
#include <filesystem>
#include <functional>

#include "apppaths/paths.h"
#include "apppaths/prepare.h"
#include "base/fileio.h"
#include "base/hostile_files_for_test.h"
#include "base/temp_dir_for_test.h"
#include "seed/test_archive.h"

namespace corvane::apppaths {
namespace {

namespace fs = std::filesystem;

class MigrateLegacyTest : public ::testing::Test {
 protected:
  // Only the application folder is made. The data folder stays absent, so a test can tell whether
  // the migration created it.
  void SetUp() override { fs::create_directories(app_); }

  // Static, so the lambdas without captures in the case table can call it. A failed ASSERT here
  // returns from the helper only; the calling test goes on.
  static void put(const fs::path& p, const std::string& content) {
    fs::create_directories(p.parent_path());
    ASSERT_TRUE(WriteFileAtomic(p.string(), content));
  }
  // A file that can't be read gives "<missing>", which keeps it distinct from an empty file and
  // lets one comparison check both presence and content.
  static std::string read(const fs::path& p) { return ReadFile(p.string()).value_or("<missing>"); }
  Result<void> migrate() { return MigrateLegacy(app_.string(), data_.string(), "installed"); }
  std::string marker() const { return read(data_ / ".migrated-from-app-dir"); }
  // The legacy layout an older portable version leaves next to the program.
  void legacyApp() {
    put(app_ / "Foods" / "Apple_17.xml", "apple");
    put(app_ / "Menus" / "Lunch.xml", "lunch");
    // Not an ".xml" file: it does not make a folder count as data, yet the tree copy must bring it
    // along.
    put(app_ / "Menus" / "notes.txt", "notes");
    put(app_ / "Menus" / "old" / "Dinner.xml", "dinner");
    // An older settings name, so a successful migration has to rename the file as well as copy it.
    put(app_ / "CorvaneMealPlanner.state.json", "{\"display_language\":\"it\"}");
    put(app_ / "Nations.json", "[\"380\"]");
  }
  // Files and folders below the root as relative paths, sorted because directory iteration has no
  // fixed order. A missing root gives an empty list instead of an exception.
  std::vector<std::string> tree(const fs::path& root) const {
    std::vector<std::string> out;
    if (!fs::exists(root)) return out;
    for (const auto& e : fs::recursive_directory_iterator(root)) {
      out.push_back(e.path().lexically_relative(root).string());
    }
    std::sort(out.begin(), out.end());
    return out;
  }

  // Must stay the first member: the paths below are initialised from it in declaration order.
  TempDir tmp_;
  fs::path dir_ = tmp_.Dir();
  fs::path app_ = dir_ / "app";
  // Several missing parent levels, which the migration has to create. It is also the folder the
  // resolver arrives at once LOCALAPPDATA points to "local", so the derived fixture can use the
  // same path.
  fs::path data_ = dir_ / "local" / "Corvane Connection" / "CorvaneMealPlanner";
};

TEST_F(MigrateLegacyTest, CopiesTheLegacyLayoutOnceWithoutTouchingTheApplicationFolder) {
  legacyApp();
  auto appBefore = tree(app_);
  ASSERT_TRUE(migrate());

  // The full listing also proves that the in-progress file is gone: it is removed once the marker
  // has been written.
  EXPECT_EQ(tree(data_),
            (std::vector<std::string>{".migrated-from-app-dir", "CorvaneMealPlanner.settings.json", "Foods",
                                      "Foods/Apple_17.xml", "Menus", "Menus/Lunch.xml", "Menus/notes.txt",
                                      "Menus/old", "Menus/old/Dinner.xml", "Nations.json"}));
  EXPECT_EQ(read(data_ / "CorvaneMealPlanner.settings.json"), "{\"display_language\":\"it\"}");
  EXPECT_EQ(read(data_ / "Menus" / "old" / "Dinner.xml"), "dinner");
  EXPECT_EQ(read(data_ / "Nations.json"), "[\"380\"]");
  EXPECT_EQ(marker(), "migrated\n");
  struct stat st {};
  ASSERT_EQ(::stat((data_ / ".migrated-from-app-dir").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0644u);
  // The migration copies and does not move, so the application folder keeps its whole tree.
  EXPECT_EQ(tree(app_), appBefore);

  // The marker makes every later call a no-op, even after the user removed migrated files.
  fs::remove(data_ / "Foods" / "Apple_17.xml");
  fs::remove(data_ / "CorvaneMealPlanner.settings.json");
  ASSERT_TRUE(migrate());
  EXPECT_FALSE(fs::exists(data_ / "Foods" / "Apple_17.xml"));
  EXPECT_FALSE(fs::exists(data_ / "CorvaneMealPlanner.settings.json"));
}

TEST_F(MigrateLegacyTest, NothingHappensOutsideInstalledModeOrWhenTheFoldersAreOne) {
  legacyApp();
  // Any mode other than "installed" returns before either folder is looked at.
  for (const char* mode : {"portable", ""}) {
    ASSERT_TRUE(MigrateLegacy(app_.string(), data_.string(), mode)) << mode;
    EXPECT_FALSE(fs::exists(data_)) << mode;
  }
  // The same folder, spelled differently: no copy and no marker.
  ASSERT_TRUE(MigrateLegacy(app_.string(), (dir_ / "APP" / "x" / ".." / "").string(), "installed"));
  ASSERT_TRUE(MigrateLegacy(app_.string(), app_.string(), "installed"));
  EXPECT_FALSE(fs::exists(app_ / ".migrated-from-app-dir"));
  // The folders are compared as text, normalised and in lower case: "APP/x/../" becomes "APP" and
  // then equals "app". The folder APP therefore need not exist, and the call must not create it.
  EXPECT_FALSE(fs::exists(dir_ / "APP"));
}

// Each row puts one thing into an otherwise empty data folder. Only ".xml" files directly inside
// Foods or Menus, or a file under one of the settings names, may stop the copy.
TEST_F(MigrateLegacyTest, WhatCountsAsDataAlreadyInTheDataFolder) {
  struct Case {
    const char* what;
    std::function<void(const fs::path& data)> setup;
    bool holdsData;
  };
  const Case cases[] = {
      {"a food file", [](const fs::path& d) { put(d / "Foods" / "Pear_2.xml", "p"); }, true},
      {"a menu file in upper case", [](const fs::path& d) { put(d / "Menus" / "MENU.XML", "m"); }, true},
      {"current settings", [](const fs::path& d) { put(d / "CorvaneMealPlanner.settings.json", "{}"); },
       true},
      {"older settings", [](const fs::path& d) { put(d / "CorvaneMealPlanner.state.json", "{}"); }, true},
      {"oldest settings", [](const fs::path& d) { put(d / "Tobrisk.state.json", "{}"); }, true},
      {"an empty Foods folder", [](const fs::path& d) { fs::create_directories(d / "Foods"); }, false},
      {"xml only in a sub-folder", [](const fs::path& d) { put(d / "Foods" / "sub" / "a.xml", "a"); }, false},
      {"a folder named like xml", [](const fs::path& d) { fs::create_directories(d / "Menus" / "x.xml"); },
       false},
      {"a non-xml file", [](const fs::path& d) { put(d / "Menus" / "notes.txt", "n"); }, false},
      {"only Nations.json", [](const fs::path& d) { put(d / "Nations.json", "[]"); }, false},
  };
  legacyApp();
  for (const auto& c : cases) {
    // Removes the marker of the previous case too; with it in place migrate() would return at once
    // and the row would test nothing.
    fs::remove_all(data_);
    fs::create_directories(data_);
    c.setup(data_);
    ASSERT_TRUE(migrate()) << c.what;
    EXPECT_EQ(marker(), c.holdsData ? "skipped-existing-data\n" : "migrated\n") << c.what;
    // The legacy apple file arrives exactly when the copy ran, which checks the marker text
    // against what really happened.
    EXPECT_EQ(fs::exists(data_ / "Foods" / "Apple_17.xml"), !c.holdsData) << c.what;
  }
}

TEST_F(MigrateLegacyTest, FilesAlreadyInTheDataFolderAreNeverReplaced) {
  legacyApp();
  // Neither this file nor Nations.json counts as existing data, so the migration does run and
  // meets both of them on its way.
  put(data_ / "Menus" / "notes.txt", "my notes");
  put(data_ / "Nations.json", "[\"250\"]");
  ASSERT_TRUE(migrate());
  EXPECT_EQ(read(data_ / "Menus" / "notes.txt"), "my notes");
  EXPECT_EQ(read(data_ / "Nations.json"), "[\"250\"]");
  EXPECT_EQ(read(data_ / "Menus" / "Lunch.xml"), "lunch");
  EXPECT_EQ(marker(), "migrated\n");
}

TEST_F(MigrateLegacyTest, SettingsArriveUnderTheCurrentNameFromTheFirstNameFound) {
  struct Case {
    std::vector<const char*> inApp;
    // Each file is filled with its own name, so the content found under the current name shows
    // which source was picked.
    std::string want;
  };
  const Case cases[] = {
      {{"Tobrisk.state.json"}, "Tobrisk.state.json"},
      {{"Tobrisk.state.json", "CorvaneMealPlanner.state.json"}, "CorvaneMealPlanner.state.json"},
      {{"CorvaneMealPlanner.state.json", "CorvaneMealPlanner.settings.json"},
       "CorvaneMealPlanner.settings.json"},
  };
  for (const auto& c : cases) {
    // Clears the marker and settings of the previous case; put() then makes the application folder
    // again.
    tmp_.Clear();
    for (const char* name : c.inApp) put(app_ / name, name);
    ASSERT_TRUE(migrate()) << c.want;
    EXPECT_EQ(read(data_ / "CorvaneMealPlanner.settings.json"), c.want);
    for (const char* name : c.inApp) {
      // The current name is the target of the copy, so it is the one name that may exist in the
      // data folder.
      if (std::string(name) != "CorvaneMealPlanner.settings.json") {
        EXPECT_FALSE(fs::exists(data_ / name)) << name;
      }
    }
  }
}

TEST_F(MigrateLegacyTest, FoodsHoldingOnlySubFoldersIsNoDataButSettingsStillMove) {
  // The test for data looks only at direct children, so this apple does not start the tree copy
  // and no Foods folder appears in the data folder.
  put(app_ / "Foods" / "sub" / "Apple_17.xml", "apple");
  put(app_ / "Tobrisk.state.json", "{}");
  put(app_ / "Nations.json", "[]");
  ASSERT_TRUE(migrate());
  EXPECT_EQ(tree(data_), (std::vector<std::string>{".migrated-from-app-dir",
                                                   "CorvaneMealPlanner.settings.json", "Nations.json"}));
  EXPECT_EQ(marker(), "migrated\n");
}

TEST_F(MigrateLegacyTest, FailedTreeCopyLeavesNoMarkerAndIsRetried) {
  legacyApp();
  // A file can't be listed as a folder, so it does not count as data and the migration starts.
  // Foods is copied first, then making the Menus folder fails.
  put(data_ / "Menus", "a file where the Menus folder belongs");
  auto r = migrate();
  ASSERT_FALSE(r);
  EXPECT_FALSE(fs::exists(data_ / ".migrated-from-app-dir"));
  EXPECT_EQ(read(data_ / "Foods" / "Apple_17.xml"), "apple");

  // The food copied by the failed attempt does not count as the user's data: the retry completes.
  fs::remove(data_ / "Menus");
  // The in-progress file left by the failed attempt skips the check for existing data. Without it
  // the copied apple would lead to "skipped-existing-data" and the menus would stay behind.
  ASSERT_TRUE(migrate());
  EXPECT_EQ(read(data_ / "Menus" / "old" / "Dinner.xml"), "dinner");
  EXPECT_EQ(marker(), "migrated\n");
}

TEST_F(MigrateLegacyTest, AnythingAtTheMarkerPathStopsTheMigration) {
  legacyApp();
  fs::create_directories(data_);
  // A dangling link: a plain exists() follows it and reports nothing there, so this holds only
  // while the marker test looks at the link itself.
  fs::create_symlink(dir_ / "nowhere", data_ / ".migrated-from-app-dir");
  ASSERT_TRUE(migrate());
  EXPECT_EQ(tree(data_), std::vector<std::string>{".migrated-from-app-dir"});
}

TEST_F(MigrateLegacyTest, LinkedFoldersAndSpecialFilesAreNotFollowed) {
  legacyApp();
  // A link back to its own parent; following it would copy Menus into itself without end.
  fs::create_directory_symlink(app_ / "Menus", app_ / "Menus" / "loop");
  // Opening a pipe that has no writer blocks, so the copy must reject it by file type before
  // opening it.
  ASSERT_EQ(::mkfifo((app_ / "Menus" / "pipe.xml").c_str(), 0644), 0);
  fs::create_symlink(app_ / "Menus" / "Lunch.xml", app_ / "Menus" / "LunchLink.xml");
  ASSERT_TRUE(migrate());
  EXPECT_FALSE(fs::exists(data_ / "Menus" / "loop"));
  EXPECT_FALSE(fs::exists(data_ / "Menus" / "pipe.xml"));
  EXPECT_EQ(read(data_ / "Menus" / "LunchLink.xml"), "lunch");
  // The link to a file arrives as a regular file with the content, so it no longer depends on the
  // application folder.
  EXPECT_FALSE(fs::is_symlink(data_ / "Menus" / "LunchLink.xml"));
  EXPECT_EQ(marker(), "migrated\n");
}

TEST_F(MigrateLegacyTest, HostileFilesBesideTheDataAreNeitherWaitedOnNorCopied) {
  // In place of the settings file, Nations.json or a food file; the rest moves, and a link to a
  // real file is copied as that file.
  const fs::path places[] = {app_ / "CorvaneMealPlanner.state.json", app_ / "Nations.json",
                             app_ / "Foods" / "Apple_17.xml"};
  for (const fs::path& place : places) {
    for (const HostileCase& c : kHostileCases) {
      SCOPED_TRACE(place.filename().string() + ": " + c.name);
      fs::remove_all(app_);
      // Takes the data folder and its marker away, so every combination of place and kind starts a
      // fresh migration.
      fs::remove_all(dir_ / "local");
      legacyApp();
      ASSERT_TRUE(MakeHostile(place, c.kind, "good"));
      ASSERT_TRUE(migrate());
      EXPECT_EQ(marker(), "migrated\n");
      // The menus still hold data when the apple is the hostile file, so the tree copy runs for
      // all three places.
      EXPECT_EQ(read(data_ / "Menus" / "Lunch.xml"), "lunch");
      // The settings file is the only one that changes its name on the way; the others keep their
      // path relative to the application folder.
      const fs::path copied = place.filename() == "CorvaneMealPlanner.state.json"
                                  ? data_ / "CorvaneMealPlanner.settings.json"
                                  : data_ / place.lexically_relative(app_);
      EXPECT_EQ(read(copied), c.kind == Hostile::kLinkToGood ? "good" : "<missing>");
    }
  }
}

// Through the resolvers: the preparation seeds first, then migrates, in the folders the
// deployment file next to the program chooses.
class PrepareWithSeedAndMigrationTest : public MigrateLegacyTest {
 protected:
  void SetUp() override {
    MigrateLegacyTest::SetUp();
    ::setenv("LOCALAPPDATA", (dir_ / "local").c_str(), 1);
    // Makes the resolvers take the test's folder as the program's own, so the deployment file and
    // the archives are looked for there.
    SetAppDirOverride(app_.string());
  }
  void TearDown() override {
    // Undone before the temporary folder goes away, so that later tests do not resolve to it.
    SetAppDirOverride("");
    MigrateLegacyTest::TearDown();
  }
  void templates() {
    // The entry is spelled with a leading "./" and must still arrive as Foods/Bread_3.xml.
    ASSERT_EQ(seed::testing::WriteArchive((app_ / "FoodTemplates.7z").string(), {{"./Bread_3.xml", "bread"}}),
              "");
    ASSERT_EQ(
        seed::testing::WriteArchive((app_ / "MenuTemplates.7z").string(), {{"Day_1a2b3c4d.xml", "day"}}), "");
  }
  void installed() { put(app_ / "CorvaneMealPlanner.deploy.json", R"({"deployment": "installed"})"); }
};

// Seeding runs before migrating, so the seeded bread and day files already count as data. The
// migration then only writes its marker and the legacy apple stays where it was.
TEST_F(PrepareWithSeedAndMigrationTest, InstalledWithTemplatesSeedsAndSkipsTheMigration) {
  installed();
  templates();
  legacyApp();
  auto prepared = PrepareDataDirectories();
  ASSERT_TRUE(prepared) << prepared.error().message;
  EXPECT_EQ(fs::path(*prepared).lexically_normal(), data_.lexically_normal());
  EXPECT_EQ(read(data_ / "Foods" / "Bread_3.xml"), "bread");
  EXPECT_EQ(read(data_ / "Menus" / "Day_1a2b3c4d.xml"), "day");
  EXPECT_FALSE(fs::exists(data_ / "Foods" / "Apple_17.xml"));
  EXPECT_EQ(marker(), "skipped-existing-data\n");

  // Deleting Menus while the program runs brings the template menus back on the next preparation.
  fs::remove_all(data_ / "Menus");
  // Seeding does not depend on the migration marker: it fills a missing folder again even though
  // the marker is there.
  ASSERT_TRUE(PrepareDataDirectories());
  EXPECT_EQ(read(data_ / "Menus" / "Day_1a2b3c4d.xml"), "day");
}

TEST_F(PrepareWithSeedAndMigrationTest, InstalledWithoutTemplatesMigratesTheLegacyLayout) {
  installed();
  legacyApp();
  // With no archives nothing is seeded, so the data folder holds no ".xml" file when the migration
  // looks and the legacy files are copied.
  ASSERT_TRUE(PrepareDataDirectories());
  EXPECT_EQ(read(data_ / "Foods" / "Apple_17.xml"), "apple");
  EXPECT_EQ(read(data_ / "Menus" / "Lunch.xml"), "lunch");
  EXPECT_EQ(read(data_ / "CorvaneMealPlanner.settings.json"), "{\"display_language\":\"it\"}");
  EXPECT_EQ(marker(), "migrated\n");
}

// No deployment file is written here, and the application folder then serves as the data folder.
// Nothing may appear under "local".
TEST_F(PrepareWithSeedAndMigrationTest, PortableSeedsNextToTheProgramAndWritesNoMarker) {
  templates();
  auto prepared = PrepareDataDirectories();
  ASSERT_TRUE(prepared) << prepared.error().message;
  EXPECT_EQ(read(app_ / "Foods" / "Bread_3.xml"), "bread");
  EXPECT_EQ(read(app_ / "Menus" / "Day_1a2b3c4d.xml"), "day");
  EXPECT_FALSE(fs::exists(app_ / ".migrated-from-app-dir"));
  EXPECT_FALSE(fs::exists(dir_ / "local"));
}

TEST_F(PrepareWithSeedAndMigrationTest, DamagedTemplateArchiveFailsThePreparation) {
  ASSERT_TRUE(WriteFileAtomic((app_ / "FoodTemplates.7z").string(), "not an archive"));
  auto prepared = PrepareDataDirectories();
  ASSERT_FALSE(prepared);
  // Only the prefix is compared, since the rest of the message is the detail of the extraction
  // error.
  EXPECT_TRUE(prepared.error().message.starts_with("seed extract FoodTemplates.7z: "))
      << prepared.error().message;
  // A failed extraction must not leave a Foods folder behind: seeding acts on missing folders, so
  // an empty one would keep the next attempt from filling it.
  EXPECT_FALSE(fs::exists(app_ / "Foods"));
}

}  // namespace
}  // namespace corvane::apppaths
