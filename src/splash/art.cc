// The pictures built into the program: the logo and the window icons (256 to 16 pixels).
#include "splash/art.h"

#include <fmt/format.h>

#include "embed/embed.h"

CORVANE_EMBED_DECLARE(splash_art)

namespace corvane::splash {

GdkPixbuf* DecodePng(std::string_view png) {
  GdkPixbufLoader* loader = gdk_pixbuf_loader_new_with_type("png", nullptr);
  if (loader == nullptr) return nullptr;
  GdkPixbuf* out = nullptr;
  bool ok = gdk_pixbuf_loader_write(loader, reinterpret_cast<const guchar*>(png.data()), png.size(), nullptr);
  // close() must run even after a failed write, or the loader complains when it is freed.
  ok = gdk_pixbuf_loader_close(loader, nullptr) && ok;
  if (ok) {
    out = gdk_pixbuf_loader_get_pixbuf(loader);
    if (out != nullptr) g_object_ref(out);
  }
  g_object_unref(loader);
  return out;
}

GdkPixbuf* LoadLogo() {
  auto png = CORVANE_EMBED_BUNDLE(splash_art).Find("logo.png");
  return png ? DecodePng(*png) : nullptr;
}

GList* LoadWindowIcons() {
  GList* icons = nullptr;
  for (int size : kIconSizes) {
    auto png = CORVANE_EMBED_BUNDLE(splash_art).Find(fmt::format("icon-{}.png", size));
    GdkPixbuf* icon = png ? DecodePng(*png) : nullptr;
    if (icon != nullptr) icons = g_list_append(icons, icon);
  }
  return icons;
}

}  // namespace corvane::splash
