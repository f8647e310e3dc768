// The desktop build's hooks: the GUI road over GTK and our web-view library, and the fatal report dialog.
#include "cmd/program_hooks.h"

#include <glib.h>

#include "app/meta.h"
#include "gui/run_gui.h"
#include "splash/fatal_dialog.h"

namespace corvane::cmd {
namespace {

// The desktop id of the installed program (packaging/example.corvane.MealPlanner.desktop). GTK
// would otherwise name the windows after however the program was started (argv[0]); with a fixed
// name the X11 window class (instance "example.corvane.MealPlanner", class the same with a capital
// first letter, as GDK makes it) and the Wayland app id match the launcher entry, so docks and
// task bars show the right icon whether the program came from the menu, /usr/bin or a build folder.
constexpr const char* kDesktopId = "example.corvane.MealPlanner";

}  // namespace

app::Hooks ProgramHooks() {
  // Before any GTK set-up, which takes the name from argv[0] only when none is set.
  g_set_prgname(kDesktopId);
  app::Hooks hooks;
  hooks.runGUI = gui::RunGUI;
  hooks.reportFatal = [](const std::string& message) {
    splash::ReportFatal(app::CurrentMeta().Name, message);
  };
  return hooks;
}

}  // namespace corvane::cmd
