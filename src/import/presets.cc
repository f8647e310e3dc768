// The built-in presets, read once from their JSON files.
#include "import/presets.h"

#include <algorithm>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "base/log.h"
#include "base/text.h"
#include "embed/embed.h"

CORVANE_EMBED_DECLARE(import_presets)

namespace corvane::import {
namespace {

using nlohmann::json;

// An unusable file gives nullopt instead of a half-filled preset, and Presets() then logs its path
// and goes on with the others.
std::optional<Preset> parsePreset(std::string_view data) {
  // With exceptions turned off, malformed JSON yields a discarded value, which the is_object test
  // turns away along with arrays and scalars.
  const json j = json::parse(data, nullptr, false);
  if (!j.is_object() || !j.contains("id") || !j.contains("map")) return std::nullopt;
  Preset p;
  p.id = j.value("id", "");
  p.name = j.value("name", p.id);
  p.source = j.value("source", "");
  p.names = j.value("names", "en");
  const std::string delimiter = j.value("delimiter", ",");
  const std::string quote = j.value("quote", "\"");
  // Only the first byte counts. An empty delimiter falls back to a comma, while an empty quote
  // means that the table uses none.
  p.delimiter = delimiter.empty() ? ',' : delimiter[0];
  p.quote = quote.empty() ? '\0' : quote[0];
  p.header = j.value("header", true);
  if (const auto shape = j.value("shape", json::object()); shape.is_object()) {
    p.columns = shape.value("columns", std::size_t{0});
    p.firstColumnCodes = shape.value("first_column", "") == "code";
    p.headings = shape.value("headings", std::vector<std::string>{});
  }
  for (const auto& e : j["map"]) {
    Preset::Entry entry;
    entry.field = e.value("field", "");
    entry.heading = e.value("heading", "");
    entry.column = e.value("column", std::size_t{0});
    entry.available = e.value("available", false);
    // One unknown field rejects the whole preset, so a preset that loads never has a silent gap in
    // its mapping.
    const ImportField* f = FindImportField(entry.field);
    if (f == nullptr) return std::nullopt;
    auto unit = ParseUnit(e.value("unit", ""));
    // When ParseUnit gives no unit, the first unit listed for the field stands in, or kNone for a
    // field without units.
    entry.unit = unit ? *unit : f->units.empty() ? Unit::kNone : f->units[0];
    p.map.push_back(std::move(entry));
  }
  return p;
}

std::string headingKey(std::string_view h) { return text::ToLower(text::TrimSpace(h)); }

}  // namespace

// The static is filled on the first call and never changed afterwards, so the pointers FindPreset
// hands out stay valid.
const std::vector<Preset>& Presets() {
  static const std::vector<Preset> presets = [] {
    std::vector<Preset> out;
    for (const auto& file : CORVANE_EMBED_BUNDLE(import_presets).Files()) {
      if (auto p = parsePreset(file.data)) {
        out.push_back(std::move(*p));
      } else {
        LogStartup(fmt::format("import preset {} is not readable; left out", file.path));
      }
    }
    std::ranges::sort(out, {}, &Preset::id);
    return out;
  }();
  return presets;
}

const Preset* FindPreset(std::string_view id) {
  for (const auto& p : Presets()) {
    if (p.id == id) return &p;
  }
  return nullptr;
}

Result<std::vector<ColumnMap>> PresetMapping(const Preset& preset, const std::vector<std::string>& header) {
  std::vector<ColumnMap> out;
  for (const auto& e : preset.map) {
    std::size_t column = e.column;
    if (!e.heading.empty()) {
      // headingKey is also the projection, so " Energy " in the file matches "energy" in the
      // preset. Of duplicate headings the first wins.
      auto it = std::ranges::find(header, headingKey(e.heading), headingKey);
      if (it == header.end())
        return Fail(fmt::format("preset {}: the file has no column headed \"{}\"", preset.id, e.heading));
      // Made 1-based like a column given by number, so both pass the same check: index 2 becomes 3
      // here and is stored as 2 again.
      column = static_cast<std::size_t>(it - header.begin()) + 1;
    }
    // Zero means that the entry gave neither heading nor column.
    if (column == 0 || column > header.size()) {
      return Fail(fmt::format("preset {}: {} is in column {}, but the file has {}", preset.id, e.field, column,
                              header.size()));
    }
    out.push_back({e.field, column - 1, e.unit, e.available});
  }
  return out;
}

bool PresetMatches(const Preset& preset, bool hasHeader, const std::vector<std::string>& header,
                   const std::vector<std::vector<std::string>>& rows) {
  // Headings, when listed, decide alone; the column count and the code column are then not looked
  // at.
  if (!preset.headings.empty()) {
    if (!hasHeader) return false;
    return std::ranges::all_of(preset.headings, [&](const std::string& h) {
      return std::ranges::find(header, headingKey(h), headingKey) != header.end();
    });
  }
  if (preset.columns != 0 && header.size() != preset.columns) return false;
  if (preset.firstColumnCodes) {
    std::vector<std::string> first;
    for (const auto& r : rows) {
      // Calling front() on an empty row would be undefined, so such rows are skipped.
      if (!r.empty()) first.push_back(r.front());
    }
    if (!LooksLikeCodes(first)) return false;
  }
  // A preset that describes no shape matches nothing; otherwise it would be offered for every
  // file.
  return preset.columns != 0 || preset.firstColumnCodes;
}

}  // namespace corvane::import
