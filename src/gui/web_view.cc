// The program's web view: one object over our web-view library, with bound operations and dispatch.
#include "gui/web_view.h"

#include <cstdint>
#include <map>
#include <mutex>
#include <utility>

#include "app/call_pool.h"
#include "gui/webview_library.h"
#include "uiserver/answer_box.h"

namespace corvane::gui {

// Answers from this size on reach the page through the page server (see Answer).
constexpr std::size_t kLargeAnswerBytes = 256 * 1024;

// What the view shares with the call workers and the library's callbacks. `mu` guards `handle` and
// the two tables; it is never held while an operation or a dispatched job runs. Owned by the WebView;
// its destructor ends `calls` (every worker joined) before the rest goes.
struct WebView::Shared {
  // Handed back by the library to the bind callback: which name was called.
  struct BoundName {
    Shared* shared;
    std::string name;
  };
  // Handed back by the library to the dispatch callback: which job to run.
  struct Ticket {
    Shared* shared;
    std::uint64_t id;
  };

  const WebViewApi* api = nullptr;
  std::mutex mu;
  webview_t handle = nullptr;  // null once destroyed
  std::map<std::string, std::pair<std::unique_ptr<BoundName>, app::CallHandler>> bound;
  std::map<std::uint64_t, std::pair<std::unique_ptr<Ticket>, std::function<void()>>> waiting;
  std::uint64_t nextTicket = 0;
  // The workers that run the page's calls. Set once at creation; emptied (after draining) by the
  // view's destructor on the UI thread, after the handle is gone, so late answers are dropped.
  std::unique_ptr<app::CallPool> calls;

  // Sends a call's answer to the page, unless the view is gone. A large answer waits in the page
  // server's answer box and the page fetches it from there: the script channel would copy it
  // several times on the window's thread. The page shim tells the two forms apart by the
  // leading U+0001, which no JSON text has.
  void Answer(const std::string& seq, app::CallResult result) {
    if (result.json.size() >= kLargeAnswerBytes) {
      if (auto path = uiserver::LargeAnswers().Put(std::move(result.json))) {
        result.json = "\x01" + *path;
      }
    }
    std::lock_guard lock(mu);
    if (handle != nullptr) api->webview_return(handle, seq.c_str(), result.status, result.json.c_str());
  }
};

namespace {

using Shared = WebView::Shared;

// A bound call arrives on the UI thread; the operation runs on one of the call workers so the UI
// thread never waits for it, and a burst of calls waits in their queue instead of making threads.
void onCall(const char* seq, const char* req, void* arg) {
  auto* bound = static_cast<Shared::BoundName*>(arg);
  Shared& shared = *bound->shared;
  app::CallHandler handler;
  {
    std::lock_guard lock(shared.mu);
    const auto found = shared.bound.find(bound->name);
    if (found == shared.bound.end()) return;
    handler = found->second.second;
  }
  // The workers are joined before `shared` goes, so the job may hold it by reference.
  shared.calls->Post([&shared, handler = std::move(handler), seq = std::string(seq),
                      args = std::string(req)] { shared.Answer(seq, handler(args)); });
}

// A dispatched job, on the UI thread: runs once and is forgotten.
void onDispatch(webview_t, void* arg) {
  auto* ticket = static_cast<Shared::Ticket*>(arg);
  Shared& shared = *ticket->shared;
  std::function<void()> job;
  {
    std::lock_guard lock(shared.mu);
    const auto found = shared.waiting.find(ticket->id);
    if (found == shared.waiting.end()) return;
    job = std::move(found->second.second);
    shared.waiting.erase(found);  // frees the ticket too
  }
  job();
}

}  // namespace

Result<std::unique_ptr<WebView>> WebView::Create(bool debug, void* parentWindow) {
  auto api = WebViewLibrary();
  if (!api) return Fail(api.error());
  webview_t handle = (*api)->webview_create(debug ? 1 : 0, parentWindow);
  if (handle == nullptr) return Fail("webview: failed to create window");
  auto shared = std::make_shared<Shared>();
  shared->api = *api;
  shared->handle = handle;
  shared->calls = std::make_unique<app::CallPool>(app::CallPool::kPageWorkers);
  return std::unique_ptr<WebView>(new WebView(std::move(shared)));
}

WebView::WebView(std::shared_ptr<Shared> shared) : shared_(std::move(shared)) {}

WebView::~WebView() {
  webview_t handle;
  {
    std::lock_guard lock(shared_->mu);
    handle = std::exchange(shared_->handle, nullptr);
    shared_->waiting.clear();
  }
  // Outside the lock: destroying may run GTK callbacks, and call workers only queue their answers.
  shared_->api->webview_destroy(handle);
  // The calls still queued or running finish (their answers are dropped) and the workers end here.
  // A call waiting for the UI thread gets its fallback answer: dispatch drops jobs from now on.
  shared_->calls.reset();
}

void WebView::Run() { shared_->api->webview_run(shared_->handle); }

void WebView::Dispatch(std::function<void()> job) {
  std::lock_guard lock(shared_->mu);
  if (shared_->handle == nullptr) return;
  const std::uint64_t id = ++shared_->nextTicket;
  auto ticket = std::make_unique<Shared::Ticket>(Shared::Ticket{shared_.get(), id});
  Shared::Ticket* arg = ticket.get();
  shared_->waiting.emplace(id, std::make_pair(std::move(ticket), std::move(job)));
  shared_->api->webview_dispatch(shared_->handle, onDispatch, arg);
}

void* WebView::Window() const { return shared_->api->webview_get_window(shared_->handle); }

void WebView::SetTitle(const std::string& title) {
  shared_->api->webview_set_title(shared_->handle, title.c_str());
}

void WebView::Eval(const std::string& js) { shared_->api->webview_eval(shared_->handle, js.c_str()); }

void WebView::SetSize(int width, int height) {
  shared_->api->webview_set_size(shared_->handle, width, height, WEBVIEW_HINT_NONE);
}

void WebView::Navigate(const std::string& url) {
  shared_->api->webview_navigate(shared_->handle, url.c_str());
}

void WebView::Init(const std::string& script) { shared_->api->webview_init(shared_->handle, script.c_str()); }

namespace {

// Hands the library's print outcome to the caller's function and frees it.
void onPrinted(int status, const char* message, void* arg) {
  std::unique_ptr<std::function<void(Result<void>)>> done(
      static_cast<std::function<void(Result<void>)>*>(arg));
  if (status == 0) {
    (*done)({});
  } else if (status == 1) {
    (*done)(Fail(CancelledError()));
  } else {
    (*done)(Fail(message != nullptr && *message != '\0' ? message : "printing failed"));
  }
}

}  // namespace

void WebView::Print(const std::string& pdfPath, std::function<void(Result<void>)> done) {
  if (shared_->api->webview_print == nullptr) {
    done(Fail("this web view cannot print"));
    return;
  }
  auto* arg = new std::function<void(Result<void>)>(std::move(done));
  shared_->api->webview_print(shared_->handle, pdfPath.empty() ? nullptr : pdfPath.c_str(), onPrinted, arg);
}

Result<void> WebView::Bind(const std::string& name, app::CallHandler handler) {
  Shared::BoundName* arg;
  {
    std::lock_guard lock(shared_->mu);
    if (shared_->bound.contains(name)) return Fail("function name already bound");
    auto entry = std::make_unique<Shared::BoundName>(Shared::BoundName{shared_.get(), name});
    arg = entry.get();
    shared_->bound.emplace(name, std::make_pair(std::move(entry), std::move(handler)));
  }
  if (shared_->api->webview_bind(shared_->handle, name.c_str(), onCall, arg) != 0) {
    std::lock_guard lock(shared_->mu);
    shared_->bound.erase(name);
    return Fail("the web view refused the name");
  }
  return {};
}

}  // namespace corvane::gui
