#include "webview/origin_policy.h"

#include <gtest/gtest.h>

#include <string>

namespace corvane::webview {
namespace {

// The origin the program navigates to: its own loopback server.
constexpr std::string_view kOurs = "http://127.0.0.1:8765";

TEST(OriginPolicyTest, DecidesEachAddress) {
  struct Case {
    std::string uri;
    std::string origin;  // OriginOf
    bool loads;          // MayLoadInView with our origin trusted
    bool browser;        // OpensInSystemBrowser after a click
  } cases[] = {
      // Our own pages, however the address is spelled.
      {"http://127.0.0.1:8765/", std::string(kOurs), true, true},
      {"http://127.0.0.1:8765/index.html?x=1#top", std::string(kOurs), true, true},
      {"HTTP://127.0.0.1:8765/a", std::string(kOurs), true, true},
      {"http://127.0.0.1:08765/", std::string(kOurs), true, true},
      {"http://user:secret@127.0.0.1:8765/", std::string(kOurs), true, true},
      // Same host, another port or scheme; another host that looks alike.
      {"http://127.0.0.1:8766/", "http://127.0.0.1:8766", false, true},
      {"http://127.0.0.1/", "http://127.0.0.1:80", false, true},
      {"https://127.0.0.1:8765/", "https://127.0.0.1:8765", false, true},
      {"http://localhost:8765/", "http://localhost:8765", false, true},
      {"http://127.0.0.1:8765@evil.example/", "http://evil.example:80", false, true},
      {"http://127.0.0.1.evil.example:8765/", "http://127.0.0.1.evil.example:8765", false, true},
      // Case and default ports are normalised; an empty port means the default.
      {"https://Example.ORG/Path", "https://example.org:443", false, true},
      {"https://example.org:443/", "https://example.org:443", false, true},
      {"http://example.org:/", "http://example.org:80", false, true},
      {"http://[::1]:8765/", "http://::1:8765", false, true},
      {"http://ex%61mple.org/", "http://example.org:80", false, true},
      // Not web addresses, or not well formed: no origin, never loaded, never opened.
      {"file:///etc/passwd", "", false, false},
      {"ftp://127.0.0.1:8765/", "", false, false},
      {"javascript:alert(1)", "", false, false},
      {"data:text/html,<p>x</p>", "", false, false},
      {"http:127.0.0.1:8765/", "", false, false},
      {"//127.0.0.1:8765/", "", false, false},
      {"127.0.0.1:8765", "", false, false},
      {"", "", false, false},
      {"http://127.0.0.1:99999/", "", false, false},
      {"http://127.0.0.1:87a5/", "", false, false},
      {"http://127.0.0.1:-1/", "", false, false},
      {"http://127.0.0.1:8765/%zz", "", false, false},
      {"http://127.0.0.1:8765/%ff", "", false, false},
      {"http://%31%32%37.0.0.1:8765/", "", false, false},
      {"http://[::1/", "", false, false},
      // Empty documents load in the view but are not web addresses.
      {"about:blank", "", true, false},
      {"about:srcdoc", "", true, false},
      {"about:blank#x", "", false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.uri);
    EXPECT_EQ(OriginOf(c.uri), c.origin);
    EXPECT_EQ(MayLoadInView(kOurs, c.uri), c.loads);
    EXPECT_EQ(IsTrusted(kOurs, c.uri), c.loads && !IsEmptyDocument(c.uri));
    EXPECT_EQ(OpensInSystemBrowser(c.uri, true), c.browser);
    EXPECT_FALSE(OpensInSystemBrowser(c.uri, false)) << "only a click opens the browser";
  }
}

TEST(OriginPolicyTest, NothingIsTrustedBeforeANavigation) {
  for (const char* uri : {"http://127.0.0.1:8765/", "", "about:blank"}) {
    SCOPED_TRACE(uri);
    EXPECT_FALSE(IsTrusted("", uri));
  }
  EXPECT_TRUE(MayLoadInView("", "about:blank"));
  EXPECT_FALSE(MayLoadInView("", "http://127.0.0.1:8765/"));
}

}  // namespace
}  // namespace corvane::webview
