// The splash screen: a topmost window with a dark blue gradient, the logo and a loading line.
#include "splash/splash_screen.h"

#include <algorithm>
#include <chrono>
#include <memory>

#include "base/trim.h"
#include "splash/art.h"
#include "splash/window_ops.h"

namespace corvane::splash {
namespace {

// Colours of the splash, as 0..255 RGB.
struct Rgb {
  int r, g, b;
};
constexpr Rgb kGradientTop{11, 31, 115};
constexpr Rgb kGradientBottom{2, 11, 46};
constexpr Rgb kTextColour{240, 248, 255};
constexpr int kTextBand = 58;     // height of the text line's band
constexpr int kLogoTextGap = 22;  // between the logo and the band
constexpr int kKeepAboveMs = 33;  // how often the splash lifts itself above later windows

void setSource(cairo_t* cr, Rgb c) { cairo_set_source_rgb(cr, c.r / 255.0, c.g / 255.0, c.b / 255.0); }

// The open splash screen. Owned by the UI thread; lives from ShowStartupSplashPlaced to the first close.
struct Splash {
  GtkWidget* window = nullptr;
  GdkPixbuf* logo = nullptr;
  std::string text = "Loading...";
  guint keepAboveTimer = 0;
  bool drawn = false;
};
Splash* gSplash = nullptr;

gboolean onDraw(GtkWidget* widget, cairo_t* cr, gpointer data) {
  auto* s = static_cast<Splash*>(data);
  const int w = gtk_widget_get_allocated_width(widget);
  const int h = gtk_widget_get_allocated_height(widget);

  cairo_pattern_t* gradient = cairo_pattern_create_linear(0, 0, 0, h);
  cairo_pattern_add_color_stop_rgb(gradient, 0, kGradientTop.r / 255.0, kGradientTop.g / 255.0,
                                   kGradientTop.b / 255.0);
  cairo_pattern_add_color_stop_rgb(gradient, 1, kGradientBottom.r / 255.0, kGradientBottom.g / 255.0,
                                   kGradientBottom.b / 255.0);
  cairo_rectangle(cr, 0, 0, w, h);
  cairo_set_source(cr, gradient);
  cairo_fill(cr);
  cairo_pattern_destroy(gradient);

  const int logoW = s->logo ? gdk_pixbuf_get_width(s->logo) : 0;
  const int logoH = s->logo ? gdk_pixbuf_get_height(s->logo) : 0;
  const int block = s->logo ? logoH + kLogoTextGap + kTextBand : kTextBand;
  const int top = std::max(0, (h - block) / 2);
  int band = top;
  if (s->logo) {
    gdk_cairo_set_source_pixbuf(cr, s->logo, (w - logoW) / 2, top);  // blends by the picture's alpha
    cairo_paint(cr);
    band = top + logoH + kLogoTextGap;
  }

  PangoLayout* layout = gtk_widget_create_pango_layout(widget, s->text.c_str());
  PangoFontDescription* font = pango_font_description_from_string("Sans");
  pango_font_description_set_weight(font, PANGO_WEIGHT_SEMIBOLD);
  pango_font_description_set_absolute_size(font, 26 * PANGO_SCALE);
  pango_layout_set_font_description(layout, font);
  int tw = 0, th = 0;
  pango_layout_get_pixel_size(layout, &tw, &th);
  setSource(cr, kTextColour);
  cairo_move_to(cr, (w - tw) / 2.0, band + (kTextBand - th) / 2.0);
  pango_cairo_show_layout(cr, layout);
  pango_font_description_free(font);
  g_object_unref(layout);

  s->drawn = true;
  return TRUE;
}

// Windows mapped later (the host window) would cover the splash where no window manager keeps it above.
gboolean keepAbove(gpointer data) {
  auto* s = static_cast<Splash*>(data);
  if (GdkWindow* gw = gtk_widget_get_window(s->window)) gdk_window_raise(gw);
  return G_SOURCE_CONTINUE;
}

}  // namespace

std::string SplashText(std::string_view title) {
  const std::string_view trimmed = TrimChars(title, kAsciiSpace);
  if (trimmed.empty()) return "Loading...";
  return "Loading " + std::string(trimmed) + "...";
}

GtkWindow* CurrentSplashWindow() { return gSplash ? GTK_WINDOW(gSplash->window) : nullptr; }

std::function<void()> ShowStartupSplashPlaced(const std::string& title, int x, int y, int width, int height) {
  if (gSplash != nullptr) return [] {};  // one splash per process; a second call has nothing to close
  auto* s = new Splash;
  s->text = SplashText(title);
  s->logo = LoadLogo();  // null only means no logo is drawn

  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  s->window = window;
  gtk_window_set_title(GTK_WINDOW(window), title.c_str());
  gtk_window_set_resizable(GTK_WINDOW(window), FALSE);
  gtk_window_set_deletable(GTK_WINDOW(window), FALSE);
  gtk_window_set_skip_taskbar_hint(GTK_WINDOW(window), TRUE);
  gtk_window_set_skip_pager_hint(GTK_WINDOW(window), TRUE);
  gtk_window_set_keep_above(GTK_WINDOW(window), TRUE);
  gtk_window_set_focus_on_map(GTK_WINDOW(window), FALSE);
  // The user cannot close the splash; the reveal does.
  g_signal_connect(window, "delete-event", G_CALLBACK(gtk_true), nullptr);

  GtkWidget* area = gtk_drawing_area_new();
  gtk_container_add(GTK_CONTAINER(window), area);
  g_signal_connect(area, "draw", G_CALLBACK(onDraw), s);

  const int w = std::max(1, width), h = std::max(1, height);
  gtk_widget_set_size_request(area, w, h);
  gtk_window_set_default_size(GTK_WINDOW(window), w, h);
  CentreNegative(w, h, &x, &y);
  if (CanPlaceWindows()) gtk_window_move(GTK_WINDOW(window), x, y);

  gtk_widget_show_all(window);
  s->keepAboveTimer = g_timeout_add(kKeepAboveMs, keepAbove, s);
  gSplash = s;

  // Paint now: the UI thread is busy with start-up until the main loop runs.
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
  while (!s->drawn && std::chrono::steady_clock::now() < deadline) {
    if (gtk_events_pending()) {
      gtk_main_iteration_do(FALSE);
    } else {
      g_usleep(2000);
    }
  }
  PumpPendingEvents();

  auto closed = std::make_shared<bool>(false);
  return [closed] {
    if (*closed) return;
    *closed = true;
    Splash* open = gSplash;
    if (open == nullptr) return;
    gSplash = nullptr;
    g_source_remove(open->keepAboveTimer);
    gtk_widget_destroy(open->window);
    if (open->logo != nullptr) g_object_unref(open->logo);
    delete open;
    PumpPendingEvents();
  };
}

}  // namespace corvane::splash
