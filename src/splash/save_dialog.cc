// The save-file dialog (GTK file chooser in save mode) and its hand-over from a worker thread.
#include "splash/save_dialog.h"

#include <memory>

#include "app/one_slot.h"

namespace corvane::splash {

std::string FitFileName(const std::string& name, size_t maxBytes) {
  if (name.size() <= maxBytes) return name;
  size_t dot = name.rfind('.');
  // Keep "_menu.txt": from the underscore before the extension when there is one close to it.
  size_t keepFrom = dot == std::string::npos ? name.size() : dot;
  size_t underscore = keepFrom == 0 ? std::string::npos : name.rfind('_', keepFrom - 1);
  if (underscore != std::string::npos && keepFrom - underscore <= 16) keepFrom = underscore;
  std::string ending = name.substr(keepFrom);
  if (ending.size() >= maxBytes) ending.clear();
  size_t cut = maxBytes - ending.size();
  // Back up to the start of a UTF-8 character.
  while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) --cut;
  return name.substr(0, std::min(cut, keepFrom)) + ending;
}

namespace {

// The folder of the last file chosen in a save dialog; empty until one was chosen. Touched on the UI
// thread only, for the life of the process.
std::string& lastSaveFolder() {
  static std::string folder;
  return folder;
}

// Where a save dialog starts: the folder last saved into while it still exists, else the user's
// documents folder (XDG), else the home folder; never the process's working folder.
std::string saveStartFolder() {
  const std::string& last = lastSaveFolder();
  if (!last.empty() && g_file_test(last.c_str(), G_FILE_TEST_IS_DIR)) return last;
  const char* documents = g_get_user_special_dir(G_USER_DIRECTORY_DOCUMENTS);
  if (documents != nullptr && g_file_test(documents, G_FILE_TEST_IS_DIR)) return documents;
  return g_get_home_dir();
}

// Adds `filter` and "All files" to the chooser, `filter` chosen.
void addFilters(GtkFileChooser* chooser, const app::FileFilter& filter) {
  GtkFileFilter* own = gtk_file_filter_new();
  gtk_file_filter_set_name(own, filter.name.c_str());
  for (const auto& p : filter.patterns) gtk_file_filter_add_pattern(own, p.c_str());
  gtk_file_chooser_add_filter(chooser, own);
  GtkFileFilter* all = gtk_file_filter_new();
  gtk_file_filter_set_name(all, filter.allName.empty() ? "All files" : filter.allName.c_str());
  gtk_file_filter_add_pattern(all, "*");
  gtk_file_chooser_add_filter(chooser, all);
}

// Runs the dialog and answers the chosen file, or CancelledError().
Result<std::string> runChooser(GtkWidget* dialog) {
  GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
  const int response = gtk_dialog_run(GTK_DIALOG(dialog));
  char* chosen = response == GTK_RESPONSE_ACCEPT ? gtk_file_chooser_get_filename(chooser) : nullptr;
  gtk_widget_destroy(dialog);
  if (chosen == nullptr) return Fail(CancelledError());
  std::string path(chosen);
  g_free(chosen);
  return path;
}

}  // namespace

Result<std::string> RunOpenFileDialog(GtkWindow* parent, const std::string& title,
                                      const app::FileFilter& filter) {
  GtkWidget* dialog =
      gtk_file_chooser_dialog_new(title.c_str(), parent, GTK_FILE_CHOOSER_ACTION_OPEN, "_Cancel",
                                  GTK_RESPONSE_CANCEL, "_Open", GTK_RESPONSE_ACCEPT, nullptr);
  GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
  gtk_file_chooser_set_local_only(chooser, TRUE);
  addFilters(chooser, filter);
  return runChooser(dialog);
}

Result<std::string> RunSaveFileDialog(GtkWindow* parent, const std::string& title,
                                      const std::string& proposedName, const app::FileFilter& filter) {
  GtkWidget* dialog =
      gtk_file_chooser_dialog_new(title.c_str(), parent, GTK_FILE_CHOOSER_ACTION_SAVE, "_Cancel",
                                  GTK_RESPONSE_CANCEL, "_Save", GTK_RESPONSE_ACCEPT, nullptr);
  GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
  gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
  gtk_file_chooser_set_local_only(chooser, TRUE);
  gtk_file_chooser_set_current_folder(chooser, saveStartFolder().c_str());
  gtk_file_chooser_set_current_name(chooser, FitFileName(proposedName).c_str());

  addFilters(chooser, filter);
  auto chosen = runChooser(dialog);
  if (chosen) {
    gchar* folder = g_path_get_dirname(chosen->c_str());
    lastSaveFolder() = folder;
    g_free(folder);
  }
  return chosen;
}

Result<std::string> SaveFileDialogFromWorker(const std::function<void(std::function<void()>)>& runOnUI,
                                             std::function<GtkWindow*()> parent, const std::string& title,
                                             const std::string& proposedName, const app::FileFilter& filter) {
  return FileDialogFromWorker(runOnUI, std::move(parent), [title, proposedName, filter](GtkWindow* p) {
    return RunSaveFileDialog(p, title, proposedName, filter);
  });
}

Result<std::string> FileDialogFromWorker(const std::function<void(std::function<void()>)>& runOnUI,
                                         std::function<GtkWindow*()> parent,
                                         std::function<Result<std::string>(GtkWindow*)> run) {
  using Answer = Result<std::string>;
  auto slot = std::make_shared<app::OneSlot<Answer>>();
  // Answers when the last copy of the job goes away; after the dialog ran its answer is already in.
  std::shared_ptr<void> dropped(
      nullptr, [slot](void*) { slot->Put(Fail("the window was closed before the file dialog could open")); });
  runOnUI([slot, dropped, parent = std::move(parent), run = std::move(run)] {
    slot->Put(run(parent ? parent() : nullptr));
  });
  dropped.reset();
  return slot->Take();
}

}  // namespace corvane::splash
