// Draws the program's logo and window icons with cairo; run by the `corvane_regenerate_art` target.
//
//   make_art <icon folder> <logo file>
//
// Writes icon-256.png ... icon-16.png into the icon folder and the 380 x 144 transparent logo to the
// logo file. The outputs are committed; rerun this after changing the drawing.
#include <cairo.h>
#include <pango/pangocairo.h>

#include <cmath>
#include <cstdio>
#include <string>

namespace {

void roundedRect(cairo_t* cr, double x, double y, double w, double h, double r) {
  cairo_new_sub_path(cr);
  cairo_arc(cr, x + w - r, y + r, r, -M_PI / 2, 0);
  cairo_arc(cr, x + w - r, y + h - r, r, 0, M_PI / 2);
  cairo_arc(cr, x + r, y + h - r, r, M_PI / 2, M_PI);
  cairo_arc(cr, x + r, y + r, r, M_PI, 3 * M_PI / 2);
  cairo_close_path(cr);
}

// The mark: a green rounded tile with a white plate, a leaf on it and a fork beside it, in a box of
// `size` pixels at (x, y).
void drawMark(cairo_t* cr, double x, double y, double size) {
  cairo_save(cr);
  cairo_translate(cr, x, y);
  cairo_scale(cr, size / 256.0, size / 256.0);

  cairo_pattern_t* tile = cairo_pattern_create_linear(0, 0, 0, 256);
  cairo_pattern_add_color_stop_rgb(tile, 0, 0.18, 0.72, 0.42);
  cairo_pattern_add_color_stop_rgb(tile, 1, 0.05, 0.45, 0.30);
  roundedRect(cr, 8, 8, 240, 240, 52);
  cairo_set_source(cr, tile);
  cairo_fill(cr);
  cairo_pattern_destroy(tile);

  // Plate: a white disc with an inner rim.
  cairo_arc(cr, 140, 132, 86, 0, 2 * M_PI);
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_fill(cr);
  cairo_arc(cr, 140, 132, 62, 0, 2 * M_PI);
  cairo_set_source_rgb(cr, 0.88, 0.95, 0.90);
  cairo_set_line_width(cr, 7);
  cairo_stroke(cr);

  // Leaf on the plate.
  cairo_move_to(cr, 110, 165);
  cairo_curve_to(cr, 105, 110, 140, 92, 178, 96);
  cairo_curve_to(cr, 182, 138, 156, 170, 110, 165);
  cairo_set_source_rgb(cr, 0.10, 0.60, 0.34);
  cairo_fill(cr);
  cairo_move_to(cr, 114, 160);
  cairo_line_to(cr, 170, 104);
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_set_line_width(cr, 5);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  cairo_stroke(cr);

  // Fork at the left.
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  cairo_set_line_width(cr, 9);
  for (double tx : {32.0, 46.0, 60.0}) {
    cairo_move_to(cr, tx, 52);
    cairo_line_to(cr, tx, 100);
  }
  cairo_stroke(cr);
  cairo_move_to(cr, 32, 100);
  cairo_curve_to(cr, 32, 124, 60, 124, 60, 100);
  cairo_stroke(cr);
  cairo_set_line_width(cr, 13);
  cairo_move_to(cr, 46, 118);
  cairo_line_to(cr, 46, 212);
  cairo_stroke(cr);
  cairo_restore(cr);
}

bool writeIcon(const std::string& folder, int size) {
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, size, size);
  cairo_t* cr = cairo_create(s);
  drawMark(cr, 0, 0, size);
  cairo_destroy(cr);
  std::string path = folder + "/icon-" + std::to_string(size) + ".png";
  bool ok = cairo_surface_write_to_png(s, path.c_str()) == CAIRO_STATUS_SUCCESS;
  cairo_surface_destroy(s);
  return ok;
}

void drawText(cairo_t* cr, const char* text, const char* font, double x, double y, double r, double g,
              double b) {
  PangoLayout* layout = pango_cairo_create_layout(cr);
  PangoFontDescription* desc = pango_font_description_from_string(font);
  pango_layout_set_font_description(layout, desc);
  pango_layout_set_text(layout, text, -1);
  cairo_move_to(cr, x, y);
  cairo_set_source_rgb(cr, r, g, b);
  pango_cairo_show_layout(cr, layout);
  pango_font_description_free(desc);
  g_object_unref(layout);
}

// 380 x 144, transparent outside a white rounded card with a green border: the mark, then the name.
bool writeLogo(const std::string& path) {
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 380, 144);
  cairo_t* cr = cairo_create(s);
  roundedRect(cr, 3, 3, 374, 138, 26);
  cairo_set_source_rgba(cr, 1, 1, 1, 0.96);
  cairo_fill_preserve(cr);
  cairo_set_source_rgb(cr, 0.10, 0.60, 0.34);
  cairo_set_line_width(cr, 4);
  cairo_stroke(cr);
  drawMark(cr, 20, 22, 100);
  drawText(cr, "Corvane", "DejaVu Sans Bold 30px", 136, 30, 0.05, 0.16, 0.42);
  drawText(cr, "Meal Planner", "DejaVu Sans 24px", 138, 76, 0.10, 0.55, 0.32);
  cairo_destroy(cr);
  bool ok = cairo_surface_write_to_png(s, path.c_str()) == CAIRO_STATUS_SUCCESS;
  cairo_surface_destroy(s);
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: make_art <icon folder> <logo file>\n");
    return 2;
  }
  for (int size : {256, 128, 64, 48, 32, 24, 16}) {
    if (!writeIcon(argv[1], size)) {
      std::fprintf(stderr, "make_art: cannot write icon %d into %s\n", size, argv[1]);
      return 1;
    }
  }
  if (!writeLogo(argv[2])) {
    std::fprintf(stderr, "make_art: cannot write %s\n", argv[2]);
    return 1;
  }
  return 0;
}
