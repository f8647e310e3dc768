// The floor of a cold start: a bare WebKitGTK window that loads one page and shows itself once the
// page has loaded, as the program reveals its window once its page is ready. Prints "shown" and
// the milliseconds since the process started, then quits. Used by bench/cold_start.mjs.
//   bare_webview <url>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <chrono>
#include <cstdio>

namespace {

const auto kStarted = std::chrono::steady_clock::now();

void onLoadChanged(WebKitWebView*, WebKitLoadEvent event, gpointer window) {
  if (event != WEBKIT_LOAD_FINISHED) return;
  gtk_widget_show_all(GTK_WIDGET(window));
  // Shown means drawn: wait for the frame that paints the window.
  g_idle_add_full(
      G_PRIORITY_LOW,
      [](gpointer) -> gboolean {
        const auto ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - kStarted);
        std::printf("shown %.1f\n", ms.count());
        std::fflush(stdout);
        gtk_main_quit();
        return G_SOURCE_REMOVE;
      },
      nullptr, nullptr);
}

}  // namespace

int main(int argc, char** argv) {
  gtk_init(&argc, &argv);
  if (argc < 2) {
    std::fprintf(stderr, "usage: bare_webview <url>\n");
    return 2;
  }
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(window), 1280, 800);
  GtkWidget* view = webkit_web_view_new();
  gtk_container_add(GTK_CONTAINER(window), view);
  g_signal_connect(view, "load-changed", G_CALLBACK(onLoadChanged), window);
  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), argv[1]);
  gtk_widget_realize(window);
  gtk_main();
  return 0;
}
