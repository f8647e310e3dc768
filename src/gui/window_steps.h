// Host window, splash screen and placement steps of the GUI road. Until the host window and the
// placement land, most of these do nothing: the web view keeps a window of its own at 1280 x 800.
#pragma once

#include <functional>

#include "base/error.h"

namespace corvane::gui {

struct WorkArea {
  int x = 0, y = 0, width = 0, height = 0;
};

// A window's position and client size.
struct WindowPlacement {
  int x = 0, y = 0, width = 1280, height = 800;
};

// The runtime prerequisites of the window (nothing checked yet: always fine).
Result<void> EnsureNativeWebViewDeps();

// The work area of the monitor under the mouse (not known yet: empty).
WorkArea CursorMonitorWorkArea();

// The saved placement fitted into `area` (no saved placement yet: the default size at 0,0).
WindowPlacement FitSavedPlacement(const WorkArea& area);

// Shows the splash screen; returns its close operation (no splash yet: null).
std::function<void()> ShowStartupSplashPlaced(const WindowPlacement& placement);

// Creates the host window for the web view (none yet: null, the web view makes its own).
void* CreateWebViewHostWindowPlaced(const WindowPlacement& placement);

// Moves `window` and gives it the client size of `placement` (the web view sizes itself for now).
void SetWindowClientPlacement(void* window, const WindowPlacement& placement);

// Brings the GtkWindow `window` to the front.
void ShowNativeWindow(void* window);

// Saves the placement of `window` into the settings (not yet: nothing saved).
void PersistWindowPlacement(void* window);

}  // namespace corvane::gui
