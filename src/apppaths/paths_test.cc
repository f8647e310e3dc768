/*
 * Checks how the application folder, the deployment mode, the data folder and the settings path
 * follow from files, environment variables and made-up layouts. The fixture sets the override to a
 * scratch folder and points LOCALAPPDATA below the same root, so Installed() is the folder
 * expected in installed mode. DeploymentMode remembers the last path it read for the whole
 * process, so a test that needs a fresh read has to switch to another application folder rather
 * than rewrite the file.
 */
#include "apppaths/paths.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <thread>

#include "apppaths/paths_fixture_for_test.h"
#include "base/hostile_files_for_test.h"

namespace corvane::apppaths {
namespace {

// A file that cannot be parsed still reports the mode "portable", but with an error, and DataDir
// then fails instead of falling back to the application folder. A missing file, an unknown word or
// a null is no error and simply means portable.
TEST_F(PathsTest, DeploymentFileDecidesTheModeAndTheDataFolder) {
  struct Case {
    const char* name;
    std::optional<std::string> content;  // nothing: no deployment file
    std::string mode;
    bool fails;
  };
  // In the "capital and blanks" case the raw string's \n is a JSON escape, so the parser yields
  // two spaces, "Installed", a space and a newline; trimming and lowering leave "installed". The
  // last case needs the parser to return an error for very deep nesting rather than exhaust the
  // stack.
  const Case cases[] = {
      {"no file", std::nullopt, "portable", false},
      {"installed", R"({"deployment": "installed"})", "installed", false},
      {"capital and blanks", R"({"deployment": "  Installed \n"})", "installed", false},
      {"key in other case", R"({"DeployMent": "installed"})", "installed", false},
      {"other members ignored", R"({"x": [1], "deployment": "portable", "y": {}})", "portable", false},
      {"last matching key wins", R"({"deployment": "portable", "DEPLOYMENT": "installed"})", "installed",
       false},
      {"empty object", "{}", "portable", false},
      {"other word", R"({"deployment": "server"})", "portable", false},
      {"empty string", R"({"deployment": ""})", "portable", false},
      {"null value", R"({"deployment": null})", "portable", false},
      {"top-level null", "null", "portable", false},
      {"empty file", "", "portable", true},
      {"bare word", "installed", "portable", true},
      {"number value", R"({"deployment": 5})", "portable", true},
      {"top-level string", R"("installed")", "portable", true},
      {"top-level array", R"(["installed"])", "portable", true},
      {"nested a million deep", R"({"x": )" + std::string(1000000, '[') + std::string(1000000, ']') + "}",
       "portable", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh application folder per case, so the mode is read afresh.
    fs::path app = root_ / ("app-" + std::string(c.name));
    fs::create_directories(app);
    if (c.content) WriteText(app / "CorvaneMealPlanner.deploy.json", *c.content);
    SetAppDirOverride(app.string());

    ModeResult mode = DeploymentMode();
    EXPECT_EQ(mode.mode, c.mode);
    EXPECT_EQ(mode.error.has_value(), c.fails) << (mode.error ? mode.error->message : "");
    auto data = DataDir();
    if (c.fails) {
      ASSERT_FALSE(data);
      // Parse errors carry the full path of the deployment file, so the message tells the user
      // which file to mend.
      EXPECT_THAT(data.error().message, ::testing::HasSubstr("CorvaneMealPlanner.deploy.json"));
      // The error passes through each path built on DataDir, so no caller gets a folder derived
      // from the fallback mode.
      EXPECT_FALSE(FoodsDir());
      EXPECT_FALSE(SettingsFilePath());
    } else {
      ASSERT_TRUE(data) << data.error().message;
      // AppDir returns the override unchanged, so the plain string comparison holds.
      EXPECT_EQ(*data, c.mode == "installed" ? Installed() : app.string());
    }
  }
}

TEST_F(PathsTest, ModeIsReadOncePerApplicationFolder) {
  fs::path deploy = fs::path(app_) / "CorvaneMealPlanner.deploy.json";
  // The bare word is not JSON, so the first call stores a parse error under this path.
  WriteText(deploy, "installed");
  auto first = DataDir();
  ASSERT_FALSE(first);

  // Fixing the file changes nothing until restart: the same error comes back.
  WriteText(deploy, R"({"deployment": "installed"})");
  // The path is unchanged, so the stored error is returned without opening the file.
  auto again = DataDir();
  ASSERT_FALSE(again);
  EXPECT_EQ(again.error().message, first.error().message);

  // A good mode stays too, even when the file goes away.
  fs::path other = root_ / "other";
  WriteText(other / "CorvaneMealPlanner.deploy.json", R"({"deployment": "installed"})");
  // Another folder gives another path, which misses the cache and forces a read. The cache has a
  // single entry, so this replaces the one for app_.
  SetAppDirOverride(other.string());
  // This call has to come before the removal, since it is what fills the cache.
  EXPECT_EQ(DeploymentMode().mode, "installed");
  fs::remove(other / "CorvaneMealPlanner.deploy.json");
  EXPECT_EQ(DeploymentMode().mode, "installed");
  EXPECT_FALSE(DeploymentMode().error);
}

// Opening a folder gives an error other than "not found", so it is reported with the "read
// deployment file" prefix, whereas a missing file would be accepted as portable.
TEST_F(PathsTest, UnreadableDeploymentFileFailsWithTheReadError) {
  fs::create_directories(fs::path(app_) /
                         "CorvaneMealPlanner.deploy.json");  // a folder cannot be read as a file
  ModeResult mode = DeploymentMode();
  EXPECT_EQ(mode.mode, "portable");
  ASSERT_TRUE(mode.error);
  EXPECT_THAT(mode.error->message, ::testing::HasSubstr("read deployment file"));
}

TEST_F(PathsTest, InstalledDataFolderFollowsTheEnvironment) {
  struct Case {
    const char* name;
    std::vector<std::pair<const char*, std::string>> env;
    std::string want;  // "" means it fails
  };
  const std::string tail = "/Corvane Connection/CorvaneMealPlanner";
  // An empty variable counts as unset, which is why the APPDATA case gets past LOCALAPPDATA. There
  // "/home/u/AppData/Roaming/" is joined with ".." and "Local" and normalised to
  // "/home/u/AppData/Local", before XDG_DATA_HOME is considered.
  const Case cases[] = {
      {"LOCALAPPDATA first", {{"LOCALAPPDATA", "/l"}, {"APPDATA", "/r"}, {"HOME", "/h"}}, "/l" + tail},
      {"APPDATA's sibling Local",
       {{"LOCALAPPDATA", ""}, {"APPDATA", "/home/u/AppData/Roaming/"}, {"XDG_DATA_HOME", "/x"}},
       "/home/u/AppData/Local" + tail},
      {"XDG_DATA_HOME", {{"XDG_DATA_HOME", "/x/share"}, {"HOME", "/h"}}, "/x/share" + tail},
      {"relative XDG_DATA_HOME ignored",
       {{"XDG_DATA_HOME", "x/share"}, {"HOME", "/h"}},
       "/h/.local/share" + tail},
      {"HOME", {{"HOME", "/home/u"}}, "/home/u/.local/share" + tail},
      {"nothing set", {{"HOME", ""}}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Clears the fixture's LOCALAPPDATA and whatever the previous case set; TearDown puts the
    // original values back. InstalledDataDir reads the environment on each call, so no fresh
    // folder is needed here.
    for (const char* name : kVars) ::unsetenv(name);
    for (auto& [name, value] : c.env) ::setenv(name, value.c_str(), 1);
    auto dir = InstalledDataDir();
    if (c.want.empty()) {
      ASSERT_FALSE(dir);
      EXPECT_EQ(dir.error().message, "%AppData% is not defined");
    } else {
      ASSERT_TRUE(dir) << dir.error().message;
      EXPECT_EQ(*dir, c.want);
    }
  }
}

// The mode itself is read without error; the failure comes from InstalledDataDir and passes
// through DataDir, which does not fall back to the application folder.
TEST_F(PathsTest, InstalledModeWithoutAnyDataFolderVariableFails) {
  WriteText(fs::path(app_) / "CorvaneMealPlanner.deploy.json", R"({"deployment": "installed"})");
  for (const char* name : kVars) ::unsetenv(name);
  auto data = DataDir();
  ASSERT_FALSE(data);
  EXPECT_EQ(data.error().message, "%AppData% is not defined");
}

TEST_F(PathsTest, DevelopmentRunsFindTheDistributionFolder) {
  // A source tree: marker at the top, dist/ beside it, build output three levels down.
  fs::path project = root_ / "src tree";
  WriteText(project / ".corvane-root", "");
  fs::create_directories(project / "dist");
  fs::create_directories(project / "build" / "src" / "app");
  fs::path noDist = root_ / "elsewhere";
  // The search stops at the nearest marker even when no dist/ lies beside it, so this folder makes
  // it give up instead of climbing on.
  WriteText(noDist / ".corvane-root", "");  // a project root without dist/
  fs::create_directories(noDist / "sub");
  fs::create_directories(root_ / "x" / "Dist");
  fs::create_directories(root_ / "Apps" / "Planner");
  // A dist folder that a normal run must not pick up: the search for it happens in development
  // runs alone.
  fs::create_directories(root_ / "Apps" / "Planner" / "dist");
  fs::create_directories(root_ / "bin");
  // The link's target has to exist, because the path is resolved with canonical; when that fails,
  // the path is used as given. The other made-up executables need no file for that reason.
  WriteText(root_ / "Apps" / "Planner" / "CorvaneMealPlanner", "");
  fs::create_symlink(root_ / "Apps" / "Planner" / "CorvaneMealPlanner", root_ / "bin" / "CorvaneMealPlanner");

  const std::string r = root_.string();
  const std::string dist = (project / "dist").string();
  struct Case {
    const char* name;
    std::optional<std::string> exe;
    std::optional<std::string> cwd;
    std::string want;
  };
  // From build/src/app the search tests app, src, build and then "src tree", finding the marker at
  // the fourth of at most ten folders. A start folder itself named dist, in any letter case, is
  // taken directly with its spelling kept. When neither the executable nor the working directory
  // leads to a dist folder, the working directory wins over the executable's folder.
  const Case cases[] = {
      {"debugger binary under the build folder", r + "/src tree/build/src/app/__debug_bin1234.exe", r, dist},
      {"test executable in a build folder", r + "/src tree/build/src/app/apppaths_test", r, dist},
      {"test suffix in upper case, folder named Dist", r + "/x/Dist/Planner_TEST", r, r + "/x/Dist"},
      {"build folder prefix alone", r + "/src tree/build/src/app/CorvaneMealPlanner", std::nullopt, dist},
      {"nothing found from the executable, found from the working directory", r + "/x/corvane-debug",
       r + "/src tree/build", dist},
      {"no distribution folder anywhere", r + "/elsewhere/sub/app_test", r + "/elsewhere/sub",
       r + "/elsewhere/sub"},
      {"development run without a working directory", r + "/elsewhere/sub/app_test", std::nullopt,
       r + "/elsewhere/sub"},
      {"installed program ignores a dist folder in the working directory",
       r + "/Apps/Planner/CorvaneMealPlanner", r + "/Apps/Planner", r + "/Apps/Planner"},
      {"symbolic link to the program", r + "/bin/CorvaneMealPlanner", r, r + "/Apps/Planner"},
      {"no executable path: the working directory", std::nullopt, r + "/Apps", r + "/Apps"},
      {"neither", std::nullopt, std::nullopt, "."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ResolveAppDir(c.exe, c.cwd), c.want);
  }
}

TEST_F(PathsTest, OverrideReplacesTheApplicationFolderUntilCleared) {
  EXPECT_EQ(AppDir(), app_);
  SetAppDirOverride("");
  // With the override empty, AppDir works from the running test executable and its working
  // directory.
  std::string natural = AppDir();
  EXPECT_NE(natural, app_);
  EXPECT_FALSE(natural.empty());
}

// No deployment file exists here, so the mode is portable and the LOCALAPPDATA set by the fixture
// plays no part. The settings path is returned although no such file exists yet.
TEST_F(PathsTest, DataPathsInPortableMode) {
  EXPECT_EQ(FoodsDir().value(), app_ + "/Foods");
  EXPECT_EQ(MenusDir().value(), app_ + "/Menus");
  EXPECT_EQ(NationsFile().value(), app_ + "/Nations.json");
  EXPECT_EQ(SettingsFilePath().value(), app_ + "/CorvaneMealPlanner.settings.json");
  EXPECT_FALSE(fs::exists(fs::path(app_) / "Foods"));  // only PrepareDataDirectories creates folders
}

TEST_F(PathsTest, SettingsFileAdoptsTheFirstLegacyFile) {
  const fs::path app(app_);
  const fs::path primary = app / "CorvaneMealPlanner.settings.json";
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, std::string>> files;
    std::string wantFile;     // the returned path's file name
    std::string wantPrimary;  // primary content afterwards ("<missing>" when absent)
  };
  // The order comes from the list of legacy names, not from the order of writing: with both
  // present, CorvaneMealPlanner.state.json is copied and "S" results. An existing settings file
  // returns before any legacy name is tried.
  const Case cases[] = {
      {"only the oldest name", {{"Tobrisk.state.json", "T"}}, "CorvaneMealPlanner.settings.json", "T"},
      {"both legacy names: first in order",
       {{"Tobrisk.state.json", "T"}, {"CorvaneMealPlanner.state.json", "S"}},
       "CorvaneMealPlanner.settings.json",
       "S"},
      {"existing file never replaced",
       {{"CorvaneMealPlanner.settings.json", "P"}, {"CorvaneMealPlanner.state.json", "S"}},
       "CorvaneMealPlanner.settings.json",
       "P"},
      {"no settings at all", {}, "CorvaneMealPlanner.settings.json", "<missing>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Without this, the settings file copied in one case would be found first in the next and hide
    // its legacy files.
    for (const auto& entry : fs::directory_iterator(app)) fs::remove_all(entry);
    for (const auto& [name, text] : c.files) WriteText(app / name, text);
    auto path = SettingsFilePath();
    ASSERT_TRUE(path) << path.error().message;
    EXPECT_EQ(*path, (app / c.wantFile).string());
    EXPECT_EQ(ReadText(primary), c.wantPrimary);
    for (const auto& [name, text] : c.files) EXPECT_EQ(ReadText(app / name), text) << name << " must stay";
  }
}

TEST_F(PathsTest, LegacySettingsFileThatIsNoFileIsPassedOver) {
  // Never copied (a copy of /dev/zero would fill the disk) nor waited on; a link to a real file is
  // copied like the file.
  const fs::path app(app_);
  const fs::path primary = app / "CorvaneMealPlanner.settings.json";
  for (const HostileCase& c : kHostileCases) {
    SCOPED_TRACE(c.name);
    for (const auto& entry : fs::directory_iterator(app)) fs::remove_all(entry);
    // This is the last legacy name tried, so passing over it ends the loop and gives the primary
    // path, with no file created there.
    ASSERT_TRUE(MakeHostile(app / "Tobrisk.state.json", c.kind, "{}"));
    auto path = SettingsFilePath();
    ASSERT_TRUE(path) << path.error().message;
    EXPECT_EQ(*path, primary.string());
    EXPECT_EQ(ReadText(primary), c.kind == Hostile::kLinkToGood ? "{}" : "<missing>");
  }
}

TEST_F(PathsTest, LegacySettingsFileThatCannotBeCopiedIsUsedInPlace) {
  if (::geteuid() == 0) GTEST_SKIP() << "permissions do not bind the super-user";
  fs::path legacy = fs::path(app_) / "Tobrisk.state.json";
  WriteText(legacy, "{}");
  // The existence check uses stat, which needs no read permission on the file itself, so the
  // legacy file is found and the copy then fails. That error is not one of the two that mean "no
  // settings file", so the legacy path is returned.
  fs::permissions(legacy, fs::perms::none);  // exists, but reading it fails
  auto path = SettingsFilePath();
  // Restored before the assertions, so a failing one cannot leave the file unreadable.
  fs::permissions(legacy, fs::perms::owner_read | fs::perms::owner_write);
  ASSERT_TRUE(path);
  EXPECT_EQ(*path, legacy.string());
  // A leftover primary file would be preferred on the next call and hide the legacy settings.
  EXPECT_FALSE(fs::exists(fs::path(app_) / "CorvaneMealPlanner.settings.json"));
}

}  // namespace
}  // namespace corvane::apppaths
