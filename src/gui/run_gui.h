// The GUI road: from the prerequisite check to the end of the window's message loop.
#pragma once

#include "base/error.h"

namespace corvane::gui {

// Runs on the process's first thread, which stays the UI thread. Returns when the main window has
// closed (no error), or the error of the step that failed after undoing what it had set up.
Result<void> RunGUI(bool debug);

}  // namespace corvane::gui
