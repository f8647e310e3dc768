// The loopback HTTP server that gives the web view the built-in page tree.
#include "uiserver/ui_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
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

#include "base/memory_trim.h"
#include "uiserver/answer_box.h"
#include "uiserver/static_files.h"

CORVANE_EMBED_DECLARE(ui)

namespace corvane::uiserver {
namespace {

constexpr const char* kHost = "127.0.0.1";
// A request must arrive whole within this time from its first byte (a deadline per request, not per
// read: a client sending one byte a second is cut off after it).
constexpr int kRequestLimitMs = 2000;
// The most a request's line and headers may take together. The page's requests need a few hundred
// bytes; an endless line or a flood of headers is cut off here instead of growing in memory.
constexpr size_t kMaxRequestHeadBytes = 8 * 1024;
// How long a connection may wait for its next request. Short, since each open connection holds a
// worker while it waits; the web view simply opens a new connection.
constexpr int kIdleLimitMs = 5000;
// More workers than a handful of idle or slow connections can hold, so the page always finds one
// free. Idle workers cost only their stacks.
constexpr size_t kWorkers = 48;
// Pending connections the listener keeps before refusing (the library's default is 5).
constexpr int kListenBacklog = SOMAXCONN;
// An answer at least this large asks for the heap to be trimmed once it is sent.
constexpr size_t kTrimAfterBytes = 1 << 20;
// Where the page may load anything from: its own origin only. Style attributes are allowed (the
// page sets some in generated rows), and data: images (Bootstrap's style sheet draws its icons so).
// The web view's own bridge script is a user script, which the policy does not govern.
constexpr const char* kContentSecurityPolicy =
    "default-src 'self'; script-src 'self'; style-src 'self' 'unsafe-inline'; img-src 'self' data:; "
    "font-src 'self' data:; connect-src 'self'; object-src 'none'; base-uri 'self'; form-action 'self'; "
    "frame-ancestors 'none'";

// A socket stream with the server's write limit and, for reading each request, a deadline by the clock
// and a size limit, for our own connection loop. The server only answers GET, and no request it
// answers has a body: once a request's head (line and headers) has been read, nothing more of that
// request is read. The library reads the head one byte at a time, so the stream sees where it ends.
class LimitedStream final : public httplib::Stream {
 public:
  using Clock = std::chrono::steady_clock;

  LimitedStream(int fd, int writeLimitMs) : fd_(fd), writeLimitMs_(writeLimitMs) {}

  // Starts the next request: its head must be read whole by `deadline`.
  void StartRequest(Clock::time_point deadline) {
    deadline_ = deadline;
    headBytes_ = 0;
    headEnd_ = 0;
  }

  bool is_readable() const override { return waitFor(POLLIN, msLeft()); }
  bool is_writable() const override { return waitFor(POLLOUT, writeLimitMs_); }
  ssize_t read(char* ptr, size_t size) override {
    // The clock decides, not only poll: bytes that keep coming would always report readable.
    if (headEnded() || headBytes_ >= kMaxRequestHeadBytes || Clock::now() >= deadline_ || !is_readable()) {
      refused_ = true;
      return -1;
    }
    // Never past the head's limit, so a request that sends more is cut off at it.
    size = std::min(size, kMaxRequestHeadBytes - headBytes_);
    ssize_t n;
    do n = ::recv(fd_, ptr, size, 0);
    while (n < 0 && errno == EINTR);
    if (n > 0) noteHead(std::string_view(ptr, static_cast<size_t>(n)));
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

  // True once a read was refused: past the deadline (the client is too slow), past the head's size
  // limit, or after the head (a body). The connection is dropped.
  bool Refused() const { return refused_; }

 private:
  // Follows the bytes of the head until its empty line (CRLF CRLF, or LF LF as the library accepts).
  void noteHead(std::string_view bytes) {
    for (char c : bytes) {
      ++headBytes_;
      if (c == '\n') {
        ++headEnd_;
      } else if (c != '\r') {
        headEnd_ = 0;
      }
    }
  }
  bool headEnded() const { return headEnd_ >= 2; }
  int msLeft() const {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline_ - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
  }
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
  int writeLimitMs_;
  Clock::time_point deadline_ = Clock::now();
  size_t headBytes_ = 0;
  int headEnd_ = 0;  // line feeds since the last byte other than CR or LF
  bool refused_ = false;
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
      LimitedStream stream(sock, static_cast<int>(write_timeout_sec_ * 1000 + write_timeout_usec_ / 1000));
      for (size_t left = keep_alive_max_count_; left > 0; --left) {
        // Wait for the next request; an idle connection ends after the idle limit. The request's
        // deadline runs from its first byte.
        pollfd pfd{sock, POLLIN, 0};
        if (::poll(&pfd, 1, kIdleLimitMs) <= 0 || isStopping()) break;
        stream.StartRequest(LimitedStream::Clock::now() + std::chrono::milliseconds(kRequestLimitMs));
        bool closed = false;
        ok = process_request(stream, left == 1, closed, nullptr);
        if (!ok || closed || stream.Refused()) break;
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
  ServerLog log;
  std::string host;  // "127.0.0.1:<port>", the only Host a request may name; set before serving
  int listenFd = -1;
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

// Every request first: the security policy on every answer, and a request that names another host
// is refused. A page of another site whose name was pointed at 127.0.0.1 (DNS rebinding) names its own
// host, so it never reads our page or the answers waiting here.
httplib::Server::HandlerResponse screen(const ServerRun& run, const httplib::Request& req,
                                        httplib::Response& res) {
  res.set_header("Content-Security-Policy", kContentSecurityPolicy);
  const std::string host = req.get_header_value("Host");
  if (host == run.host) return httplib::Server::HandlerResponse::Unhandled;
  if (run.log) {
    // The name comes from outside: shown quoted and cut short.
    std::string shown = host.substr(0, 80);
    for (char& c : shown) {
      if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '?';
    }
    run.log(fmt::format("ui server: refused a request for host \"{}\" (only {} is served)", shown, run.host));
  }
  res.status = 421;
  res.set_header("Cache-Control", "no-store");
  res.set_content("Misdirected request\n", "text/plain; charset=utf-8");
  return httplib::Server::HandlerResponse::Handled;
}

void handle(const embed::Bundle& tree, const httplib::Request& req, httplib::Response& res) {
  if (req.path.starts_with(AnswerBox::kPathPrefix)) {
    auto body = LargeAnswers().Take(req.path);
    res.set_header("Cache-Control", "no-store");
    if (!body) {
      res.status = 404;
      return;
    }
    res.status = 200;
    // A large answer (a whole list) leaves the heap with as much freed once it is sent.
    if (body->size() >= kTrimAfterBytes) RequestMemoryTrim();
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

Result<RunningServer> StartUIServer(const embed::Bundle& tree, ServerLog log) {
  if (!tree.Find("index.html")) {
    return Fail(Wrap("embed ui", Error("index.html is not in the built-in page tree")));
  }

  auto run = std::make_shared<ServerRun>();
  run->log = std::move(log);
  UIHttpServer& server = run->server;
  server.new_task_queue = [] { return new httplib::ThreadPool(kWorkers); };
  // An answer goes out as its head and then its body: without this, the body waits for the client's
  // delayed acknowledgement of the head (tens of milliseconds per request). Set on the listener,
  // every accepted connection inherits it.
  server.set_tcp_nodelay(true);
  server.set_pre_routing_handler([run = run.get()](const httplib::Request& req, httplib::Response& res) {
    return screen(*run, req, res);
  });
  server.Get(".*", [&tree](const httplib::Request& req, httplib::Response& res) { handle(tree, req, res); });
  // The library only hands us the listening socket through its socket options.
  server.set_socket_options([run = run.get()](socket_t sock) {
    httplib::default_socket_options(sock);
    if (run->listenFd < 0) run->listenFd = sock;
  });

  errno = 0;
  const int port = server.bind_to_any_port(kHost);
  if (port <= 0) {
    const std::error_code ec(errno != 0 ? errno : EADDRNOTAVAIL, std::generic_category());
    return Fail(Error(fmt::format("listen tcp {}:0: {}", kHost, ec.message()), ec));
  }
  // Listening again on a listening socket only sets its backlog.
  if (run->listenFd >= 0) ::listen(run->listenFd, kListenBacklog);
  run->host = fmt::format("{}:{}", kHost, port);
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

Result<RunningServer> StartEmbeddedUIServer(ServerLog log) {
  return StartUIServer(CORVANE_EMBED_BUNDLE(ui), std::move(log));
}

}  // namespace corvane::uiserver
