// Entry point of CorvaneMealPlanner: the portable program with this build's desktop hooks.
#include "app/startup.h"
#include "cmd/program_hooks.h"

int main(int argc, char** argv) { return corvane::app::Main(argc, argv, corvane::cmd::ProgramHooks()); }
