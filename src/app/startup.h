// Program entry: start-up log, command line, crash catch and the road the program takes.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "app/meta.h"
#include "base/error.h"

namespace corvane::app {

// What the desktop build adds to the portable entry point; both may be left empty.
struct Hooks {
  // Runs the GUI road with the --debug flag; without it the root command fails with a clear error.
  std::function<Result<void>(bool debug)> runGUI;
  // Shows the fatal report and returns once the user closed it; used for the window's own start
  // (no command on the command line) or when standard error is closed. Otherwise, and without it,
  // the message goes to standard error.
  std::function<void(const std::string& message)> reportFatal;
};

// The whole run: fixes `meta`, starts a fresh start-up log, runs the command line on `args` (the
// program path first) and catches a crash on this thread. Fails only when the command line failed.
Result<void> Execute(const Meta& meta, const std::vector<std::string>& args, const Hooks& hooks);

// Runs the program with the process's arguments and returns its exit status: 0, or 1 after an
// error (also written to standard error with the date and time in front).
int Main(int argc, char** argv, const Hooks& hooks = {});

// The argument list as the log shows it: ["a" "b\\c"], each text quoted with Go-style escapes.
std::string QuoteArgs(const std::vector<std::string>& args);

}  // namespace corvane::app
