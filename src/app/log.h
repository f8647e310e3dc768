// The start-up log: one time-stamped line per event in CorvaneMealPlanner.startup.log.
#pragma once

#include <string_view>

namespace corvane::app {

// Appends "<local timestamp> <message>" as one line. Callable from any thread; never fails.
void LogStartup(std::string_view message);

}  // namespace corvane::app
