// The bridge's menu export: the text table of a menu saved to a file the user picks.
#include "app/api_result.h"
#include "app/bridge.h"
#include "app/export_name.h"
#include "base/fileio.h"
#include "base/text.h"
#include "export/menu_text.h"

namespace corvane::app {

namespace {
constexpr char kExportDialogTitle[] = "Save menu export";
}  // namespace

std::string Bridge::ExportMenu(const std::string& name) {
  std::string text, proposed;
  {
    std::lock_guard lock(mu_);
    if (auto loaded = refreshLocked(); !loaded) return GenericError(loaded.error().message);
    models::Menu* menu = findMenuLocked(name);
    if (menu == nullptr) return APIError(errkey::kMenuNotFound, {{"name", name}});
    if (window() == nullptr) return APIError(errkey::kNoWindowAvailable);
    text = exporttext::ExportMenuToText(*menu);
    proposed = proposedExportFileName(menu->Name);
  }
  // No lock while the dialog is open: other calls go on while the user picks a file.
  WindowHost* host = window();
  if (host == nullptr) return APIError(errkey::kNoWindowAvailable);
  auto chosen = host->SaveFileDialog(kExportDialogTitle, proposed);
  std::string path = chosen ? *chosen : std::string();
  if (text::TrimSpace(path).empty()) {
    if (chosen || chosen.error().IsCancelled()) return std::string(kResultCancelled);
    return GenericError(chosen.error().message);
  }
  if (auto written = WriteFileAtomic(path, text, 0644); !written)
    return GenericError(written.error().message);
  return std::string(kResultOKPrefix) + path;
}

}  // namespace corvane::app
