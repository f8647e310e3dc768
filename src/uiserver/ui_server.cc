// The loopback HTTP server that gives the web view the built-in page tree.
#include "uiserver/ui_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <memory>
#include <mutex>
#include <set>
#include <system_error>
#include <thread>

#include <fmt/format.h>
#include <httplib.h>

#include "uiserver/answer_box.h"
#include "uiserver/static_files.h"

CORVANE_EMBED_DECLARE(ui)

namespace corvane::uiserver {
namespace {

constexpr const char* kHost = "127.0.0.1";
constexpr time_t kHeaderReadLimitSeconds = 2;
constexpr time_t kIdleKeepAliveSeconds = 30;

// A socket stream with the server's read and write limits, for our own connection loop.
class LimitedStream final : public httplib::Stream {
 public:
  LimitedStream(int fd, int readLimitMs, int writeLimitMs)
      : fd_(fd), readLimitMs_(readLimitMs), writeLimitMs_(writeLimitMs) {}

  bool is_readable() const override { return waitFor(POLLIN, readLimitMs_); }
  bool is_writable() const override { return waitFor(POLLOUT, writeLimitMs_); }
  ssize_t read(char* ptr, size_t size) override {
    if (!is_readable()) {
      readTimedOut_ = true;
      return -1;
    }
    ssize_t n;
    do n = ::recv(fd_, ptr, size, 0);
    while (n < 0 && errno == EINTR);
    return n;
  }
  ssize_t write(const char* ptr, size_t size) override {
    if (!is_writable()) return -1;
    ssize_t n;
    do n = ::send(fd_, ptr, size, MSG_NOSIGNAL);
    while (n < 0 && errno == EINTR);
    return n;
  }
  void get_remote_ip_and_port(std::string& ip, int& port) const override { address(::getpeername, ip, port); }
  void get_local_ip_and_port(std::string& ip, int& port) const override { address(::getsockname, ip, port); }
  socket_t socket() const override { return fd_; }

  // True once a read waited out the read limit (the client is too slow: drop it).
  bool ReadTimedOut() const { return readTimedOut_; }

 private:
  bool waitFor(short events, int limitMs) const {
    pollfd pfd{fd_, events, 0};
    int n;
    do n = ::poll(&pfd, 1, limitMs);
    while (n < 0 && errno == EINTR);
    return n > 0;
  }
  void address(int (*query)(int, sockaddr*, socklen_t*), std::string& ip, int& port) const {
    sockaddr_in addr{};
    socklen_t len = sizeof addr;
    char text[INET_ADDRSTRLEN] = "";
    if (query(fd_, reinterpret_cast<sockaddr*>(&addr), &len) == 0 && addr.sin_family == AF_INET) {
      ::inet_ntop(AF_INET, &addr.sin_addr, text, sizeof text);
      port = ntohs(addr.sin_port);
    }
    ip = text;
  }

  int fd_;
  int readLimitMs_;
  int writeLimitMs_;
  bool readTimedOut_ = false;
};

// The library's server, with a connection loop of our own so that stopping can cut every open
// connection at once (the library's loop lets an idle kept-alive connection wait out its limit).
// `mu` guards `open_` and `stopping_`; a socket is closed only after leaving `open_`, so Stop never
// shuts down a descriptor number that was reused. Connections run on the library's worker threads.
class UIHttpServer final : public httplib::Server {
 public:
  // Cuts every open connection; the caller then stops the listener.
  void CloseConnections() {
    std::lock_guard lock(mu_);
    stopping_ = true;
    for (int fd : open_) ::shutdown(fd, SHUT_RDWR);
  }

 private:
  bool process_and_close_socket(socket_t sock) override {
    bool ok = track(sock);
    if (ok) {
      LimitedStream stream(sock, static_cast<int>(read_timeout_sec_ * 1000 + read_timeout_usec_ / 1000),
                           static_cast<int>(write_timeout_sec_ * 1000 + write_timeout_usec_ / 1000));
      const int idleLimitMs = static_cast<int>(keep_alive_timeout_sec_ * 1000);
      for (size_t left = keep_alive_max_count_; left > 0; --left) {
        // Wait for the next request; an idle connection ends after the keep-alive limit.
        pollfd pfd{sock, POLLIN, 0};
        if (::poll(&pfd, 1, idleLimitMs) <= 0 || isStopping()) break;
        bool closed = false;
        ok = process_request(stream, left == 1, closed, nullptr);
        if (!ok || closed || stream.ReadTimedOut()) break;
      }
      untrack(sock);
    }
    ::shutdown(sock, SHUT_RDWR);
    ::close(sock);
    return ok;
  }

  bool track(int fd) {
    std::lock_guard lock(mu_);
    if (stopping_) return false;
    open_.insert(fd);
    return true;
  }
  void untrack(int fd) {
    std::lock_guard lock(mu_);
    open_.erase(fd);
  }
  bool isStopping() {
    std::lock_guard lock(mu_);
    return stopping_;
  }

  std::mutex mu_;
  std::set<int> open_;
  bool stopping_ = false;
};

// One server and the thread that runs its accept loop. Owned by the stop operation's closure;
// `mu` serialises stopping, which may come from any thread and more than once.
struct ServerRun {
  UIHttpServer server;
  std::thread loop;
  std::atomic<bool> loopEnded = false;
  std::mutex mu;
  bool stopped = false;
  bool servesAnswers = false;  // counted in the answer box while this server runs

  void Stop() {
    std::lock_guard lock(mu);
    if (stopped) return;
    stopped = true;
    if (servesAnswers) LargeAnswers().SetServing(false);
    server.CloseConnections();
    server.stop();
    if (loop.joinable()) loop.join();
  }

  ~ServerRun() { Stop(); }
};

void handle(const embed::Bundle& tree, const httplib::Request& req, httplib::Response& res) {
  if (req.path.starts_with(AnswerBox::kPathPrefix)) {
    auto body = LargeAnswers().Take(req.path);
    res.set_header("Cache-Control", "no-store");
    if (!body) {
      res.status = 404;
      return;
    }
    res.status = 200;
    res.set_content(std::move(*body), "application/json; charset=utf-8");
    return;
  }
  const StaticAnswer answer = AnswerStatic(tree, req.path);
  res.status = answer.status;
  res.set_header("Cache-Control", answer.cacheControl);
  if (!answer.location.empty()) {
    res.set_header("Location", answer.location);
    return;
  }
  const std::string_view body = answer.body;  // static bytes: hand them out without a copy
  res.set_content_provider(body.size(), answer.contentType,
                           [body](size_t offset, size_t length, httplib::DataSink& sink) {
                             return sink.write(body.data() + offset, length);
                           });
}

}  // namespace

Result<RunningServer> StartUIServer(const embed::Bundle& tree) {
  if (!tree.Find("index.html")) {
    return Fail(Wrap("embed ui", Error("index.html is not in the built-in page tree")));
  }

  auto run = std::make_shared<ServerRun>();
  UIHttpServer& server = run->server;
  server.Get(".*", [&tree](const httplib::Request& req, httplib::Response& res) { handle(tree, req, res); });
  server.set_read_timeout(kHeaderReadLimitSeconds, 0);
  server.set_keep_alive_timeout(kIdleKeepAliveSeconds);

  errno = 0;
  const int port = server.bind_to_any_port(kHost);
  if (port <= 0) {
    const std::error_code ec(errno != 0 ? errno : EADDRNOTAVAIL, std::generic_category());
    return Fail(Error(fmt::format("listen tcp {}:0: {}", kHost, ec.message()), ec));
  }
  run->loop = std::thread([run = run.get()] {
    run->server.listen_after_bind();
    run->loopEnded = true;
  });
  // The library's stop only acts on a running loop: wait until the loop has taken the listener.
  while (!server.is_running() && !run->loopEnded) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  {
    std::lock_guard lock(run->mu);
    run->servesAnswers = true;
    LargeAnswers().SetServing(true);
  }

  return RunningServer{
      .url = fmt::format("http://{}:{}/index.html", kHost, port),
      .stop = [run] { run->Stop(); },
  };
}

Result<RunningServer> StartEmbeddedUIServer() { return StartUIServer(CORVANE_EMBED_BUNDLE(ui)); }

}  // namespace corvane::uiserver
