// The loopback HTTP server that gives the web view the built-in page tree.
#include "uiserver/ui_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <memory>
#include <mutex>
#include <set>
#include <system_error>
#include <thread>
#include <vector>

#include <fmt/format.h>
#include <httplib.h>

#include "base/memory_trim.h"
#include "uiserver/answer_box.h"
#include "uiserver/static_files.h"

CORVANE_EMBED_DECLARE(ui)

namespace corvane::uiserver {
namespace {

constexpr const char* kHost = "127.0.0.1";
using Clock = std::chrono::steady_clock;
// A new connection must start its first request within this time, and a request must arrive whole
// within it from its first byte (a deadline per request, not per read: a client sending one byte a
// second is cut off after it).
constexpr auto kRequestLimit = std::chrono::milliseconds(2000);
// The most a request's line and headers may take together. The page's requests need a few hundred
// bytes; an endless line or a flood of headers is cut off here instead of growing in memory.
constexpr size_t kMaxRequestHeadBytes = 8 * 1024;
// How long a kept-alive connection may wait for its next request; the web view simply opens a new
// connection after.
constexpr auto kIdleLimit = std::chrono::milliseconds(5000);
// Connections waiting for a request cost a descriptor each, never a worker. Beyond this many the
// ones idle longest without a byte of a request are closed first.
constexpr size_t kMaxWaitingConnections = 512;
// Workers answer requests that have arrived whole; the page's large answers have workers of their
// own, so requests for anything else never make them wait.
constexpr size_t kWorkers = 8;
constexpr size_t kAnswerWorkers = 2;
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

// The end of a request's head in `bytes`: the index just past its empty line (CRLF CRLF, or LF LF
// as the library accepts), or npos while it has not come whole.
size_t headEnd(std::string_view bytes) {
  int feeds = 0;  // line feeds since the last byte other than CR or LF
  for (size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] == '\n') {
      if (++feeds >= 2) return i + 1;
    } else if (bytes[i] != '\r') {
      feeds = 0;
    }
  }
  return std::string_view::npos;
}

// The stream the library answers one request on: the request's head, read beforehand whole, and the
// socket with the server's write limit. The server only answers GET, and no request it answers has
// a body: reading past the head is refused, and the connection is then dropped.
class HeadStream final : public httplib::Stream {
 public:
  HeadStream(int fd, int writeLimitMs, std::string_view head)
      : fd_(fd), writeLimitMs_(writeLimitMs), head_(head) {}

  bool is_readable() const override { return pos_ < head_.size(); }
  bool is_writable() const override { return waitFor(POLLOUT, writeLimitMs_); }
  ssize_t read(char* ptr, size_t size) override {
    if (pos_ >= head_.size()) {
      refused_ = true;
      return -1;
    }
    size = std::min(size, head_.size() - pos_);
    std::memcpy(ptr, head_.data() + pos_, size);
    pos_ += size;
    return static_cast<ssize_t>(size);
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

  // True once a read past the head was refused (a body).
  bool Refused() const { return refused_; }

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
  int writeLimitMs_;
  std::string_view head_;
  size_t pos_ = 0;
  bool refused_ = false;
};

// Runs each task at once on the thread that hands it over: the library's accept loop, whose only
// task per connection is to hand it to the waiting room (which never blocks).
class RunAtOnce final : public httplib::TaskQueue {
 public:
  void enqueue(std::function<void()> fn) override { fn(); }
  void shutdown() override {}
};

// An open connection between requests: its socket and what has come of its next request.
struct Connection {
  int fd = -1;
  std::string pending;      // bytes read of the next request (its head, whole or not yet)
  Clock::time_point since;  // when it began to wait
  Clock::time_point first;  // when `pending` got its first byte
  size_t served = 0;        // requests answered on it
};

// The library's server with a connection handling of our own. A connection waiting for a request
// holds no worker: one thread (the waiting room) watches every such connection with poll(), reads
// what comes without blocking, closes those that send no request in time (or too slow, or too
// much), and hands a connection to a worker only once its request's head is whole. After the answer
// the connection waits again. So connections that only stay open, however many, never keep the
// page's requests waiting, and stopping cuts every connection at once.
// `mu` guards `open_`, `arrived_` and `stopping_`; a socket is closed only after leaving `open_`,
// so CloseConnections never shuts down a descriptor number that was reused. Connections arrive on
// the accept loop's thread and come back from the workers; the waiting room owns them in between.
class UIHttpServer final : public httplib::Server {
 public:
  // Starts the waiting room and the workers; `answerRequest` is how the request line of a fetch of
  // the page's answers starts ("GET " and the answer box's prefix; "" for none).
  Result<void> Start(std::string answerRequest) {
    answerRequest_ = std::move(answerRequest);
    if (::pipe2(wake_, O_NONBLOCK | O_CLOEXEC) != 0) {
      return Fail(Error("ui server: wake pipe", std::error_code(errno, std::generic_category())));
    }
    workers_ = std::make_unique<httplib::ThreadPool>(kWorkers);
    answerWorkers_ = std::make_unique<httplib::ThreadPool>(kAnswerWorkers);
    room_ = std::thread([this] { waitingRoom(); });
    return {};
  }

  // Cuts every open connection; the caller then stops the listener and calls Join.
  void CloseConnections() {
    std::lock_guard lock(mu_);
    stopping_ = true;
    for (int fd : open_) ::shutdown(fd, SHUT_RDWR);
    wake();
  }

  // Ends the waiting room and the workers (after CloseConnections and the end of the accept loop).
  void Join() {
    if (room_.joinable()) room_.join();
    for (auto* pool : {&workers_, &answerWorkers_}) {
      if (*pool) (*pool)->shutdown();
      pool->reset();
    }
    for (int& fd : wake_) {
      if (fd >= 0) ::close(fd);
      fd = -1;
    }
  }

  ~UIHttpServer() override {
    {
      std::lock_guard lock(mu_);
      stopping_ = true;
      wake();
    }
    Join();
  }

 private:
  // From the accept loop: the new connection waits for its first request.
  bool process_and_close_socket(socket_t sock) override {
    {
      std::lock_guard lock(mu_);
      if (!stopping_) {
        open_.insert(sock);
        const auto now = Clock::now();
        arrived_.push_back(Connection{.fd = sock, .pending = {}, .since = now, .first = now, .served = 0});
        wake();
        return true;
      }
    }
    ::close(sock);
    return false;
  }

  // Wakes the waiting room's poll (called under `mu_`).
  void wake() {
    if (wake_[1] >= 0) (void)!::write(wake_[1], "w", 1);
  }

  void closeConnection(int fd) {
    {
      std::lock_guard lock(mu_);
      open_.erase(fd);
    }
    ::shutdown(fd, SHUT_RDWR);
    ::close(fd);
  }

  // The waiting room's thread.
  void waitingRoom() {
    std::vector<Connection> waiting;
    std::vector<pollfd> fds;
    for (;;) {
      {
        std::lock_guard lock(mu_);
        if (stopping_) break;
        for (auto& c : arrived_) waiting.push_back(std::move(c));
        arrived_.clear();
      }
      const auto now = Clock::now();
      int timeoutMs = 1000;
      for (auto& c : waiting) {
        if (headEnd(c.pending) != std::string_view::npos) {
          serveSoon(std::move(c));
          c.fd = -1;
          continue;
        }
        // Nothing yet: the first request's limit or the idle limit; part of a request: its deadline.
        const auto deadline = !c.pending.empty() ? c.first + kRequestLimit
                              : c.served == 0    ? c.since + kRequestLimit
                                                 : c.since + kIdleLimit;
        if (now >= deadline) {
          closeConnection(c.fd);
          c.fd = -1;
          continue;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now).count() + 1;
        timeoutMs = std::min(timeoutMs, static_cast<int>(left));
      }
      std::erase_if(waiting, [](const Connection& c) { return c.fd < 0; });
      if (waiting.size() > kMaxWaitingConnections) closeLongestIdle(waiting);

      fds.assign(1, pollfd{wake_[0], POLLIN, 0});
      for (const auto& c : waiting) fds.push_back(pollfd{c.fd, POLLIN, 0});
      if (::poll(fds.data(), fds.size(), timeoutMs) < 0 && errno != EINTR) timeoutMs = 10;
      if (fds[0].revents != 0) {
        char drain[256];
        while (::read(wake_[0], drain, sizeof drain) > 0) {
        }
      }
      for (size_t i = 0; i < waiting.size(); ++i) {
        if (fds[i + 1].revents != 0) readSome(waiting[i]);
      }
      std::erase_if(waiting, [](const Connection& c) { return c.fd < 0; });
    }
    for (auto& c : waiting) closeConnection(c.fd);
  }

  // Reads what has come on `c` without waiting; closes it (fd -1) at its end, on an error, or when
  // its request's head grows past the limit.
  void readSome(Connection& c) {
    char buf[4096];
    const size_t room = kMaxRequestHeadBytes - std::min(c.pending.size(), kMaxRequestHeadBytes);
    ssize_t n = room == 0 ? 0 : ::recv(c.fd, buf, std::min(room, sizeof buf), MSG_DONTWAIT);
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) return;
    if (n > 0) {
      if (c.pending.empty()) c.first = Clock::now();
      c.pending.append(buf, static_cast<size_t>(n));
      if (c.pending.size() < kMaxRequestHeadBytes || headEnd(c.pending) != std::string_view::npos) return;
    }
    closeConnection(c.fd);
    c.fd = -1;
  }

  // Closes the connections idle longest without a byte of a request until kMaxWaitingConnections
  // remain (or only connections in the middle of a request).
  void closeLongestIdle(std::vector<Connection>& waiting) {
    std::vector<Connection*> idle;
    for (auto& c : waiting) {
      if (c.pending.empty()) idle.push_back(&c);
    }
    std::sort(idle.begin(), idle.end(),
              [](const Connection* a, const Connection* b) { return a->since < b->since; });
    for (size_t extra = waiting.size() - kMaxWaitingConnections, i = 0; i < extra && i < idle.size(); ++i) {
      closeConnection(idle[i]->fd);
      idle[i]->fd = -1;
    }
    std::erase_if(waiting, [](const Connection& c) { return c.fd < 0; });
  }

  // Hands a connection whose request has come whole to a worker.
  void serveSoon(Connection c) {
    const bool answer = !answerRequest_.empty() && c.pending.starts_with(answerRequest_);
    auto job = [this, c = std::make_shared<Connection>(std::move(c))] { serve(std::move(*c)); };
    (answer ? answerWorkers_ : workers_)->enqueue(std::move(job));
  }

  // On a worker: answers the request whose head `c` holds, then lets the connection wait again (or
  // closes it).
  void serve(Connection c) {
    const size_t end = headEnd(c.pending);
    HeadStream stream(c.fd, static_cast<int>(write_timeout_sec_ * 1000 + write_timeout_usec_ / 1000),
                      std::string_view(c.pending).substr(0, end));
    const bool last = ++c.served >= keep_alive_max_count_ || isStopping();
    bool closed = false;
    const bool ok = process_request(stream, last, closed, nullptr);
    if (!ok || closed || last || stream.Refused()) {
      closeConnection(c.fd);
      return;
    }
    // What came after the head (a next request sent ahead) stays for the next turn.
    c.pending.erase(0, end);
    c.since = c.first = Clock::now();
    std::lock_guard lock(mu_);
    if (stopping_) {
      open_.erase(c.fd);
      ::shutdown(c.fd, SHUT_RDWR);
      ::close(c.fd);
      return;
    }
    arrived_.push_back(std::move(c));
    wake();
  }

  bool isStopping() {
    std::lock_guard lock(mu_);
    return stopping_;
  }

  std::string answerRequest_;
  std::mutex mu_;
  std::set<int> open_;
  std::vector<Connection> arrived_;  // new or answered connections, for the waiting room
  bool stopping_ = false;
  int wake_[2] = {-1, -1};  // the waiting room's wake-up pipe (read end, write end)
  std::thread room_;
  std::unique_ptr<httplib::ThreadPool> workers_, answerWorkers_;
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
    server.Join();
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
  // The accept loop hands each connection to the waiting room itself (UIHttpServer).
  server.new_task_queue = [] { return new RunAtOnce(); };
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
  const std::string& answers = LargeAnswers().PathPrefix();
  if (auto started = server.Start(answers.empty() ? std::string() : "GET " + answers); !started) {
    return Fail(started.error());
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

Result<RunningServer> StartEmbeddedUIServer(ServerLog log) {
  return StartUIServer(CORVANE_EMBED_BUNDLE(ui), std::move(log));
}

}  // namespace corvane::uiserver
