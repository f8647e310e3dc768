// The start-up log: one time-stamped entry per event in CorvaneMealPlanner.startup.log.
#pragma once

#include <string>
#include <string_view>

#include <fmt/printf.h>

namespace corvane {

// Appends "<local timestamp> <message>\n" with one write. Callable from any thread without a lock
// (the file is opened in append mode for each entry); never fails, a file that cannot be written
// is skipped silently.
void LogStartup(std::string_view message);

// LogStartup with a printf-style format ("execute error: %s"). A bad format logs the format itself.
template <class... Args>
void LogStartupf(std::string_view format, const Args&... args) {
  std::string message;
  try {
    message = fmt::sprintf(format, args...);
  } catch (const std::exception&) {
    message = std::string(format);
  }
  LogStartup(message);
}

// Empties the log and writes the "=== start ===" entry; a failure is ignored.
void ResetStartupLog();

// The log's path: next to the running executable, else in the temporary folder.
std::string startupLogPath();

// The local time as "2026-07-19 02:04:33.250", as entries carry it.
std::string LogTimestamp();

}  // namespace corvane
