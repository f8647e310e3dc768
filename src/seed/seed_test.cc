/*
 * Runs ExtractMissing against a temporary directory tree and checks which files arrive under Foods
 * and Menus. The fixture supplies the paths and small one-file archives, extract() makes the call,
 * and the assertions read the result back from disk. Several tests call it twice, because what the
 * first call left behind decides what the second one does. The last test uses the built archives
 * instead of the small ones.
 */
#include "seed/seed.h"

#include <gtest/gtest.h>

#include <unistd.h>
#include <filesystem>
#include <map>

#include "base/fileio.h"
#include "base/temp_dir_for_test.h"
#include "seed/test_archive.h"

namespace corvane::seed {
namespace {

namespace fs = std::filesystem;

class ExtractMissingTest : public ::testing::Test {
 protected:
  // Only app_ is made. data_ and its parent do not exist yet, so a successful extract() has to
  // create that whole chain.
  void SetUp() override { fs::create_directories(app_); }

  void foodArchive() {
    // An ASSERT in a helper returns from the helper only; the calling test records the failure but
    // runs on.
    ASSERT_EQ(testing::WriteArchive((app_ / "FoodTemplates.7z").string(), {{"Apple_17.xml", "apple"}}), "");
  }
  void menuArchive() {
    // The leading "./" must vanish on extraction: the tests look for Menus/Lunch_ab12cd34.xml.
    ASSERT_EQ(
        testing::WriteArchive((app_ / "MenuTemplates.7z").string(), {{"./Lunch_ab12cd34.xml", "lunch"}}), "");
  }
  Result<void> extract() { return ExtractMissing(app_.string(), data_.string()); }

  // Members are initialised in declaration order, so tmp_ must stay before dir_, and dir_ before
  // app_ and data_.
  TempDir tmp_;
  fs::path dir_ = tmp_.Dir();
  fs::path app_ = dir_ / "app";
  fs::path data_ = dir_ / "home" / "data";
};

TEST_F(ExtractMissingTest, FillsMissingFoldersOnceAndNeverAgain) {
  foodArchive();
  menuArchive();
  ASSERT_TRUE(extract());
  EXPECT_EQ(*ReadFile((data_ / "Foods" / "Apple_17.xml").string()), "apple");
  EXPECT_EQ(*ReadFile((data_ / "Menus" / "Lunch_ab12cd34.xml").string()), "lunch");

  // The user's changes survive later calls; a deleted folder is seeded again.
  fs::remove(data_ / "Foods" / "Apple_17.xml");
  fs::remove_all(data_ / "Menus");
  ASSERT_TRUE(extract());
  // An empty folder still counts as existing, so Apple_17.xml does not come back.
  EXPECT_TRUE(fs::is_empty(data_ / "Foods"));
  EXPECT_EQ(*ReadFile((data_ / "Menus" / "Lunch_ab12cd34.xml").string()), "lunch");
}

TEST_F(ExtractMissingTest, ExistingFolderOrMissingArchiveMeansNoSeeding) {
  foodArchive();
  fs::create_directories(data_ / "Foods");
  ASSERT_TRUE(extract());
  EXPECT_TRUE(fs::is_empty(data_ / "Foods"));
  EXPECT_FALSE(fs::exists(data_ / "Menus"));  // created empty later by the preparation

  fs::create_directories(app_ / "MenuTemplates.7z");  // a folder is not an archive
  ASSERT_TRUE(extract());
  EXPECT_FALSE(fs::exists(data_ / "Menus"));
}

TEST_F(ExtractMissingTest, DamagedArchiveStopsWithItsNameAndIsRetriedLater) {
  ASSERT_TRUE(WriteFileAtomic((app_ / "FoodTemplates.7z").string(), "damaged"));
  // A good menu archive is present, so a missing Menus folder below can only mean that the run
  // stopped at the first failure.
  menuArchive();
  auto r = extract();
  ASSERT_FALSE(r);
  EXPECT_TRUE(r.error().message.starts_with("seed extract FoodTemplates.7z: ")) << r.error().message;
  EXPECT_GT(r.error().message.size(), std::string("seed extract FoodTemplates.7z: ").size());
  // A leftover Foods folder would count as existing and block the retry below.
  EXPECT_FALSE(fs::exists(data_ / "Foods"));
  EXPECT_FALSE(fs::exists(data_ / "Menus"));  // not attempted after the failure

  foodArchive();
  ASSERT_TRUE(extract());
  EXPECT_TRUE(fs::exists(data_ / "Foods" / "Apple_17.xml"));
  EXPECT_TRUE(fs::exists(data_ / "Menus" / "Lunch_ab12cd34.xml"));
}

TEST_F(ExtractMissingTest, RefusesBlankFoldersAndReportsAnUncreatableDataFolder) {
  // Only the first pair names its type; the other braces take it from there.
  for (auto [app, data] : {std::pair{"", "x"}, {"x", ""}, {"  ", "x"}, {"x", " \t"}}) {
    auto r = ExtractMissing(app, data);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().message, "seed: appDir and dataDir required");
  }

  // A regular file stands where a parent folder is needed, so the data folder cannot be created.
  ASSERT_TRUE(WriteFileAtomic((dir_ / "file").string(), "x"));
  auto r = ExtractMissing(app_.string(), (dir_ / "file" / "data").string());
  ASSERT_FALSE(r);
  EXPECT_FALSE(r.error().message.starts_with("seed")) << r.error().message;
}

TEST_F(ExtractMissingTest, PathsAreTrimmedAndCleaned) {
  foodArchive();
  // The second path reduces from home/x/../data// to home/data, which is data_.
  ASSERT_TRUE(ExtractMissing("  " + app_.string() + "/./ ",
                             " " + (dir_ / "home" / "x" / ".." / "data").string() + "//"));
  EXPECT_TRUE(fs::exists(data_ / "Foods" / "Apple_17.xml"));
}

// The archives the build packs next to the program hold exactly the template files, byte for byte.
TEST_F(ExtractMissingTest, ShippedArchivesSeedExactlyTheTemplateFiles) {
  ASSERT_TRUE(ExtractMissing(CORVANE_DIST_DIR, data_.string()));
  for (const char* folder : {"Foods", "Menus"}) {
    fs::path source = fs::path(CORVANE_SOURCE_DIR) / "data" / "templates" / folder;
    std::map<std::string, std::string> want, got;
    // Maps relative path to content, skipping names that start with a dot at any depth. A missing
    // root gives an empty map.
    auto collect = [](const fs::path& root, std::map<std::string, std::string>& into) {
      if (!fs::exists(root)) return;
      for (const auto& e : fs::recursive_directory_iterator(root)) {
        auto rel = e.path().lexically_relative(root).string();
        if (e.is_regular_file() && !rel.starts_with('.') && rel.find("/.") == std::string::npos) {
          into[rel] = ReadFile(e.path().string()).value_or("<unreadable>");
        }
      }
    };
    collect(source, want);
    collect(data_ / folder, got);
    // The count gives a readable failure; the map comparison then covers names and bytes.
    EXPECT_EQ(got.size(), want.size()) << folder;
    EXPECT_TRUE(got == want) << folder;
  }
}

}  // namespace
}  // namespace corvane::seed
