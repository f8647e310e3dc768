// The page server as the web view sees it: answers, headers, redirects, ports and stopping.
#include "uiserver/ui_server.h"
#include "uiserver/answer_box.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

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

// Sends all of `text` on `fd`.
bool sendAll(int fd, const std::string& text) {
  return ::send(fd, text.data(), text.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(text.size());
}

// Reads one whole answer (header and Content-Length body) from `fd`; "" when the connection ends first.
std::string readAnswer(int fd) {
  char buf[4096];
  std::string answer;
  for (;;) {
    pollfd pfd{fd, POLLIN, 0};
    if (::poll(&pfd, 1, 15000) != 1) return "";
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n <= 0) return "";
    answer.append(buf, static_cast<size_t>(n));
    const size_t headerEnd = answer.find("\r\n\r\n");
    if (headerEnd == std::string::npos) continue;
    const size_t lengthAt = answer.find("Content-Length: ");
    const size_t length = lengthAt == std::string::npos ? 0 : std::stoul(answer.substr(lengthAt + 16));
    if (answer.size() >= headerEnd + 4 + length) return answer;
  }
}

// True when the server closes `fd` within `limit` (what it sends before is read and dropped).
bool closedWithin(int fd, std::chrono::seconds limit) {
  const auto until = std::chrono::steady_clock::now() + limit;
  char buf[512];
  while (std::chrono::steady_clock::now() < until) {
    pollfd pfd{fd, POLLIN, 0};
    if (::poll(&pfd, 1, 100) == 1 && ::read(fd, buf, sizeof buf) <= 0) return true;
  }
  return false;
}

class UIServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto started = StartUIServer(CORVANE_EMBED_BUNDLE(uitree_fixture), [this](const std::string& line) {
      std::lock_guard lock(logMu_);
      log_.push_back(line);
    });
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

  std::string hostHeader() const { return "Host: 127.0.0.1:" + std::to_string(address_.port) + "\r\n"; }
  std::vector<std::string> logLines() {
    std::lock_guard lock(logMu_);
    return log_;
  }

  RunningServer server_;
  HostPort address_;
  std::mutex logMu_;
  std::vector<std::string> log_;
};

TEST_F(UIServerTest, StartUrlIsTheLoopbackIndexPage) {
  EXPECT_EQ(address_.host, "127.0.0.1");
  EXPECT_GT(address_.port, 0);
  EXPECT_EQ(server_.url, "http://127.0.0.1:" + std::to_string(address_.port) + "/index.html");
}

TEST_F(UIServerTest, AnswersEachPathWithItsStatusTypeAndCaching) {
  // Nothing is kept without asking again: a web view cache that outlives a build must not serve its
  // scripts to the next one.
  constexpr const char* kRevalidate = "no-cache";
  struct Case {
    const char* path;
    int status;
    const char* contentType;  // nullptr: not checked
    const char* cacheControl;
    const char* bodyPart;  // nullptr: not checked
  };
  const Case cases[] = {
      {"/", 200, "text/html; charset=utf-8", "no-cache", "fixture page"},
      {"/app.js", 200, "application/javascript; charset=utf-8", kRevalidate, "console.log(\"app\")"},
      {"/app.js?v=1", 200, "application/javascript; charset=utf-8", kRevalidate, "console.log(\"app\")"},
      {"/styles.css", 200, "text/css; charset=utf-8", kRevalidate, "body{}"},
      {"/lib/assets/images/logo.svg", 200, "image/svg+xml", kRevalidate, "<svg"},
      {"/lib/assets/images/logo.png", 200, "image/png", kRevalidate, nullptr},
      {"/lib/ui/themes/themes.json", 200, "application/json", kRevalidate, "looks"},
      // The page rules are case-sensitive: ".JS" falls through to the file handler's own table.
      {"/UPPER.JS", 200, "text/javascript; charset=utf-8", kRevalidate, "upper"},
      // Unknown extension: the type comes from the bytes.
      {"/notes.unknownext", 200, "text/plain; charset=utf-8", kRevalidate, "plain words"},
      {"/sub/", 200, "text/html; charset=utf-8", kRevalidate, "sub page"},
      {"/missing.html", 404, nullptr, kRevalidate, nullptr},
      {"/missing.js", 404, nullptr, kRevalidate, nullptr},
      {"/lib/", 404, nullptr, kRevalidate, nullptr},
      {"/../app.js", 404, nullptr, kRevalidate, nullptr},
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
  ASSERT_TRUE(sendAll(idle, "GET /app.js HTTP/1.1\r\n" + hostHeader() + "\r\n"));
  // Read the whole answer (it may arrive in several pieces); the connection then stays open, idle.
  ASSERT_TRUE(readAnswer(idle).starts_with("HTTP/1.1 200")) << "connection closed before the whole answer";
  char buf[4096];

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
  ASSERT_TRUE(sendAll(fd, "GET / HTTP/1.1\r\n" + hostHeader()));
  // The request limit (2 s) ends the connection; the bound only catches a server that never does.
  EXPECT_TRUE(closedWithin(fd, std::chrono::seconds(15))) << "connection still open";
  ::close(fd);
}

TEST_F(UIServerTest, ClientThatTricklesItsHeaderIsCutOffAtTheRequestDeadline) {
  const int fd = connectTo(address_.port);
  ASSERT_GE(fd, 0);
  // One byte every 200 ms never lets a single read wait long: only a deadline for the whole
  // request ends it. The header is long enough to trickle for a minute.
  const std::string header = "GET / HTTP/1.1\r\n" + hostHeader() + "X-Pad: " + std::string(300, 'a');
  std::atomic<bool> closed = false;
  std::thread trickle([&] {
    for (char c : header) {
      if (closed || !sendAll(fd, std::string(1, c))) return;
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
  });
  closed = closedWithin(fd, std::chrono::seconds(20));
  EXPECT_TRUE(closed) << "a trickling client kept its connection";
  closed = true;
  trickle.join();
  ::close(fd);
}

TEST_F(UIServerTest, EndlessRequestsAreCutOffWhileBytesKeepComing) {
  // Each client sends as fast as it can for at most 20 s; the server must close every connection
  // long before (at the head's size limit or the request's deadline), bytes arriving or not.
  struct Case {
    const char* what;
    std::string head;  // what is sent first, then `filler` for ever
    char filler;
  };
  const Case cases[] = {
      {"endless request line", "GET /", 'a'},
      {"endless header line", "GET / HTTP/1.1\r\n" + hostHeader() + "X-Pad: ", 'a'},
      {"endless headers", "GET / HTTP/1.1\r\n" + hostHeader(), '\n'},
      {"body of a GET", "GET / HTTP/1.1\r\n" + hostHeader() + "Content-Length: 1000000000\r\n\r\n", 'a'},
      {"body of a POST", "POST / HTTP/1.1\r\n" + hostHeader() + "Content-Length: 1000000000\r\n\r\n", 'a'},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const int fd = connectTo(address_.port);
    ASSERT_GE(fd, 0);
    ASSERT_TRUE(sendAll(fd, c.head));
    std::atomic<bool> stop = false;
    std::thread flood([&] {
      const std::string chunk(c.filler == '\n' ? 0 : 4096, c.filler);
      const std::string lines = [] {
        std::string out;
        for (int i = 0; i < 200; ++i) out += "X-Header: v\r\n";
        return out;
      }();
      const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
      while (!stop && std::chrono::steady_clock::now() < until) {
        if (!sendAll(fd, chunk.empty() ? lines : chunk)) return;
      }
    });
    const bool closed = closedWithin(fd, std::chrono::seconds(15));
    stop = true;
    flood.join();
    ::close(fd);
    EXPECT_TRUE(closed) << "the server kept reading";
  }
}

TEST_F(UIServerTest, StaysAvailableDuringAFloodOfSlowBodies) {
  // Forty connections each announce a large body and trickle it; every one is dropped, and the
  // page's own requests are answered meanwhile and after.
  constexpr int kFlood = 40;
  std::atomic<bool> done = false;
  std::atomic<int> cutOff = 0;
  std::vector<std::thread> flood;
  for (int i = 0; i < kFlood; ++i) {
    const int fd = connectTo(address_.port);
    ASSERT_GE(fd, 0);
    flood.emplace_back([this, fd, &done, &cutOff] {
      sendAll(fd, "POST /index.html HTTP/1.1\r\n" + hostHeader() + "Content-Length: 100000\r\n\r\n");
      for (int k = 0; k < 100 && !done; ++k) {
        if (!sendAll(fd, std::string(10, 'b'))) break;
        pollfd pfd{fd, POLLIN, 0};
        char buf[512];
        // An answer or the end of the connection: both mean the server stopped reading the body.
        if (::poll(&pfd, 1, 200) == 1 && ::read(fd, buf, sizeof buf) >= 0) {
          if (closedWithin(fd, std::chrono::seconds(10))) ++cutOff;
          break;
        }
      }
      ::close(fd);
    });
  }
  httplib::Client client(address_.host, address_.port);
  client.set_connection_timeout(10);
  client.set_read_timeout(10);
  for (int i = 0; i < 5; ++i) {
    auto res = client.Get("/app.js");
    ASSERT_TRUE(res) << "request " << i << " not answered";
    EXPECT_EQ(res->status, 200);
  }
  for (auto& thread : flood) thread.join();
  done = true;
  EXPECT_EQ(cutOff.load(), kFlood);
  auto after = client.Get("/app.js");
  ASSERT_TRUE(after);
  EXPECT_EQ(after->status, 200);
}

TEST_F(UIServerTest, StaysAvailableWhileIdleAndSlowConnectionsAreOpen) {
  constexpr int kEach = 16;
  std::vector<int> fds;
  // Kept-alive connections that made one request and now sit idle.
  for (int i = 0; i < kEach; ++i) {
    const int fd = connectTo(address_.port);
    ASSERT_GE(fd, 0);
    ASSERT_TRUE(sendAll(fd, "GET /app.js HTTP/1.1\r\n" + hostHeader() + "\r\n"));
    ASSERT_TRUE(readAnswer(fd).starts_with("HTTP/1.1 200"));
    fds.push_back(fd);
  }
  // Connections that send their request one byte a second.
  std::atomic<bool> done = false;
  std::vector<std::thread> slow;
  for (int i = 0; i < kEach; ++i) {
    const int fd = connectTo(address_.port);
    ASSERT_GE(fd, 0);
    fds.push_back(fd);
    slow.emplace_back([fd, &done] {
      for (int k = 0; k < 20 && !done; ++k) {
        if (!sendAll(fd, "G")) return;
        std::this_thread::sleep_for(std::chrono::seconds(1));
      }
    });
  }
  // The page's own requests are answered meanwhile. The client's limit only catches a hang: a
  // server whose threads are all held would keep it waiting for the idle limit.
  httplib::Client client(address_.host, address_.port);
  client.set_connection_timeout(10);
  client.set_read_timeout(10);
  for (int i = 0; i < 5; ++i) {
    const auto start = std::chrono::steady_clock::now();
    auto res = client.Get("/app.js");
    ASSERT_TRUE(res) << "request " << i << " not answered";
    EXPECT_EQ(res->status, 200);
    std::printf("request %d answered in %lld ms\n", i,
                static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                           std::chrono::steady_clock::now() - start)
                                           .count()));
  }
  done = true;
  for (auto& thread : slow) thread.join();
  for (int fd : fds) ::close(fd);
}

// Another local program keeps many connections open without a request, each opened again as soon
// as the server closes it. Waiting connections hold no worker: the page's requests (a static file
// and a large answer) are answered meanwhile, and a connection that never sends a request is closed.
// The client's limit only catches a hang: a server whose workers such connections hold would keep
// the page waiting behind all of them.
TEST_F(UIServerTest, ConnectionsThatSendNothingNeverKeepThePageWaiting) {
  constexpr int kIdle = 300;
  std::atomic<bool> done = false;
  std::atomic<int> closedByServer = 0;
  std::vector<std::thread> holders;
  for (int t = 0; t < 4; ++t) {
    holders.emplace_back([this, &done, &closedByServer] {
      std::vector<int> fds;
      for (int i = 0; i < kIdle / 4; ++i) fds.push_back(connectTo(address_.port));
      while (!done) {
        std::vector<pollfd> pfds;
        for (int fd : fds) pfds.push_back(pollfd{fd, POLLIN, 0});
        ::poll(pfds.data(), pfds.size(), 50);
        for (size_t i = 0; i < fds.size(); ++i) {
          char buf[64];
          if (fds[i] >= 0 && pfds[i].revents == 0) continue;
          if (fds[i] >= 0 && ::read(fds[i], buf, sizeof buf) > 0) continue;
          if (fds[i] >= 0) {
            ++closedByServer;
            ::close(fds[i]);
          }
          fds[i] = connectTo(address_.port);
        }
      }
      for (int fd : fds) {
        if (fd >= 0) ::close(fd);
      }
    });
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(500));  // the connections are open

  httplib::Client client(address_.host, address_.port);
  client.set_connection_timeout(10);
  client.set_read_timeout(10);
  for (int i = 0; i < 5; ++i) {
    const auto start = std::chrono::steady_clock::now();
    auto res = client.Get("/app.js");
    ASSERT_TRUE(res) << "request " << i << " not answered";
    EXPECT_EQ(res->status, 200);
    auto path = LargeAnswers().Put(std::string(2 << 20, 'x'));
    ASSERT_TRUE(path);
    auto answer = client.Get(*path);
    ASSERT_TRUE(answer) << "answer " << i << " not fetched";
    EXPECT_EQ(answer->body.size(), size_t{2 << 20});
    std::printf("with %d idle connections: a file and a large answer in %lld ms\n", kIdle,
                static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                           std::chrono::steady_clock::now() - start)
                                           .count()));
  }
  // Connections without a request are closed once their time is up (the bound only catches a
  // server that never does).
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (closedByServer < kIdle && std::chrono::steady_clock::now() < until) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  EXPECT_GE(closedByServer.load(), kIdle) << "connections without a request stay open";
  done = true;
  for (auto& thread : holders) thread.join();
}

TEST_F(UIServerTest, AnswersOnlyItsOwnHostAndLogsTheOthers) {
  const std::string port = std::to_string(address_.port);
  struct Case {
    std::string host;  // empty: no Host header at all
    int status;
  };
  const Case cases[] = {
      {"127.0.0.1:" + port, 200}, {"rebound.example:" + port, 421},
      {"localhost:" + port, 421}, {"127.0.0.1", 421},
      {"127.0.0.1:1", 421},       {"", 421},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.host);
    const int fd = connectTo(address_.port);
    ASSERT_GE(fd, 0);
    const std::string host = c.host.empty() ? "" : "Host: " + c.host + "\r\n";
    ASSERT_TRUE(sendAll(fd, "GET / HTTP/1.1\r\n" + host + "Connection: close\r\n\r\n"));
    const std::string answer = readAnswer(fd);
    ::close(fd);
    EXPECT_TRUE(answer.starts_with("HTTP/1.1 " + std::to_string(c.status))) << answer.substr(0, 80);
    if (c.status == 421) {
      EXPECT_EQ(answer.find("fixture page"), std::string::npos) << "the page leaked";
    } else {
      EXPECT_NE(answer.find("fixture page"), std::string::npos) << answer;
    }
  }
  const auto lines = logLines();
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(lines[0], "ui server: refused a request for host \"rebound.example:" + port +
                          "\" (only 127.0.0.1:" + port + " is served)");
}

TEST_F(UIServerTest, EveryAnswerCarriesTheSecurityPolicy) {
  for (const std::string path : {"/", "/app.js", "/index.html", "/missing.js"}) {
    SCOPED_TRACE(path);
    auto res = get(path);
    ASSERT_TRUE(res);
    const std::string policy = res->get_header_value("Content-Security-Policy");
    EXPECT_TRUE(policy.starts_with("default-src 'self'; script-src 'self';")) << policy;
    EXPECT_NE(policy.find("frame-ancestors 'none'"), std::string::npos) << policy;
    EXPECT_EQ(policy.find("unsafe-eval"), std::string::npos) << policy;
  }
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
  for (const char* path :
       {"/", "/app.js", "/vendor/bootstrap/css/bootstrap.min.css",
        "/vendor/bootstrap/css/bootstrap.rtl.min.css", "/vendor/bootstrap/js/bootstrap.bundle.min.js"}) {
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
  // The answer's key without this start's secret is no answer.
  auto again = LargeAnswers().Put("[4]");
  ASSERT_TRUE(again && again->starts_with(LargeAnswers().PathPrefix()));
  EXPECT_EQ(client.Get(AnswerBox::kPathPrefix + again->substr(LargeAnswers().PathPrefix().size()))->status,
            404);
  EXPECT_EQ(client.Get(*again)->body, "[4]");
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
