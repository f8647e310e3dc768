// The fatal report as a GTK message dialog, with the offer to open the install page.
#include "splash/fatal_dialog.h"

#include <gtk/gtk.h>

#include <cstdio>

#include "splash/art.h"

namespace corvane::splash {

void OpenUrl(const std::string& url) {
  // Spawns the handler and returns; the browser's fate is not ours to wait for.
  g_app_info_launch_default_for_uri(url.c_str(), nullptr, nullptr);
}

bool ShowFatalReport(const app::FatalReport& report, const std::function<void(const std::string&)>& open) {
  if (!gtk_init_check(nullptr, nullptr)) return false;
  if (GList* icons = LoadWindowIcons()) {
    gtk_window_set_default_icon_list(icons);
    g_list_free_full(icons, g_object_unref);
  }
  const bool offer = report.offer != app::InstallOffer::kNone;
  GtkWidget* dialog =
      gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, GTK_MESSAGE_ERROR,
                             offer ? GTK_BUTTONS_YES_NO : GTK_BUTTONS_OK, "%s", report.message.c_str());
  gtk_window_set_title(GTK_WINDOW(dialog), report.title.c_str());
  // GTK 3.24 no longer draws the message type's icon; put the error icon beside the text ourselves.
  GtkWidget* textArea = gtk_message_dialog_get_message_area(GTK_MESSAGE_DIALOG(dialog));
  if (GtkWidget* row = gtk_widget_get_parent(textArea); row != nullptr && GTK_IS_BOX(row)) {
    GtkWidget* icon = gtk_image_new_from_icon_name("dialog-error", GTK_ICON_SIZE_DIALOG);
    gtk_widget_set_valign(icon, GTK_ALIGN_START);
    gtk_box_pack_start(GTK_BOX(row), icon, FALSE, FALSE, 0);
    gtk_box_reorder_child(GTK_BOX(row), icon, 0);
    gtk_widget_show(icon);
  }
  gtk_window_set_keep_above(GTK_WINDOW(dialog), TRUE);
  gtk_window_set_position(GTK_WINDOW(dialog), GTK_WIN_POS_CENTER);
  gtk_window_present(GTK_WINDOW(dialog));
  const int answer = gtk_dialog_run(GTK_DIALOG(dialog));
  gtk_widget_destroy(dialog);
  while (gtk_events_pending()) gtk_main_iteration_do(FALSE);
  if (offer && answer == GTK_RESPONSE_YES && open) open(report.url);
  return true;
}

void ReportFatal(const std::string& productName, const std::string& message) {
  app::FatalReport report = app::BuildFatalReport(productName, message);
  if (!ShowFatalReport(report)) std::fprintf(stderr, "%s\n", report.message.c_str());
}

}  // namespace corvane::splash
