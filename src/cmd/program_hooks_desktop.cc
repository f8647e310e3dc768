// The desktop build's hooks: the GUI road over GTK and our web-view library, and the fatal report dialog.
#include "cmd/program_hooks.h"

#include <gdk/gdk.h>
#include <glib.h>

#include "app/meta.h"
#include "gui/run_gui.h"
#include "splash/fatal_dialog.h"

namespace corvane::cmd {
namespace {

// The desktop id of the installed program (packaging/example.corvane.MealPlanner.desktop). GTK
// would otherwise name the windows after however the program was started (argv[0]); with a fixed
// name the X11 window class and the Wayland app id match the launcher entry, so docks and task
// bars show the right icon whether the program came from the menu, /usr/bin or a build folder.
constexpr const char* kDesktopId = "example.corvane.MealPlanner";

}  // namespace

app::Hooks ProgramHooks() {
  // Before any GTK set-up, which reads both names when it opens the display.
  g_set_prgname(kDesktopId);
  gdk_set_program_class(kDesktopId);
  app::Hooks hooks;
  hooks.runGUI = gui::RunGUI;
  hooks.reportFatal = [](const std::string& message) {
    splash::ReportFatal(app::CurrentMeta().Name, message);
  };
  return hooks;
}

}  // namespace corvane::cmd
