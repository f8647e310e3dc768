// The host window: the main window that holds the web view, with our icons and the close hook.
#include "splash/host_window.h"

#include <algorithm>
#include <memory>

#include "splash/art.h"
#include "splash/window_ops.h"

namespace corvane::splash {
namespace {

// All set by the GUI road and read by the host window's signals; UI thread only, live for the process.
HostCloseHandlerFn gCloseHandler;
HostCloseGuardFn gCloseGuard;
std::function<void()> gDestroyedHandler;

gboolean onDeleteEvent(GtkWidget* widget, GdkEvent*, gpointer) {
  if (gCloseGuard && gCloseGuard(GTK_WINDOW(widget))) return TRUE;
  CloseHostWindow(GTK_WINDOW(widget));
  return TRUE;
}

void onDestroy(GtkWidget*, gpointer) {
  if (gDestroyedHandler) {
    gDestroyedHandler();
  } else if (gtk_main_level() > 0) {
    gtk_main_quit();
  }
}

// Keeps the window object alive (a reference) and knows whether it was destroyed; shared by the close
// operation and the "destroy" signal. UI thread only.
struct Tracked {
  GtkWidget* widget;
  bool destroyed = false;
  explicit Tracked(GtkWidget* w) : widget(GTK_WIDGET(g_object_ref(w))) {}
  ~Tracked() { g_object_unref(widget); }
};

void markDestroyed(GtkWidget*, gpointer data) {
  (*static_cast<std::shared_ptr<Tracked>*>(data))->destroyed = true;
}
void freeTracked(gpointer data, GClosure*) { delete static_cast<std::shared_ptr<Tracked>*>(data); }

}  // namespace

void SetHostCloseHandler(HostCloseHandlerFn handler) { gCloseHandler = std::move(handler); }
void SetHostCloseGuard(HostCloseGuardFn guard) { gCloseGuard = std::move(guard); }

void CloseHostWindow(GtkWindow* window) {
  if (window == nullptr) return;
  if (gCloseHandler) gCloseHandler(window);
  gtk_widget_destroy(GTK_WIDGET(window));
}
void SetHostDestroyedHandler(std::function<void()> handler) { gDestroyedHandler = std::move(handler); }

HostWindow CreateWebViewHostWindowPlaced(const std::string& title, int x, int y, int width, int height) {
  GtkWidget* widget = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  if (widget == nullptr) return {nullptr, [] {}};
  GtkWindow* window = GTK_WINDOW(widget);
  gtk_window_set_title(window, title.c_str());
  if (GList* icons = LoadWindowIcons()) {
    gtk_window_set_icon_list(window, icons);
    gtk_window_set_default_icon_list(icons);  // the program's dialogs carry them too
    g_list_free_full(icons, g_object_unref);
  }
  const int w = std::max(1, width), h = std::max(1, height);
  gtk_window_set_default_size(window, w, h);
  CentreNegative(w, h, &x, &y);
  if (CanPlaceWindows()) gtk_window_move(window, x, y);
  g_signal_connect(widget, "delete-event", G_CALLBACK(onDeleteEvent), nullptr);
  g_signal_connect(widget, "destroy", G_CALLBACK(onDestroy), nullptr);

  // Shown but not focused: it lies below the splash screen until the reveal.
  gtk_window_set_focus_on_map(window, FALSE);
  gtk_widget_show(widget);

  auto tracked = std::make_shared<Tracked>(widget);
  g_signal_connect_data(widget, "destroy", G_CALLBACK(markDestroyed), new std::shared_ptr<Tracked>(tracked),
                        freeTracked, GConnectFlags(0));
  return {window, [tracked] {
            if (tracked->destroyed) return;  // closed by the user, or by an earlier call
            tracked->destroyed = true;
            gtk_widget_destroy(tracked->widget);
          }};
}

void resizeWebViewHostChildren(GtkWindow* window) {
  if (window == nullptr) return;
  int w = 0, h = 0;
  gtk_window_get_size(window, &w, &h);
  if (w <= 0 || h <= 0) return;
  // GTK lays the child out over the whole client area; asking again covers a child added after the
  // last allocation. Not called from a size allocation (that would loop).
  if (GtkWidget* child = gtk_bin_get_child(GTK_BIN(window))) {
    if (gtk_widget_get_visible(child)) gtk_widget_queue_resize(child);
  }
}

}  // namespace corvane::splash
