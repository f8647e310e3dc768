// Program entry: start-up log, command line and the road the program takes.
#pragma once

namespace corvane::app {

// Runs the program with the process's arguments and returns its exit status.
int Main(int argc, char** argv);

}  // namespace corvane::app
