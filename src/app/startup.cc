// Program entry: start-up log, command line and the road the program takes.
#include "app/startup.h"

namespace corvane::app {

int Main(int, char**) { return 0; }

}  // namespace corvane::app
