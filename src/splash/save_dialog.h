// The save-file dialog (GTK file chooser in save mode) and its hand-over from a worker thread.
#pragma once

#include <gtk/gtk.h>

#include <functional>
#include <string>

#include "app/binding.h"
#include "base/error.h"

namespace corvane::splash {

// The longest file name the file system takes, in bytes.
inline constexpr size_t kMaxFileNameBytes = 255;

// `name` cut to at most `maxBytes` bytes at a character boundary, keeping its ending from the last dot
// ("_menu.txt" stays); unchanged when it fits.
std::string FitFileName(const std::string& name, size_t maxBytes = kMaxFileNameBytes);

// Shows the save dialog over `parent` (may be null) and waits for the user: the chosen path exactly as
// chosen (no extension added), or CancelledError() ("Cancelled", Errc::kCancelled). Offers "Text files"
// (*.txt) and "All files", asks before replacing a file, and leaves the process's working folder alone. UI
// thread only.
Result<std::string> RunSaveFileDialog(GtkWindow* parent, const std::string& title,
                                      const std::string& proposedName,
                                      const app::FileFilter& filter = {"Text files", {"*.txt"}});

// The open dialog: an existing local file, with `filter` and "All files"; CancelledError() when the
// user cancelled. UI thread only.
Result<std::string> RunOpenFileDialog(GtkWindow* parent, const std::string& title,
                                      const app::FileFilter& filter);

// The same from any other thread: hands the dialog to the UI thread through `runOnUI` and waits for its
// answer through a one-slot queue. When the job is dropped without running (the window is gone) the
// answer is an error instead of a wait forever. `parent` is read on the UI thread.
Result<std::string> SaveFileDialogFromWorker(const std::function<void(std::function<void()>)>& runOnUI,
                                             std::function<GtkWindow*()> parent, const std::string& title,
                                             const std::string& proposedName,
                                             const app::FileFilter& filter = {"Text files", {"*.txt"}});

// Any dialog the same way: `run` shows it on the UI thread (given the parent) and answers.
Result<std::string> FileDialogFromWorker(const std::function<void(std::function<void()>)>& runOnUI,
                                         std::function<GtkWindow*()> parent,
                                         std::function<Result<std::string>(GtkWindow*)> run);

}  // namespace corvane::splash
