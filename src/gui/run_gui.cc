// The GUI road: from the prerequisite check to the end of the window's message loop.
#include "gui/run_gui.h"

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <fmt/format.h>

#include "app/bridge.h"
#include "app/meta.h"
#include "apppaths/paths.h"
#include "apppaths/prepare.h"
#include "base/log.h"
#include "gui/cleanups.h"
#include "gui/close_guard.h"
#include "gui/disk_watch.h"
#include "gui/init_script.h"
#include "gui/main_window.h"
#include "gui/page_operations.h"
#include "gui/web_view.h"
#include "gui/window_steps.h"
#include "trash_gio/gio_trash.h"
#include "uiserver/ui_server.h"

namespace corvane::gui {
namespace {

constexpr auto kRevealTimeout = std::chrono::seconds(12);

// Reveals the window after 12 seconds whether or not the page reported ready (the reveal's
// once-guard makes a late call harmless). Its thread is ended and joined when the road ends, so
// nothing of it outlives the window. `mu` guards `ending`.
class RevealTimer {
 public:
  explicit RevealTimer(MainWindow& window)
      : thread_([this, &window] {
          std::unique_lock lock(mu_);
          if (ending_.wait_for(lock, kRevealTimeout, [this] { return end_; })) return;
          lock.unlock();
          LogStartup("reveal timeout");
          window.StartReveal();
        }) {}
  ~RevealTimer() {
    {
      std::lock_guard lock(mu_);
      end_ = true;
    }
    ending_.notify_all();
    thread_.join();
  }

 private:
  std::mutex mu_;
  std::condition_variable ending_;
  bool end_ = false;
  std::thread thread_;
};

// Binds every operation under its name, in order; the first failure names the operation.
Result<void> bindAPI(WebView& view, const std::vector<app::BoundOperation>& operations) {
  for (const auto& operation : operations) {
    if (auto bound = view.Bind(operation.name, operation.handler); !bound) {
      return Fail(Wrap(fmt::format("bind {}", operation.name), bound.error()));
    }
  }
  return {};
}

}  // namespace

Result<void> RunGUI(bool debug) {
  LogStartup(fmt::format("runGUI debug={}", debug));

  if (auto deps = EnsureNativeWebViewDeps(); !deps) {
    LogStartup(fmt::format("webview2 missing: {}", deps.error().message));
    return deps;
  }

  // The bridge opens the settings and the store and checks the data folders; the warm-up below loads
  // foods, then menus, while the window and the web view are made.
  // Deletes go to the desktop's trash, with undo.
  static trash_gio::GioTrash trash;
  storage::SetSystemTrash(&trash);
  auto bridge = app::Bridge::New(debug);
  if (!bridge) return Fail(bridge.error());
  // The window the operations talk to exists from here; its web view comes later.
  auto window = std::make_unique<MainWindow>();
  std::shared_ptr<app::Bridge> sharedBridge(std::move(*bridge));
  const std::vector<app::BoundOperation> operations = PageOperations(*window, sharedBridge);
  LogStartup("bridge ready");

  const WorkArea work = CursorMonitorWorkArea();
  const WindowPlacement placement = FitSavedPlacement(work);
  window->SetPlacement(placement);
  LogStartup(fmt::format("placement x={} y={} w={} h={} (work {},{} {}x{})", placement.x, placement.y,
                         placement.width, placement.height, work.x, work.y, work.width, work.height));

  // Declared before the clean-ups, so they outlive them: clean-ups may refer to them.
  std::unique_ptr<WebView> view;
  std::thread warmUp;
  Cleanups cleanups;
  // A call still running after the road ends finds no window rather than a destroyed one.
  cleanups.Add([sharedBridge] { sharedBridge->SetWindow(nullptr); });
  // The lists are read while the window and the web view start.
  warmUp = std::thread([sharedBridge] { sharedBridge->WarmUp(); });
  cleanups.Add([&warmUp] { warmUp.join(); });
  const std::function<void()> closeSplash = ShowStartupSplashPlaced(placement);
  window->SetCloseSplash(closeSplash);
  cleanups.Add(closeSplash);
  LogStartup("splash shown");

  auto server = uiserver::StartEmbeddedUIServer([](const std::string& line) { LogStartup(line); });
  if (!server) return Fail(server.error());
  cleanups.Add(server->stop);
  LogStartup(fmt::format("ui server {}", server->url));

  if (auto prepared = apppaths::PrepareDataDirectories(); !prepared) return Fail(prepared.error());
  LogStartup(fmt::format("data dirs ready appDir={}", apppaths::AppDir()));

  std::function<void()> closeHost;
  void* hostWindow = CreateWebViewHostWindowPlaced(placement, &closeHost);
  if (closeHost) cleanups.Add(closeHost);
  LogStartup(fmt::format("host window created hwnd={}", hostWindow != nullptr));

  LogStartup(hostWindow != nullptr ? "creating webview as child of host window"
                                   : "creating webview with its own window");
  auto created = WebView::Create(debug, hostWindow);
  if (!created) {
    if (auto deps = EnsureNativeWebViewDeps(); !deps) return deps;
    return Fail(Wrap("failed to create webview window", created.error()));
  }
  view = std::move(*created);
  cleanups.Add([&view] { view.reset(); });
  // Runs before the view is destroyed: no reveal or UI work reaches a view that is going away.
  cleanups.Add([&window] { window->Detach(); });
  LogStartup("webview created");
  window->Attach(view.get(), hostWindow);
  if (hostWindow != nullptr) InstallHostCloseHook();
  // Unsaved edits are asked about before the window closes; removed before the view goes.
  InstallCloseGuard(view.get(), hostWindow);
  cleanups.Add([] { RemoveCloseGuard(); });

  const app::Meta& meta = app::CurrentMeta();
  view->SetTitle(meta.Name + " v" + meta.Version);
  void* target = hostWindow != nullptr ? hostWindow : view->Window();
  SetWindowClientPlacement(target, placement);

  if (auto bound = bindAPI(*view, operations); !bound) return bound;
  LogStartup("api bound");

  std::vector<std::string> names;
  for (const auto& operation : operations) names.push_back(operation.name);
  view->Init(InitScript(names));
  view->Navigate(server->url);
  SetWindowClientPlacement(target, placement);

  // Changes other programs make to the data files reach the page after each burst; the page reloads
  // its lists and compares them with what it showed, so the program's own saves stay silent.
  std::unique_ptr<DiskWatch> diskWatch = std::make_unique<DiskWatch>(
      [] {
        std::vector<std::string> dirs;
        for (auto dir : {apppaths::FoodsDir(), apppaths::MenusDir()}) {
          if (dir) dirs.push_back(*dir);
        }
        return dirs;
      },
      [&view] { view->Eval("window.CorvaneDiskWatch && window.CorvaneDiskWatch.changed()"); });
  // Declared after the clean-ups, so it goes before them (and before the view it talks to).
  LogStartup("navigated, entering Run()");

  {
    RevealTimer timer(*window);
    view->Run();
    LogStartup("Run() returned");
    window->Detach();
  }
  PersistWindowPlacement(view->Window());
  return {};
}

}  // namespace corvane::gui
