// The file name proposed when a menu is exported.
#include "app/export_name.h"

#include "base/text.h"
#include "base/trim.h"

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

}  // namespace corvane::app
