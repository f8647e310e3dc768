// Host window, splash screen and placement steps of the GUI road. Until the host window and the
// placement land, most of these do nothing: the web view keeps a window of its own at 1280 x 800.
#include "gui/window_steps.h"

#include <gtk/gtk.h>

namespace corvane::gui {

Result<void> EnsureNativeWebViewDeps() { return {}; }

WorkArea CursorMonitorWorkArea() { return {}; }

WindowPlacement FitSavedPlacement(const WorkArea&) { return {}; }

std::function<void()> ShowStartupSplashPlaced(const WindowPlacement&) { return nullptr; }

void* CreateWebViewHostWindowPlaced(const WindowPlacement&) { return nullptr; }

void SetWindowClientPlacement(void*, const WindowPlacement&) {}

void ShowNativeWindow(void* window) {
  if (window != nullptr && GTK_IS_WINDOW(window)) gtk_window_present(GTK_WINDOW(window));
}

void PersistWindowPlacement(void*) {}

}  // namespace corvane::gui
