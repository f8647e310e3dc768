// A menu as a plain-text table in English: one row per meal line, then the day's totals.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "models/menu.h"

namespace corvane::exporttext {

// The table: UTF-8, lines of 159 characters joined by line feeds, a line feed after the last line.
// Lines whose food is not in the menu's snapshot are left out. Never fails.
std::string ExportMenuToText(const models::Menu& menu);

// "+------------+---...+": a dash per character of each column.
std::string lineSep();

// "|" then each cell and "|"; missing cells are empty.
std::string writeRow(const std::vector<std::string>& cells, const std::array<bool, 10>& rightAligned);

// `text` cut to `width` characters (code points) and padded with blanks on the right, or on the left
// when `right`.
std::string formatCell(std::string_view text, std::size_t width, bool right);

}  // namespace corvane::exporttext
