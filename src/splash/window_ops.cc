// Window and monitor operations of the desktop shell over GTK 3: placing, reading and raising windows.
#include "splash/window_ops.h"

#include <gdk/gdk.h>
#ifdef GDK_WINDOWING_X11
#include <gdk/gdkx.h>
#endif

#include <algorithm>

#include "state/settings_keys.h"

namespace corvane::splash {

bool CanPlaceWindows() {
#ifdef GDK_WINDOWING_X11
  GdkDisplay* display = gdk_display_get_default();
  return display != nullptr && GDK_IS_X11_DISPLAY(display);
#else
  return false;
#endif
}

void SetWindowClientPlacement(GtkWindow* window, int x, int y, int width, int height) {
  if (window == nullptr) return;
  // GTK sizes are client sizes; a window cannot be 0 wide, so 0 or less becomes 1.
  gtk_window_resize(window, std::max(1, width), std::max(1, height));
  if (CanPlaceWindows()) gtk_window_move(window, x, y);
}

std::optional<windowgeom::Placement> GetWindowClientPlacement(GtkWindow* window) {
  if (window == nullptr || !GTK_IS_WINDOW(window) || gtk_widget_in_destruction(GTK_WIDGET(window))) {
    return std::nullopt;
  }
  windowgeom::Placement p;
  // With the default north-west gravity this is the frame's top-left corner, the one gtk_window_move takes.
  gtk_window_get_position(window, &p.X, &p.Y);
  gtk_window_get_size(window, &p.Width, &p.Height);
  GdkWindow* gdkWindow = gtk_widget_get_window(GTK_WIDGET(window));
  if (gdkWindow != nullptr && (gdk_window_get_state(gdkWindow) & GDK_WINDOW_STATE_ICONIFIED)) {
    // A minimised window has no place on the screen: report it off-screen with no client area, as the
    // settings files have always held it, so the next start centres a default-sized window.
    p.X = p.Y = kMinimisedPosition;
    p.Width = p.Height = 0;
  }
  p.HasPosition = true;
  return p;
}

void PrimaryScreenSize(int* width, int* height) {
  *width = state::kDefaultWindowWidth;
  *height = state::kDefaultWindowHeight;
  GdkDisplay* display = gdk_display_get_default();
  if (display == nullptr) return;
  GdkMonitor* monitor = gdk_display_get_primary_monitor(display);
  if (monitor == nullptr && gdk_display_get_n_monitors(display) > 0)
    monitor = gdk_display_get_monitor(display, 0);
  if (monitor == nullptr) return;
  GdkRectangle r;
  gdk_monitor_get_geometry(monitor, &r);
  *width = r.width;
  *height = r.height;
}

windowgeom::WorkArea CursorMonitorWorkArea() {
  GdkDisplay* display = gdk_display_get_default();
  GdkMonitor* monitor = nullptr;
  if (display != nullptr) {
    int px = 0, py = 0;
    GdkSeat* seat = gdk_display_get_default_seat(display);
    GdkDevice* pointer = seat != nullptr ? gdk_seat_get_pointer(seat) : nullptr;
    if (pointer != nullptr) gdk_device_get_position(pointer, nullptr, &px, &py);
    monitor = gdk_display_get_monitor_at_point(display, px, py);
  }
  if (monitor == nullptr) {
    windowgeom::WorkArea area;
    PrimaryScreenSize(&area.Width, &area.Height);
    return area;
  }
  GdkRectangle r;
  gdk_monitor_get_workarea(monitor, &r);
  return {r.x, r.y, r.width, r.height};
}

void CentreNegative(int width, int height, int* x, int* y) {
  int sw = 0, sh = 0;
  PrimaryScreenSize(&sw, &sh);
  if (*x < 0) *x = (sw - width) / 2;
  if (*y < 0) *y = (sh - height) / 2;
}

void ShowNativeWindow(GtkWindow* window) {
  if (window == nullptr) return;
  GdkWindow* gdkWindow = gtk_widget_get_window(GTK_WIDGET(window));
  if (gdkWindow != nullptr && (gdk_window_get_state(gdkWindow) & GDK_WINDOW_STATE_ICONIFIED)) {
    gtk_window_deiconify(window);
  }
  gtk_widget_show(GTK_WIDGET(window));
  // A brief "keep above" lifts the window over every other one; dropping it leaves an ordinary window
  // on top. Without a window manager the raise does the same.
  gtk_window_set_keep_above(window, TRUE);
  if (gdkWindow != nullptr) gdk_window_raise(gdkWindow);
  gtk_window_present_with_time(window, GDK_CURRENT_TIME);
  PumpPendingEvents();
  gtk_window_set_keep_above(window, FALSE);
  if (gdkWindow != nullptr) gdk_window_raise(gdkWindow);
  gtk_window_present_with_time(window, GDK_CURRENT_TIME);
}

void PumpPendingEvents() {
  for (int i = 0; i < 64 && gtk_events_pending(); ++i) gtk_main_iteration_do(FALSE);
}

}  // namespace corvane::splash
