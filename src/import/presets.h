// Presets for the food tables users bring most: how the table is read and which column fills which
// field, kept as small data files (src/import/presets/*.json) built into the program.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "base/error.h"
#include "import/csv_source.h"
#include "import/field_map.h"

namespace corvane::import {

struct Preset {
  std::string id, name, source, names;
  char delimiter = ',';
  char quote = '"';  // '\0': none
  bool header = true;
  // The shape a file must have to be offered the preset: a column count and a first column of codes
  // (a file without a header), or headings it holds.
  std::size_t columns = 0;
  bool firstColumnCodes = false;
  std::vector<std::string> headings;
  struct Entry {
    std::string field, heading;
    std::size_t column = 0;  // 1-based; 0 when given by heading
    Unit unit = Unit::kNone;
    bool available = false;
  };
  std::vector<Entry> map;
};

// Every built-in preset, in id order.
const std::vector<Preset>& Presets();
const Preset* FindPreset(std::string_view id);

// The preset's mapping for a file with `header` (headings, or "1", "2", ... without one); fails
// naming a heading the file lacks.
Result<std::vector<ColumnMap>> PresetMapping(const Preset& preset, const std::vector<std::string>& header);

// Whether a file of this shape is one the preset reads: `hasHeader`, its header and first rows.
bool PresetMatches(const Preset& preset, bool hasHeader, const std::vector<std::string>& header,
                   const std::vector<std::vector<std::string>>& rows);

}  // namespace corvane::import
