// Tests of the web view runtime check and of the fatal report's text and offer.
#include "app/prereq.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>

#include <gtest/gtest.h>

#include "base/temp_dir_for_test.h"

namespace corvane::app {
namespace {

namespace fs = std::filesystem;

// Runs the web view check against a pretend system in a temporary folder, and the fatal report on
// fixed error texts. A test places library and helper files with install() and passes env() to
// ensureNativeWebViewDeps, which then sees two library folders and a loader that answers from
// loadableByName_. The loader also notes each name it is asked for in tried_, which shows whether
// a file or the loader settled the matter. The report tests need no files and stand outside the
// fixture.
class PrereqTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(tmp_.path().empty());
    fs::create_directories(root_ / "usr/lib");
    fs::create_directories(root_ / "lib");
  }

  // The parent is created each time because some tests remove a whole folder between rounds. The
  // unnamed stream closes at the end of its statement, so the file exists on return.
  void touch(const fs::path& rel) {
    fs::create_directories((root_ / rel).parent_path());
    std::ofstream(root_ / rel) << "x";
  }
  // Every library in usr/lib and both helpers in lib/webkit2gtk-4.1, minus the names in `absent`.
  void install(const std::set<std::string>& absent = {}) {
    for (const char* name : kWebViewLibraries) {
      if (!absent.contains(name)) touch(fs::path("usr/lib") / name);
    }
    // Helpers go under lib and libraries under usr/lib, so the helper search has to go past the
    // first folder env() lists.
    for (const char* helper : kWebKitHelpers) {
      if (!absent.contains(helper)) touch(fs::path("lib/webkit2gtk-4.1") / helper);
    }
  }
  PrereqEnv env() {
    // The loader captures this, so the result must not outlive the fixture.
    return PrereqEnv{
        .libraryDirs = {(root_ / "usr/lib").string(), (root_ / "lib").string()},
        .loadable =
            [this](const std::string& name) {
              tried_.push_back(name);
              return loadableByName_.contains(name);
            },
    };
  }

  // Must stay declared before root_, whose initialiser calls it.
  TempDir tmp_;
  fs::path root_ = tmp_.Dir();
  std::set<std::string> loadableByName_;
  std::vector<std::string> tried_;
};

TEST_F(PrereqTest, EverythingPresentPasses) {
  install();
  EXPECT_TRUE(ensureNativeWebViewDeps(env()));
  EXPECT_TRUE(tried_.empty()) << "a library in a system folder is not loaded";
}

TEST_F(PrereqTest, EachMissingLibraryIsNamedAlone) {
  for (const char* name : kWebViewLibraries) {
    // install() only adds files: without this, the library left out in round two would still be
    // there from round one.
    fs::remove_all(root_ / "usr/lib");
    install({name});
    auto result = ensureNativeWebViewDeps(env());
    ASSERT_FALSE(result) << name;
    EXPECT_EQ(result.error().message,
              std::string("WebKitGTK 4.1 runtime libraries (x86-64) are not installed.\n\nMissing: ") + name +
                  "\n\nInstall them from:\n" + kWebKitInstallPage +
                  "\n\nThen run Corvane Meal Planner again.");
  }
}

TEST_F(PrereqTest, AllLibrariesMissingAreListedInOrderAndWinOverHelpers) {
  auto result = ensureNativeWebViewDeps(env());  // nothing installed at all
  ASSERT_FALSE(result);
  EXPECT_NE(result.error().message.find(
                "Missing: libwebkit2gtk-4.1.so.0, libjavascriptcoregtk-4.1.so.0, libsoup-3.0.so.0\n"),
            std::string::npos)
      << result.error().message;
  EXPECT_EQ(result.error().message.find("helper"), std::string::npos);
  // The exact comparison shows that each library not found in a folder is tried once by name, in
  // table order.
  EXPECT_EQ(tried_,
            (std::vector<std::string>{kWebViewLibraries[0], kWebViewLibraries[1], kWebViewLibraries[2]}));
}

TEST_F(PrereqTest, LibraryLoadableByBareNameCountsAsPresent) {
  install({"libsoup-3.0.so.0"});
  // The other two libraries are found as files, so the loader is asked for this one name.
  loadableByName_ = {"libsoup-3.0.so.0"};
  EXPECT_TRUE(ensureNativeWebViewDeps(env()));
  EXPECT_EQ(tried_, std::vector<std::string>{"libsoup-3.0.so.0"});
}

TEST_F(PrereqTest, MissingHelperProcessIsReported) {
  for (const char* helper : kWebKitHelpers) {
    // The libraries in usr/lib stay, so the library check passes and the helper error can show.
    // One absent helper is enough, and the text names both either way.
    fs::remove_all(root_ / "lib");
    install({helper});
    auto result = ensureNativeWebViewDeps(env());
    ASSERT_FALSE(result) << helper;
    EXPECT_EQ(result.error().message,
              std::string("WebKitGTK 4.1 helper processes (WebKitWebProcess, WebKitNetworkProcess) are not "
                          "installed.\n\nInstall them from:\n") +
                  kWebKitInstallPage +
                  "\n\nChoose the package \"libwebkit2gtk-4.1-0\", then run this app again.");
  }
}

TEST(FatalReportTest, MessageAndOffer) {
  struct Case {
    const char* error;
    InstallOffer offer;
    const char* question;
  };
  // A load failure that names a WebKitGTK library offers the libraries page, one that names our
  // own library offers WebKitGTK, and a window failure without a load error offers nothing.
  const Case cases[] = {
      {"WebKitGTK 4.1 runtime libraries (x86-64) are not installed.\n\nMissing: libsoup-3.0.so.0",
       InstallOffer::kLibraries, "\n\nOpen the WebKitGTK libraries install page now?"},
      {"webview: failed to load native library: libwebkit2gtk-4.1.so.0: cannot open shared object file",
       InstallOffer::kLibraries, "\n\nOpen the WebKitGTK libraries install page now?"},
      {"WebKitGTK 4.1 helper processes (WebKitWebProcess, WebKitNetworkProcess) are not installed.",
       InstallOffer::kWebKit, "\n\nOpen the WebKitGTK install page now?"},
      {"failed to create webview window: webview: failed to load native library: "
       "/opt/x/libcorvanewebview.so: "
       "cannot open shared object file: No such file or directory",
       InstallOffer::kWebKit, "\n\nOpen the WebKitGTK install page now?"},
      {"unknown flag: --bogus", InstallOffer::kNone, ""},
      {"failed to create webview window: webview: failed to create window", InstallOffer::kNone, ""},
  };
  for (const Case& c : cases) {
    FatalReport r = BuildFatalReport("Corvane Meal Planner", c.error);
    EXPECT_EQ(r.title, "Corvane Meal Planner");
    EXPECT_EQ(r.message, std::string("Unable to start Corvane Meal Planner:\n\n") + c.error + c.question);
    EXPECT_EQ(r.offer, c.offer) << c.error;
    EXPECT_EQ(r.url, c.offer == InstallOffer::kNone ? "" : kWebKitInstallPage) << c.error;
  }
  EXPECT_EQ(BuildFatalReport("", "x").title, "Corvane Meal Planner");
}

}  // namespace
}  // namespace corvane::app
