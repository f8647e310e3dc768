// Evidence of a crash: the stack where the exception being handled was thrown, and a last log
// entry when a fatal signal ends the process.
#pragma once

#include <string>

namespace corvane::app {

// The message of the exception being handled (its type when it carries none). Call inside a catch.
std::string DescribeCurrentException();

// The stack at the most recent throw on the calling thread, one frame per line (best effort:
// names of functions the program exports, addresses otherwise).
std::string LastThrowStackTrace();

// On SIGSEGV, SIGBUS, SIGFPE, SIGILL and SIGABRT: append a "panic: fatal signal ..." entry with the
// stack to the start-up log and let the signal end the process. Call once from the main thread.
void InstallFatalSignalHandlers();

}  // namespace corvane::app
