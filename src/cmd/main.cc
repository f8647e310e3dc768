// Entry point of CorvaneMealPlanner: the portable program with the desktop window plugged in.
#include "app/startup.h"
#include "gui/run_gui.h"

int main(int argc, char** argv) {
  corvane::app::Hooks hooks;
  hooks.runGUI = corvane::gui::RunGUI;
  return corvane::app::Main(argc, argv, hooks);
}
