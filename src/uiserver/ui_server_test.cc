// The page server as the web view sees it: answers, headers, redirects, ports and stopping.
#include "uiserver/ui_server.h"
#include "uiserver/answer_box.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <string>

#include <gtest/gtest.h>
#include <httplib.h>

CORVANE_EMBED_DECLARE(uitree_fixture)

namespace corvane::uiserver {
namespace {

struct HostPort {
  std::string host;
  int port = 0;
};

HostPort parseUrl(const std::string& url) {
  // "http://127.0.0.1:PORT/index.html"
  const auto hostStart = url.find("//") + 2;
  const auto colon = url.find(':', hostStart);
  const auto slash = url.find('/', colon);
  return {url.substr(hostStart, colon - hostStart), std::stoi(url.substr(colon + 1, slash - colon - 1))};
}

// Opens a TCP connection to 127.0.0.1:port; -1 when refused.
int connectTo(int port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<uint16_t>(port));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

class UIServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto started = StartUIServer(CORVANE_EMBED_BUNDLE(uitree_fixture));
    ASSERT_TRUE(started) << started.error().message;
    server_ = *started;
    address_ = parseUrl(server_.url);
  }
  void TearDown() override {
    if (server_.stop) server_.stop();
  }
  httplib::Result get(const std::string& path) {
    httplib::Client client(address_.host, address_.port);
    return client.Get(path);
  }

  RunningServer server_;
  HostPort address_;
};

TEST_F(UIServerTest, StartUrlIsTheLoopbackIndexPage) {
  EXPECT_EQ(address_.host, "127.0.0.1");
  EXPECT_GT(address_.port, 0);
  EXPECT_EQ(server_.url, "http://127.0.0.1:" + std::to_string(address_.port) + "/index.html");
}

TEST_F(UIServerTest, AnswersEachPathWithItsStatusTypeAndCaching) {
  constexpr const char* kDay = "public, max-age=86400, immutable";
  struct Case {
    const char* path;
    int status;
    const char* contentType;  // nullptr: not checked
    const char* cacheControl;
    const char* bodyPart;  // nullptr: not checked
  };
  const Case cases[] = {
      {"/", 200, "text/html; charset=utf-8", "no-cache", "fixture page"},
      {"/app.js", 200, "application/javascript; charset=utf-8", kDay, "console.log(\"app\")"},
      {"/app.js?v=1", 200, "application/javascript; charset=utf-8", kDay, "console.log(\"app\")"},
      {"/styles.css", 200, "text/css; charset=utf-8", kDay, "body{}"},
      {"/lib/assets/images/logo.svg", 200, "image/svg+xml", kDay, "<svg"},
      {"/lib/assets/images/logo.png", 200, "image/png", kDay, nullptr},
      {"/lib/ui/themes/themes.json", 200, "application/json", kDay, "looks"},
      // The page rules are case-sensitive: ".JS" falls through to the file handler's own table.
      {"/UPPER.JS", 200, "text/javascript; charset=utf-8", kDay, "upper"},
      // Unknown extension: the type comes from the bytes.
      {"/notes.unknownext", 200, "text/plain; charset=utf-8", kDay, "plain words"},
      {"/sub/", 200, "text/html; charset=utf-8", kDay, "sub page"},
      {"/missing.html", 404, nullptr, kDay, nullptr},
      {"/missing.js", 404, nullptr, kDay, nullptr},
      {"/lib/", 404, nullptr, kDay, nullptr},
      {"/../app.js", 404, nullptr, kDay, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    auto res = get(c.path);
    ASSERT_TRUE(res) << httplib::to_string(res.error());
    EXPECT_EQ(res->status, c.status);
    if (c.contentType) {
      EXPECT_EQ(res->get_header_value("Content-Type"), c.contentType);
    }
    EXPECT_EQ(res->get_header_value("Cache-Control"), c.cacheControl);
    if (c.bodyPart) {
      EXPECT_NE(res->body.find(c.bodyPart), std::string::npos) << res->body;
    }
  }
}

TEST_F(UIServerTest, IndexPageRedirectsPermanentlyToItsFolder) {
  for (const std::string path : {"/index.html", "/index.html?x=1", "/sub/index.html"}) {
    SCOPED_TRACE(path);
    auto res = get(path);
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 301);
    EXPECT_EQ(res->get_header_value("Location"), "./");
  }
  EXPECT_EQ(get("/index.html")->get_header_value("Cache-Control"), "no-cache");
}

TEST_F(UIServerTest, StoppedServerRefusesConnectionsAndClosesOpenOnes) {
  const int idle = connectTo(address_.port);
  ASSERT_GE(idle, 0);
  const std::string request = "GET /app.js HTTP/1.1\r\nHost: x\r\n\r\n";
  ASSERT_EQ(::write(idle, request.data(), request.size()), static_cast<ssize_t>(request.size()));
  // Read the whole answer (it may arrive in several pieces); the connection then stays open, idle.
  char buf[4096];
  std::string answer;
  for (;;) {
    const ssize_t n = ::read(idle, buf, sizeof buf);
    ASSERT_GT(n, 0) << "connection closed before the whole answer arrived";
    answer.append(buf, static_cast<size_t>(n));
    const size_t headerEnd = answer.find("\r\n\r\n");
    if (headerEnd == std::string::npos) continue;
    const size_t lengthAt = answer.find("Content-Length: ");
    ASSERT_NE(lengthAt, std::string::npos) << answer;
    const size_t length = std::stoul(answer.substr(lengthAt + 16));
    if (answer.size() >= headerEnd + 4 + length) break;
  }

  const auto before = std::chrono::steady_clock::now();
  server_.stop();
  server_.stop();  // a second stop is harmless
  // The kept-alive connection is closed at once, not after the 30-second idle limit.
  pollfd pfd{idle, POLLIN, 0};
  ASSERT_EQ(::poll(&pfd, 1, 5000), 1);
  EXPECT_EQ(::read(idle, buf, sizeof buf), 0);
  EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(5));
  ::close(idle);

  EXPECT_EQ(connectTo(address_.port), -1);
  EXPECT_FALSE(get("/"));
}

TEST_F(UIServerTest, ClientThatStallsInItsHeaderIsCutOff) {
  const int fd = connectTo(address_.port);
  ASSERT_GE(fd, 0);
  const std::string partial = "GET / HTTP/1.1\r\nHost: x\r\n";
  ASSERT_EQ(::write(fd, partial.data(), partial.size()), static_cast<ssize_t>(partial.size()));
  // The header limit (2 s) ends the connection long before the idle limit (30 s) would.
  pollfd pfd{fd, POLLIN, 0};
  char buf[512];
  ssize_t n = 1;
  while (n > 0 && ::poll(&pfd, 1, 15000) == 1) n = ::read(fd, buf, sizeof buf);
  EXPECT_EQ(n, 0) << "connection still open";
  ::close(fd);
}

TEST(UIServer, TwoStartsListenOnTwoPorts) {
  auto a = StartUIServer(CORVANE_EMBED_BUNDLE(uitree_fixture));
  auto b = StartUIServer(CORVANE_EMBED_BUNDLE(uitree_fixture));
  ASSERT_TRUE(a && b);
  EXPECT_NE(parseUrl(a->url).port, parseUrl(b->url).port);
  a->stop();
  b->stop();
}

TEST(UIServer, ServesTheBuiltInPageWithBootstrap) {
  auto started = StartEmbeddedUIServer();
  ASSERT_TRUE(started) << started.error().message;
  const auto address = parseUrl(started->url);
  httplib::Client client(address.host, address.port);
  for (const char* path : {"/", "/app.js", "/vendor/bootstrap/css/bootstrap.min.css",
                           "/vendor/bootstrap/js/bootstrap.bundle.min.js"}) {
    SCOPED_TRACE(path);
    auto res = client.Get(path);
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200);
    EXPECT_FALSE(res->body.empty());
  }
  EXPECT_NE(client.Get("/vendor/bootstrap/css/bootstrap.min.css")->body.find("Bootstrap  v5.3.3"),
            std::string::npos);
  started->stop();
}

TEST(UIServer, ServesALargeAnswerOnceAndNoLongerAfterItStops) {
  auto started = StartEmbeddedUIServer();
  ASSERT_TRUE(started) << started.error().message;
  const auto address = parseUrl(started->url);
  httplib::Client client(address.host, address.port);
  auto path = LargeAnswers().Put("[1,2,3]");
  ASSERT_TRUE(path);
  auto res = client.Get(*path);
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 200);
  EXPECT_EQ(res->body, "[1,2,3]");
  EXPECT_EQ(res->get_header_value("Content-Type"), "application/json; charset=utf-8");
  EXPECT_EQ(res->get_header_value("Cache-Control"), "no-store");
  EXPECT_EQ(client.Get(*path)->status, 404);
  started->stop();
  EXPECT_FALSE(LargeAnswers().Put("late").has_value());
}

TEST(UIServer, TreeWithoutPageIsAnEmbedError) {
  const embed::Bundle empty(nullptr, 0);
  auto started = StartUIServer(empty);
  ASSERT_FALSE(started);
  EXPECT_TRUE(started.error().message.starts_with("embed ui: ")) << started.error().message;
}

}  // namespace
}  // namespace corvane::uiserver
