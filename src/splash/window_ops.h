// Window and monitor operations of the desktop shell over GTK 3: placing, reading and raising windows.
#pragma once

#include <gtk/gtk.h>

#include <optional>

#include "windowgeom/placement.h"

namespace corvane::splash {

// Every function here runs on the UI thread (the thread that runs the GTK main loop).

// True when the display lets a program place its windows (X11, Xvfb); false on Wayland, where the
// compositor places them and only sizes are kept.
bool CanPlaceWindows();

// Moves `window` so that its outer top-left corner is at (x, y) (taken as given, negative too) and gives
// it that client size (at least 1 x 1). Null does nothing. Never activates the window.
void SetWindowClientPlacement(GtkWindow* window, int x, int y, int width, int height);

// The position a minimised window reports.
inline constexpr int kMinimisedPosition = -32000;

// The outer top-left corner and the client size; nothing for null or a destroyed window. A minimised
// window reads as 0 x 0 at (-32000, -32000).
std::optional<windowgeom::Placement> GetWindowClientPlacement(GtkWindow* window);

// The work area (the monitor without panels) of the monitor under the pointer; the primary screen's
// size at (0, 0) when no monitor is found.
windowgeom::WorkArea CursorMonitorWorkArea();

// The primary monitor's size (the default window size when there is no monitor at all).
void PrimaryScreenSize(int* width, int* height);

// Position for a new window: a negative x or y is centred on the primary screen along that axis.
void CentreNegative(int width, int height, int* x, int* y);

// Restores a minimised window, lifts it above every other window and gives it the focus. Null does nothing.
void ShowNativeWindow(GtkWindow* window);

// Handles up to 64 pending GTK events without waiting.
void PumpPendingEvents();

}  // namespace corvane::splash
