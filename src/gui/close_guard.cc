// The close guard: a close request goes to the page first, with a time limit.
#include "gui/close_guard.h"

#include <gtk/gtk.h>

#include <fmt/format.h>

#include "base/log.h"
#include "splash/host_window.h"

namespace corvane::gui {
namespace {

// How long the page has to answer (or to say it is asking) before the window closes anyway.
constexpr guint kPageAnswerSeconds = 4;

// The guard's state; UI thread only, set by InstallCloseGuard and cleared by RemoveCloseGuard.
struct Guard {
  WebView* view = nullptr;
  GtkWindow* window = nullptr;
  bool pending = false;  // a close request waits for the page
  guint timer = 0;       // the time limit of the page's first answer; 0 = none running
};
Guard gGuard;

void stopTimer() {
  if (gGuard.timer != 0) g_source_remove(gGuard.timer);
  gGuard.timer = 0;
}

void closeNow() {
  stopTimer();
  gGuard.pending = false;
  GtkWindow* window = gGuard.window;
  RemoveCloseGuard();  // the window goes: nothing may reach it any more
  splash::CloseHostWindow(window);
}

gboolean onNoAnswer(gpointer) {
  gGuard.timer = 0;
  LogStartup(
      fmt::format("close: the page did not answer within {} s; closing without asking", kPageAnswerSeconds));
  closeNow();
  return G_SOURCE_REMOVE;
}

bool onCloseRequest(GtkWindow*) {
  if (gGuard.view == nullptr) return false;
  LogStartup("close requested: asking the page");
  if (gGuard.pending) return true;  // the page is already asking; a second click waits for that
  gGuard.pending = true;
  gGuard.timer = g_timeout_add_seconds(kPageAnswerSeconds, onNoAnswer, nullptr);
  gGuard.view->Eval(
      "window.CorvaneCloseGuard ? window.CorvaneCloseGuard.request('window')"
      " : window.pywebview.api.answer_close('close');");
  return true;
}

}  // namespace

void InstallCloseGuard(WebView* view, void* hostWindow) {
  if (view == nullptr || hostWindow == nullptr || !GTK_IS_WINDOW(hostWindow)) return;
  gGuard = Guard{.view = view, .window = GTK_WINDOW(hostWindow)};
  splash::SetHostCloseGuard(onCloseRequest);
}

void AnswerCloseRequest(app::WindowHost::CloseAnswer answer) {
  if (gGuard.view == nullptr) return;
  switch (answer) {
    case app::WindowHost::CloseAnswer::kClose:
      LogStartup("close: the page agreed");
      closeNow();
      return;
    case app::WindowHost::CloseAnswer::kWait:
      stopTimer();  // the user is being asked: the answer takes as long as it takes
      return;
    case app::WindowHost::CloseAnswer::kStay:
      LogStartup("close: cancelled in the page");
      stopTimer();
      gGuard.pending = false;
      return;
  }
}

void RemoveCloseGuard() {
  stopTimer();
  gGuard = Guard{};
  splash::SetHostCloseGuard({});
}

}  // namespace corvane::gui
