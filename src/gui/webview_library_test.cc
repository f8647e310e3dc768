// Loading the web-view library: the real one resolves, broken ones fail with the loader's texts.
#include "gui/webview_library.h"

#include <gtest/gtest.h>

namespace corvane::gui {
namespace {

TEST(WebViewLibrary, RealLibraryResolvesEveryFunction) {
  auto api = LoadWebViewLibraryFrom(REAL_LIBRARY);
  ASSERT_TRUE(api) << api.error().message;
  EXPECT_NE(api->webview_create, nullptr);
  EXPECT_NE(api->webview_return, nullptr);
  EXPECT_NE(api->webview_unbind, nullptr);
  EXPECT_NE(api->webview_print, nullptr) << "printing would answer an error";
}

TEST(WebViewLibrary, BrokenLibrariesFailWithTheLoadersTexts) {
  struct Case {
    std::string path;
    std::string prefix;
  };
  const Case cases[] = {
      {"/nonexistent/libcorvanewebview.so", "webview: failed to load native library: /nonexistent/"},
      {PARTIAL_LIBRARY, "webview: failed to load symbol webview_destroy: "},
      // A file that is not a library at all.
      {CORVANE_SOURCE_DIR "/CMakeLists.txt", "webview: failed to load native library: "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    auto api = LoadWebViewLibraryFrom(c.path);
    ASSERT_FALSE(api);
    EXPECT_TRUE(api.error().message.starts_with(c.prefix)) << api.error().message;
  }
}

}  // namespace
}  // namespace corvane::gui
