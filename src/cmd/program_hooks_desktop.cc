// The desktop build's hooks: the GUI road over GTK and our web-view library.
#include "cmd/program_hooks.h"

#include "gui/run_gui.h"

namespace corvane::cmd {

app::Hooks ProgramHooks() {
  app::Hooks hooks;
  hooks.runGUI = gui::RunGUI;
  return hooks;
}

}  // namespace corvane::cmd
