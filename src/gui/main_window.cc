// The main window as the operations see it: work on the UI thread, the save dialog, the reveal.
#include "gui/main_window.h"

#include <sys/stat.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <utility>

#include <fmt/format.h>
#include <gtk/gtk.h>

#include "base/log.h"
#include "gui/automation_operations.h"
#include "gui/close_guard.h"
#include "splash/save_dialog.h"
#include "state/settings_keys.h"

namespace corvane::gui {
namespace {

// The file the print goes to must be a regular file or not exist yet. A FIFO would hold the window's
// thread until someone reads it, and a symbolic link would send the PDF over whatever it points at.
Result<void> checkPrintTarget(const std::string& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) {
    if (errno == ENOENT) return {};
    return Fail(SystemError("print to", path, std::error_code(errno, std::generic_category())));
  }
  if (S_ISREG(st.st_mode)) return {};
  const char* what = S_ISLNK(st.st_mode)    ? "a symbolic link"
                     : S_ISFIFO(st.st_mode) ? "a FIFO"
                     : S_ISDIR(st.st_mode)  ? "a folder"
                                            : "not a regular file";
  return Fail(fmt::format("print to {}: {} (only a regular file is replaced)", path, what));
}

}  // namespace

void MainWindow::SetPlacement(const WindowPlacement& placement) {
  std::lock_guard lock(mu_);
  placement_ = placement;
}

void MainWindow::SetCloseSplash(std::function<void()> closeSplash) {
  std::lock_guard lock(mu_);
  closeSplash_ = std::move(closeSplash);
}

void MainWindow::Attach(WebView* view, void* hostWindow) {
  std::lock_guard lock(mu_);
  view_ = view;
  hostWindow_ = hostWindow;
}

void MainWindow::Detach() {
  std::vector<PrintSlot> printing;
  {
    std::lock_guard lock(mu_);
    view_ = nullptr;
    hostWindow_ = nullptr;
    ended_ = true;
    printing.swap(printing_);
  }
  for (auto& slot : printing) slot->Put(Fail("the window was closed while printing"));
}

void MainWindow::RunOnUIThread(std::function<void()> job) {
  std::lock_guard lock(mu_);
  if (view_ != nullptr) view_->Dispatch(std::move(job));
}

void* MainWindow::dialogParentWindow() {
  std::lock_guard lock(mu_);
  return hostWindow_ != nullptr ? hostWindow_ : (view_ != nullptr ? view_->Window() : nullptr);
}

Result<std::string> MainWindow::SaveFileDialog(const std::string& title, const std::string& proposedName) {
  return SaveFileDialogFiltered(title, proposedName, {"Text files", {"*.txt"}});
}

Result<std::string> MainWindow::SaveFileDialogFiltered(const std::string& title,
                                                       const std::string& proposedName,
                                                       const app::FileFilter& filter) {
  // Runs on a call's own thread: the dialog opens on the UI thread over the main window, and this call
  // waits for its answer (a dropped job, after the window has gone, answers with an error).
  auto parent = [this]() -> GtkWindow* {
    void* window = dialogParentWindow();
    return window != nullptr && GTK_IS_WINDOW(window) ? GTK_WINDOW(window) : nullptr;
  };
  return splash::SaveFileDialogFromWorker(
      [this](std::function<void()> job) { RunOnUIThread(std::move(job)); }, parent, title, proposedName,
      filter);
}

Result<std::string> MainWindow::OpenFileDialog(const std::string& title, const app::FileFilter& filter) {
  auto parent = [this]() -> GtkWindow* {
    void* window = dialogParentWindow();
    return window != nullptr && GTK_IS_WINDOW(window) ? GTK_WINDOW(window) : nullptr;
  };
  return splash::FileDialogFromWorker(
      [this](std::function<void()> job) { RunOnUIThread(std::move(job)); }, parent,
      [title, filter](GtkWindow* p) { return splash::RunOpenFileDialog(p, title, filter); });
}

Result<void> MainWindow::PrintPage() {
  // Tests print to a file they name; a user always gets the dialog.
  std::string pdfPath;
  if (AutomationAllowed()) {
    if (const char* to = std::getenv("CORVANE_PRINT_TO"); to != nullptr) pdfPath = to;
  }
  if (!pdfPath.empty()) {
    if (auto usable = checkPrintTarget(pdfPath); !usable) return usable;
  }
  auto slot = std::make_shared<app::OneSlot<Result<void>>>();
  {
    std::lock_guard lock(mu_);
    if (ended_ || view_ == nullptr) return Fail("the window is closed");
    printing_.push_back(slot);
  }
  // A job dropped without running (the window went first) answers on its way out; a job that ran
  // leaves the answer to the print's end.
  auto started = std::make_shared<std::atomic<bool>>(false);
  std::shared_ptr<void> dropped(nullptr, [slot, started](void*) {
    if (!*started) slot->Put(Fail("the window was closed before printing"));
  });
  RunOnUIThread([this, slot, started, dropped, pdfPath] {
    *started = true;
    WebView* view;
    {
      std::lock_guard lock(mu_);
      view = view_;
    }
    if (view == nullptr) {
      slot->Put(Fail("the window is closed"));
      return;
    }
    view->Print(pdfPath, [slot](Result<void> outcome) { slot->Put(std::move(outcome)); });
  });
  dropped.reset();
  Result<void> outcome = slot->Take();
  std::lock_guard lock(mu_);
  std::erase(printing_, slot);
  return outcome;
}

void MainWindow::AnswerClose(CloseAnswer answer) {
  RunOnUIThread([answer] { AnswerCloseRequest(answer); });
}

void MainWindow::StartReveal() {
  std::call_once(revealOnce_, [this] {
    std::unique_lock lock(mu_);
    if (ended_) return;  // the window is gone: nothing left to show
    LogStartup("revealUI begin");
    if (view_ != nullptr) {
      view_->Dispatch([this] { revealOnUIThread(); });
      return;
    }
    lock.unlock();
    revealOnUIThread();
  });
}

void MainWindow::revealOnUIThread() {
  WebView* view;
  void* target;
  WindowPlacement placement;
  std::function<void()> closeSplash;
  {
    std::lock_guard lock(mu_);
    if (ended_) return;
    view = view_;
    target = hostWindow_ != nullptr ? hostWindow_ : (view_ != nullptr ? view_->Window() : nullptr);
    placement = placement_;
    closeSplash = closeSplash_;
  }
  // Runs on the UI thread, the only thread that ends the view, so `view` stays valid here.
  if (view != nullptr && target != nullptr) {
    if (placement.width <= 0) placement.width = state::kDefaultWindowWidth;
    if (placement.height <= 0) placement.height = state::kDefaultWindowHeight;
    view->SetSize(placement.width, placement.height);
    SetWindowClientPlacement(target, placement);
  }
  ShowNativeWindow(target);
  if (closeSplash) closeSplash();
  ShowNativeWindow(target);
  LogStartup("revealUI done");
}

}  // namespace corvane::gui
