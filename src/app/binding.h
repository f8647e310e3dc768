// The contract between the page's script calls and the native operations, free of any window code.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"

namespace corvane::app {

// What a bound call answers: status 0 with the JSON of the result, or -1 with the error text as a
// JSON string.
struct CallResult {
  int status = 0;
  std::string json;
};

// Handles one call: `argsJson` is the JSON array of the call's arguments as the page sent them.
// Called on one of the call workers; must be safe to run concurrently with other calls.
using CallHandler = std::function<CallResult(std::string_view argsJson)>;

struct BoundOperation {
  std::string name;
  CallHandler handler;
};

// A file chooser's filter: its name and glob patterns ("*.csv"), and the name of the "All files"
// filter beside it (in the interface language).
struct FileFilter {
  std::string name;
  std::vector<std::string> patterns;
  std::string allName = "All files";
};

// What the operations need from the desktop window, implemented by the GUI code and faked in tests.
class WindowHost {
 public:
  virtual ~WindowHost() = default;

  // Runs `job` on the UI thread (returns at once; the job runs later).
  virtual void RunOnUIThread(std::function<void()> job) = 0;

  // Shows the save-file dialog on the UI thread and waits for the answer: the chosen path, or the
  // CancelledError() when the user cancelled, or another error.
  virtual Result<std::string> SaveFileDialog(const std::string& title, const std::string& proposedName) = 0;

  // The same dialogs with a filter of their own (and "All files"); the open dialog answers an
  // existing file. The defaults, for windows that have no such dialog, answer an error.
  virtual Result<std::string> SaveFileDialogFiltered(const std::string& title,
                                                     const std::string& proposedName,
                                                     const FileFilter& filter) {
    (void)filter;
    return SaveFileDialog(title, proposedName);
  }
  virtual Result<std::string> OpenFileDialog(const std::string& title, const FileFilter& filter) {
    (void)title;
    (void)filter;
    return Fail("this window has no file dialog");
  }

  // Prints the page as it is now and waits until the print has ended: nothing when printed, the
  // CancelledError() when the user cancelled the print dialog, or another error. The default, for
  // windows that cannot print, answers an error.
  virtual Result<void> PrintPage() { return Fail("this window cannot print"); }

  // Starts revealing the main window (idempotent).
  virtual void StartReveal() = 0;

  // The page's answer to the window's close request: close now, hold the close while the page asks
  // the user, or keep the window open.
  enum class CloseAnswer { kClose, kWait, kStay };
  virtual void AnswerClose(CloseAnswer) {}
};

}  // namespace corvane::app
