// The file name proposed when a menu is exported, and how the save dialog's answer is read.
#include "app/export_name.h"

#include <algorithm>
#include <cctype>

#include "base/trim.h"
#include "base/text.h"

namespace corvane::app {

std::string sanitizeExportFileName(std::string_view name) {
  std::string out = text::TrimSpace(name);
  if (out.empty()) return "menu";
  for (char& c : out) {
    if (std::string_view("<>:\"/\\|?*").find(c) != std::string_view::npos) c = '_';
  }
  out = std::string(TrimChars(out, " ."));
  return out.empty() ? "menu" : out;
}

std::string proposedExportFileName(std::string_view menuName) {
  std::string stem = sanitizeExportFileName(menuName);
  const size_t room = kMaxExportFileNameBytes - kExportNameSuffix.size();
  if (stem.size() > room) {
    size_t cut = room;
    // Step back over UTF-8 continuation bytes so no character is split.
    while (cut > 0 && (static_cast<unsigned char>(stem[cut]) & 0xC0) == 0x80) --cut;
    stem.resize(cut);
  }
  return stem + std::string(kExportNameSuffix);
}

bool isExportCancelled(std::string_view errorMessage) {
  std::string lower(errorMessage);
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return lower.find("cancel") != std::string::npos;
}

}  // namespace corvane::app
