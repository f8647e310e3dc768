/*
 * Runs PrepareDataDirectories against real folders and checks the returned path as well as what is
 * on disk. Without a deployment file the data folder is app_; once a test writes one saying
 * "installed", it is Installed(), so that file has to be written before the call.
 */
#include "apppaths/prepare.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "apppaths/paths_fixture_for_test.h"

namespace corvane::apppaths {
namespace {

class PrepareTest : public PathsTest {};

TEST_F(PrepareTest, PrepareCreatesTheFoldersAndIsIdempotent) {
  std::vector<std::thread> threads;
  // Sized before any thread starts, so the references the lambdas capture stay valid and each
  // thread writes only its own element; the joins come before the first read.
  std::vector<Result<std::string>> results(4);
  for (auto& result : results) threads.emplace_back([&result] { result = PrepareDataDirectories(); });
  for (auto& t : threads) t.join();
  for (auto& result : results) {
    ASSERT_TRUE(result) << result.error().message;
    EXPECT_EQ(*result, app_);
  }
  EXPECT_TRUE(fs::is_directory(fs::path(app_) / "Foods"));
  EXPECT_TRUE(fs::is_directory(fs::path(app_) / "Menus"));
  // A file added between two calls shows that a repeated run keeps what Foods already holds.
  WriteText(fs::path(app_) / "Foods" / "kept.xml", "<Food/>");
  ASSERT_TRUE(PrepareDataDirectories());
  EXPECT_EQ(ReadText(fs::path(app_) / "Foods" / "kept.xml"), "<Food/>");
}

TEST_F(PrepareTest, PrepareInInstalledModeUsesThePerUserFolderAndReportsFolderErrors) {
  WriteText(fs::path(app_) / "CorvaneMealPlanner.deploy.json", R"({"deployment": "installed"})");
  auto data = PrepareDataDirectories();
  ASSERT_TRUE(data) << data.error().message;
  EXPECT_EQ(*data, Installed());
  EXPECT_TRUE(fs::is_directory(fs::path(Installed()) / "Foods"));
  EXPECT_FALSE(fs::exists(fs::path(app_) / "Foods"));

  // A file where the data folder should be.
  fs::path blocked = root_ / "blocked";
  WriteText(blocked, "a file");
  ::setenv("LOCALAPPDATA", blocked.c_str(), 1);
  // MakeDirs cannot create a folder where a regular file stands, and its error carries the path,
  // which the substring check relies on.
  auto failed = PrepareDataDirectories();
  ASSERT_FALSE(failed);
  EXPECT_THAT(failed.error().message, ::testing::HasSubstr(blocked.string()));
}

TEST_F(PrepareTest, FailsWithoutAnyDataFolderVariableInInstalledMode) {
  WriteText(fs::path(app_) / "CorvaneMealPlanner.deploy.json", R"({"deployment": "installed"})");
  for (const char* name : kVars) ::unsetenv(name);
  EXPECT_FALSE(PrepareDataDirectories());
}

}  // namespace
}  // namespace corvane::apppaths
