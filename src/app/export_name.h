// The file name proposed when a menu is exported.
#pragma once

#include <string>
#include <string_view>

namespace corvane::app {

// The ending of every proposed export file name.
inline constexpr std::string_view kExportNameSuffix = "_menu.txt";

// The longest proposed file name in bytes: the longest file name the file systems here accept.
inline constexpr size_t kMaxExportFileNameBytes = 255;

// The menu name fit for a file name: trimmed, each of < > : " / \ | ? * replaced by "_", blanks and
// dots removed from both ends; "menu" when nothing is left.
std::string sanitizeExportFileName(std::string_view name);

// sanitizeExportFileName of the menu name followed by "_menu.txt", the name part cut at a character
// boundary so that the whole fits kMaxExportFileNameBytes.
std::string proposedExportFileName(std::string_view menuName);

}  // namespace corvane::app
