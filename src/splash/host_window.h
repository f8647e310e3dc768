// The host window: the main window that holds the web view, with our icons and the close hook.
#pragma once

#include <gtk/gtk.h>

#include <functional>
#include <string>

namespace corvane::splash {

// Called with the host window on its close request, while the window still exists (so its placement can
// be read), before it is destroyed. Set by the GUI road; UI thread only.
using HostCloseHandlerFn = std::function<void(GtkWindow*)>;
void SetHostCloseHandler(HostCloseHandlerFn handler);

// Asked first on the host window's close request: true holds the close (the guard ends it later with
// CloseHostWindow), false lets it go ahead. Set by the GUI road; UI thread only.
using HostCloseGuardFn = std::function<bool(GtkWindow*)>;
void SetHostCloseGuard(HostCloseGuardFn guard);

// Closes the host window as its close button does when nothing holds it: the close handler, then the
// window is destroyed. UI thread only.
void CloseHostWindow(GtkWindow* window);

// Called when the host window has been destroyed. By default it ends gtk_main(); the GUI road may replace
// it to end the web view's loop instead. UI thread only.
void SetHostDestroyedHandler(std::function<void()> handler);

struct HostWindow {
  GtkWindow* window = nullptr;  // null when the window could not be made
  std::function<void()> close;  // destroys the window once, if it still exists
};

// Creates and shows (without taking the focus) the main window with client size (width, height) and
// its outer top-left corner at (x, y) (negative: centred on the primary screen), titled `title`, with
// the window icons. UI thread only.
HostWindow CreateWebViewHostWindowPlaced(const std::string& title, int x, int y, int width, int height);

// Makes the web view (the window's child) fill the client area; does nothing while the client area is
// empty (minimised).
void resizeWebViewHostChildren(GtkWindow* window);

}  // namespace corvane::splash
