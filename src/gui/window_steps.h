// Host window, splash screen and placement steps of the GUI road.
#pragma once

#include <functional>

#include "base/error.h"
#include "state/settings_keys.h"

namespace corvane::gui {

struct WorkArea {
  int x = 0, y = 0, width = 0, height = 0;
};

// A window's position and client size.
struct WindowPlacement {
  int x = 0, y = 0, width = state::kDefaultWindowWidth, height = state::kDefaultWindowHeight;
};

// The runtime prerequisites of the window: WebKitGTK's libraries and helper processes.
Result<void> EnsureNativeWebViewDeps();

// The work area of the monitor under the mouse (sets GTK up on the calling thread, the UI thread).
WorkArea CursorMonitorWorkArea();

// The placement saved in the settings, fitted into `area`.
WindowPlacement FitSavedPlacement(const WorkArea& area);

// Shows the splash screen; returns its close operation (null without a display).
std::function<void()> ShowStartupSplashPlaced(const WindowPlacement& placement);

// Creates the host window for the web view (a GtkWindow; null when it cannot be made, and the web view
// makes its own). `close`, when given, receives the operation that destroys it once.
void* CreateWebViewHostWindowPlaced(const WindowPlacement& placement, std::function<void()>* close = nullptr);

// On the host window's close request: logs "host WM_CLOSE" and saves its placement before it goes.
void InstallHostCloseHook();

// Moves `window` and gives it the client size of `placement`; the web view fills it.
void SetWindowClientPlacement(void* window, const WindowPlacement& placement);

// Brings the GtkWindow `window` to the front.
void ShowNativeWindow(void* window);

// Saves the placement of the GtkWindow `window` into the settings; nothing when it is gone.
void PersistWindowPlacement(void* window);

}  // namespace corvane::gui
