// The splash screen: a topmost window with a dark blue gradient, the logo and a loading line.
#pragma once

#include <gtk/gtk.h>

#include <functional>
#include <string>
#include <string_view>

namespace corvane::splash {

// "Loading <trimmed title>...", or "Loading..." for a blank title.
std::string SplashText(std::string_view title);

// Shows the splash screen with client size (width, height) and its outer top-left corner at (x, y) (a
// negative coordinate is centred on the primary screen), painted before this returns. It has a title
// bar, no taskbar entry, and stays above other windows until closed. Returns the close operation: only
// its first call acts. UI thread only; the splash's state is owned by that thread.
std::function<void()> ShowStartupSplashPlaced(const std::string& title, int x, int y, int width, int height);

// The splash window while it is open, else null (for tests and screenshots).
GtkWindow* CurrentSplashWindow();

}  // namespace corvane::splash
