// Writes a PNG of the whole X screen (or of one rectangle of it), or prints the colours of screen
// points, for the end-to-end tests.
//
//   corvane_x_screenshot <file.png> [x y width height]
//   corvane_x_screenshot --pixels x,y [x,y ...]     prints one "#rrggbb" line per point
#include <gtk/gtk.h>

#include <cstdio>
#include <cstdlib>
#include <string_view>

int main(int argc, char** argv) {
  const bool pixels = argc >= 3 && std::string_view(argv[1]) == "--pixels";
  if (argc != 2 && argc != 6 && !pixels) {
    std::fprintf(stderr, "usage: corvane_x_screenshot <file.png> [x y width height]\n");
    return 2;
  }
  if (!gtk_init_check(nullptr, nullptr)) {
    std::fprintf(stderr, "corvane_x_screenshot: cannot open the display\n");
    return 1;
  }
  GdkWindow* root = gdk_get_default_root_window();
  if (pixels) {
    for (int i = 2; i < argc; ++i) {
      int px = 0, py = 0;
      GdkPixbuf* dot = std::sscanf(argv[i], "%d,%d", &px, &py) == 2
                           ? gdk_pixbuf_get_from_window(root, px, py, 1, 1)
                           : nullptr;
      if (dot == nullptr) {
        std::printf("none\n");
        continue;
      }
      const guchar* p = gdk_pixbuf_get_pixels(dot);
      std::printf("#%02x%02x%02x\n", p[0], p[1], p[2]);
      g_object_unref(dot);
    }
    return 0;
  }
  int x = 0, y = 0, w = gdk_window_get_width(root), h = gdk_window_get_height(root);
  if (argc == 6) {
    x = std::atoi(argv[2]);
    y = std::atoi(argv[3]);
    w = std::atoi(argv[4]);
    h = std::atoi(argv[5]);
  }
  GdkPixbuf* shot = gdk_pixbuf_get_from_window(root, x, y, w, h);
  if (shot == nullptr || !gdk_pixbuf_save(shot, argv[1], "png", nullptr, nullptr)) {
    std::fprintf(stderr, "corvane_x_screenshot: cannot capture or write %s\n", argv[1]);
    return 1;
  }
  g_object_unref(shot);
  return 0;
}
