// The desktop build's hooks: the GUI road over GTK and our web-view library, and the fatal report dialog.
#include "cmd/program_hooks.h"

#include "app/meta.h"
#include "gui/run_gui.h"
#include "splash/fatal_dialog.h"

namespace corvane::cmd {

app::Hooks ProgramHooks() {
  app::Hooks hooks;
  hooks.runGUI = gui::RunGUI;
  hooks.reportFatal = [](const std::string& message) {
    splash::ReportFatal(app::CurrentMeta().Name, message);
  };
  return hooks;
}

}  // namespace corvane::cmd
