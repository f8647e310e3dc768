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

Result<std::string> RunSaveFileDialog(GtkWindow* parent, const std::string& title,
                                      const std::string& proposedName) {
  GtkWidget* dialog =
      gtk_file_chooser_dialog_new(title.c_str(), parent, GTK_FILE_CHOOSER_ACTION_SAVE, "_Cancel",
                                  GTK_RESPONSE_CANCEL, "_Save", GTK_RESPONSE_ACCEPT, nullptr);
  GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
  gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
  gtk_file_chooser_set_local_only(chooser, TRUE);
  gtk_file_chooser_set_current_name(chooser, FitFileName(proposedName).c_str());

  GtkFileFilter* text = gtk_file_filter_new();
  gtk_file_filter_set_name(text, "Text files");
  gtk_file_filter_add_pattern(text, "*.txt");
  gtk_file_chooser_add_filter(chooser, text);
  GtkFileFilter* all = gtk_file_filter_new();
  gtk_file_filter_set_name(all, "All files");
  gtk_file_filter_add_pattern(all, "*");
  gtk_file_chooser_add_filter(chooser, all);

  const int response = gtk_dialog_run(GTK_DIALOG(dialog));
  char* chosen = response == GTK_RESPONSE_ACCEPT ? gtk_file_chooser_get_filename(chooser) : nullptr;
  gtk_widget_destroy(dialog);
  if (chosen == nullptr) return Fail(CancelledError());
  std::string path(chosen);
  g_free(chosen);
  return path;
}

Result<std::string> SaveFileDialogFromWorker(const std::function<void(std::function<void()>)>& runOnUI,
                                             std::function<GtkWindow*()> parent, const std::string& title,
                                             const std::string& proposedName) {
  using Answer = Result<std::string>;
  auto slot = std::make_shared<app::OneSlot<Answer>>();
  // Answers when the last copy of the job goes away; after the dialog ran its answer is already in.
  std::shared_ptr<void> dropped(
      nullptr, [slot](void*) { slot->Put(Fail("the window was closed before the save dialog could open")); });
  runOnUI([slot, dropped, parent = std::move(parent), title, proposedName] {
    slot->Put(RunSaveFileDialog(parent ? parent() : nullptr, title, proposedName));
  });
  dropped.reset();
  return slot->Take();
}

}  // namespace corvane::splash
