// The bridge's menu export: the text table of a menu saved to a file the user picks.
#include "app/api_result.h"
#include "app/bridge.h"
#include "app/export_name.h"
#include "base/fileio.h"
#include "base/text.h"
#include "export/energy_split.h"
#include "export/menu_text.h"
#include "i18n/catalog.h"

namespace corvane::app {

namespace {
// The texts of the export in the interface language (English where a text is missing): the split
// line's words and the save dialog's title and filters.
struct ExportWords {
  exporttext::SplitLineWords split;
  std::string title = "Save menu export";
  FileFilter filter{"Text files", {"*.txt"}};
};

ExportWords exportWords(const std::string& language) {
  ExportWords words;
  const auto strings = i18n::GetUIStrings(nlohmann::json(language), "");
  auto take = [&strings](const char* id, std::string& into) {
    if (auto it = strings.find(id); it != strings.end() && !it->second.empty()) into = it->second;
  };
  take("nutrition.splitLine", words.split.line);
  take("nutrition.percent", words.split.percent);
  take("export.dialogTitle", words.title);
  take("export.filterText", words.filter.name);
  take("export.filterAll", words.filter.allName);
  return words;
}
}  // namespace

std::string Bridge::ExportMenu(const std::string& name) {
  std::string text, proposed;
  const ExportWords words = exportWords(uiDisplayLang());
  {
    std::lock_guard lock(mu_);
    if (auto loaded = refreshLocked(); !loaded) return GenericError(loaded.error().message);
    models::Menu* menu = findMenuLocked(name);
    if (menu == nullptr) return APIError(errkey::kMenuNotFound, {{"name", name}});
    if (window() == nullptr) return APIError(errkey::kNoWindowAvailable);
    text = exporttext::ExportMenuToText(*menu);
    // The table is English; the energy split below it is one line in the interface language.
    if (std::string split = exporttext::EnergySplitLine(*menu, words.split); !split.empty())
      text += split + "\n";
    proposed = proposedExportFileName(menu->Name);
  }
  // No lock while the dialog is open: other calls go on while the user picks a file.
  WindowHost* host = window();
  if (host == nullptr) return APIError(errkey::kNoWindowAvailable);
  auto chosen = host->SaveFileDialogFiltered(words.title, proposed, words.filter);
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
