// The main window as the operations see it: work on the UI thread, the save dialog, the reveal.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "app/binding.h"
#include "app/one_slot.h"
#include "gui/web_view.h"
#include "gui/window_steps.h"

namespace corvane::gui {

// Lives for the whole GUI road; used from the UI thread, call threads and the reveal timer.
// `mu_` guards every member below it; it is never held while window work runs.
class MainWindow final : public app::WindowHost {
 public:
  // Start-up facts, set on the UI thread before the message loop runs.
  void SetPlacement(const WindowPlacement& placement);
  void SetCloseSplash(std::function<void()> closeSplash);
  void Attach(WebView* view, void* hostWindow);
  // The message loop has ended: from now on the reveal and UI work do nothing.
  void Detach();

  void RunOnUIThread(std::function<void()> job) override;
  Result<std::string> SaveFileDialog(const std::string& title, const std::string& proposedName) override;
  Result<std::string> SaveFileDialogFiltered(const std::string& title, const std::string& proposedName,
                                             const app::FileFilter& filter) override;
  Result<std::string> OpenFileDialog(const std::string& title, const app::FileFilter& filter) override;
  // The print dialog over the window; under automation (CORVANE_AUTOMATION=1) with CORVANE_PRINT_TO
  // set, straight to that PDF file without a dialog.
  Result<void> PrintPage() override;
  // The reveal: shows the main window and closes the splash screen. Only the first call acts.
  void StartReveal() override;
  // Passes the page's answer to the close guard on the UI thread.
  void AnswerClose(CloseAnswer answer) override;

 private:
  // The window a dialog opens over (a GtkWindow), or null.
  void* dialogParentWindow();
  void revealOnUIThread();
  using PrintSlot = std::shared_ptr<app::OneSlot<Result<void>>>;

  std::once_flag revealOnce_;
  std::mutex mu_;
  WebView* view_ = nullptr;
  void* hostWindow_ = nullptr;
  bool ended_ = false;
  WindowPlacement placement_;
  std::function<void()> closeSplash_;
  // The answer slots of prints not yet ended; Detach answers them so no call waits forever.
  std::vector<PrintSlot> printing_;
};

}  // namespace corvane::gui
