// The loopback HTTP server that gives the web view the built-in page tree.
#include "uiserver/ui_server.h"

#include <cerrno>
#include <chrono>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

#include <fmt/format.h>
#include <httplib.h>

#include "uiserver/static_files.h"

CORVANE_EMBED_DECLARE(ui)

namespace corvane::uiserver {
namespace {

constexpr const char* kHost = "127.0.0.1";
constexpr time_t kHeaderReadLimitSeconds = 2;
constexpr time_t kIdleKeepAliveSeconds = 30;

// One server and the thread that runs its accept loop. Owned by the stop operation's closure;
// `mu` serialises stopping, which may come from any thread and more than once.
struct ServerRun {
  httplib::Server server;
  std::thread loop;
  std::mutex mu;
  bool stopped = false;

  void Stop() {
    std::lock_guard lock(mu);
    if (stopped) return;
    stopped = true;
    // Closing the listener also ends every kept-alive connection: their loops watch it.
    server.stop();
    if (loop.joinable()) loop.join();
  }

  ~ServerRun() { Stop(); }
};

void handle(const embed::Bundle& tree, const httplib::Request& req, httplib::Response& res) {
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
  httplib::Server& server = run->server;
  server.Get(".*", [&tree](const httplib::Request& req, httplib::Response& res) { handle(tree, req, res); });
  server.set_read_timeout(kHeaderReadLimitSeconds, 0);
  server.set_keep_alive_timeout(kIdleKeepAliveSeconds);

  errno = 0;
  const int port = server.bind_to_any_port(kHost);
  if (port <= 0) {
    const std::error_code ec(errno != 0 ? errno : EADDRNOTAVAIL, std::generic_category());
    return Fail(Error(fmt::format("listen tcp {}:0: {}", kHost, ec.message()), ec));
  }
  run->loop = std::thread([run = run.get()] { run->server.listen_after_bind(); });
  // The library's stop only acts on a running loop: wait until the loop has taken the listener.
  while (!server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));

  return RunningServer{
      .url = fmt::format("http://{}:{}/index.html", kHost, port),
      .stop = [run] { run->Stop(); },
  };
}

Result<RunningServer> StartEmbeddedUIServer() { return StartUIServer(CORVANE_EMBED_BUNDLE(ui)); }

}  // namespace corvane::uiserver
