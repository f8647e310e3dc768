// The pictures built into the program: the logo and the window icons (256 to 16 pixels).
#pragma once

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <string_view>

namespace corvane::splash {

// The icon sizes built in, largest first.
inline constexpr int kIconSizes[] = {256, 128, 64, 48, 32, 24, 16};

// Decodes PNG bytes; null when they are not a picture. The caller owns the result.
GdkPixbuf* DecodePng(std::string_view png);

// The 380 x 144 transparent logo; null when it cannot be decoded. The caller owns the result.
GdkPixbuf* LoadLogo();

// The window icons, largest first (for gtk_window_set_icon_list). Free with
// g_list_free_full(list, g_object_unref).
GList* LoadWindowIcons();

}  // namespace corvane::splash
