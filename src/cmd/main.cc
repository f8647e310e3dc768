// Entry point of CorvaneMealPlanner: the portable program with the desktop window plugged in.
#include "app/meta.h"
#include "app/startup.h"
#include "gui/run_gui.h"
#include "splash/fatal_dialog.h"

int main(int argc, char** argv) {
  corvane::app::Hooks hooks;
  hooks.runGUI = corvane::gui::RunGUI;
  hooks.reportFatal = [](const std::string& message) {
    corvane::splash::ReportFatal(corvane::app::CurrentMeta().Name, message);
  };
  return corvane::app::Main(argc, argv, hooks);
}
