// The program's web view: one object over our web-view library, with bound operations and dispatch.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "app/binding.h"
#include "base/error.h"

namespace corvane::gui {

class WebView {
 public:
  // Loads the library on first use and creates the view on the calling thread, which becomes the
  // UI thread. `parentWindow` is a GtkWindow to fill, or null for a window of the view's own.
  static Result<std::unique_ptr<WebView>> Create(bool debug, void* parentWindow);

  // Destroys the view (UI thread). Later dispatches and call answers are dropped; calls already
  // made still run to their end before this returns.
  ~WebView();
  WebView(const WebView&) = delete;
  WebView& operator=(const WebView&) = delete;

  // Runs the main loop until the window is gone.
  void Run();
  // Runs `job` once on the UI thread; returns at once. Any thread.
  void Dispatch(std::function<void()> job);
  // The GtkWindow that holds the view, or null once it was closed.
  void* Window() const;
  void SetTitle(const std::string& title);
  void SetSize(int width, int height);
  void Navigate(const std::string& url);
  // Runs `js` in the current document (UI thread).
  void Eval(const std::string& js);
  // A script for every later document, run before the document's own scripts.
  void Init(const std::string& script);
  // Makes window.<name> call `handler` on one of the view's call workers (a few threads, calls
  // started in order of arrival); the answer settles the page's promise. Fails with "function name already
  // bound" for a name bound before.
  Result<void> Bind(const std::string& name, app::CallHandler handler);
  // Prints the current page (UI thread): the print dialog when `pdfPath` is empty, else straight to
  // that PDF file. `done` runs once on the UI thread with the outcome: nothing (printed), the
  // CancelledError() or another error.
  void Print(const std::string& pdfPath, std::function<void(Result<void>)> done);

  // Internal state shared with the call workers (defined in web_view.cc).
  struct Shared;

 private:
  explicit WebView(std::shared_ptr<Shared> shared);
  std::shared_ptr<Shared> shared_;
};

}  // namespace corvane::gui
