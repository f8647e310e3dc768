// Host window, splash screen and placement steps of the GUI road, over the GTK windows of src/splash.
#include "gui/window_steps.h"

#include <gtk/gtk.h>

#include <fmt/format.h>

#include "app/meta.h"
#include "app/prereq.h"
#include "apppaths/paths.h"
#include "base/log.h"
#include "splash/host_window.h"
#include "splash/splash_screen.h"
#include "splash/window_ops.h"
#include "state/repository.h"
#include "state/settings_keys.h"
#include "windowgeom/placement.h"

namespace corvane::gui {
namespace {

// GTK is set up on the UI thread before the first window; false when there is no display (then the
// window steps do nothing and creating the web view reports the failure).
bool gtkReady() {
  static const bool ready = gtk_init_check(nullptr, nullptr);
  return ready;
}

GtkWindow* asWindow(void* window) {
  return window != nullptr && GTK_IS_WINDOW(window) ? GTK_WINDOW(window) : nullptr;
}

}  // namespace

Result<void> EnsureNativeWebViewDeps() { return app::ensureNativeWebViewDeps(); }

WorkArea CursorMonitorWorkArea() {
  if (!gtkReady()) return {0, 0, state::kDefaultWindowWidth, state::kDefaultWindowHeight};
  windowgeom::WorkArea area = splash::CursorMonitorWorkArea();
  return {area.Left, area.Top, area.Width, area.Height};
}

WindowPlacement FitSavedPlacement(const WorkArea& area) {
  // An unknown settings path reads as no saved placement: the defaults apply.
  state::SettingsObject saved;
  if (auto path = apppaths::SettingsFilePath()) saved = state::Repository(*path).LoadState();
  windowgeom::Placement fitted =
      windowgeom::FitInWorkArea(windowgeom::FromState(saved), {area.x, area.y, area.width, area.height});
  return {fitted.X, fitted.Y, fitted.Width, fitted.Height};
}

std::function<void()> ShowStartupSplashPlaced(const WindowPlacement& placement) {
  if (!gtkReady()) return nullptr;
  return splash::ShowStartupSplashPlaced(app::CurrentMeta().Name, placement.x, placement.y, placement.width,
                                         placement.height);
}

void* CreateWebViewHostWindowPlaced(const WindowPlacement& placement, std::function<void()>* close) {
  if (!gtkReady()) return nullptr;
  splash::HostWindow host = splash::CreateWebViewHostWindowPlaced(
      app::CurrentMeta().Name, placement.x, placement.y, placement.width, placement.height);
  // The web view ends its own loop when its window is destroyed.
  splash::SetHostDestroyedHandler([] {});
  if (close != nullptr) *close = host.close;
  return host.window;
}

void InstallHostCloseHook() {
  splash::SetHostCloseHandler([](GtkWindow* window) {
    LogStartup("host WM_CLOSE");
    PersistWindowPlacement(window);
  });
}

void SetWindowClientPlacement(void* window, const WindowPlacement& placement) {
  GtkWindow* target = asWindow(window);
  splash::SetWindowClientPlacement(target, placement.x, placement.y, placement.width, placement.height);
  splash::resizeWebViewHostChildren(target);
}

void ShowNativeWindow(void* window) { splash::ShowNativeWindow(asWindow(window)); }

void PersistWindowPlacement(void* window) {
  auto current = splash::GetWindowClientPlacement(asWindow(window));
  if (!current) return;
  auto path = apppaths::SettingsFilePath();
  if (!path) return;
  state::Repository repository(*path, [](const std::string& line) { LogStartup(line); });
  windowgeom::PersistWindowPlacement(&repository, current);
}

}  // namespace corvane::gui
