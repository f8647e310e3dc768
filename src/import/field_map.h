// Which column fills which food field, in which unit: the fields an import can fill, the units of
// their values, the mapping guessed from a header row, and the reading of one cell.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"

namespace corvane::import {

enum class Unit { kNone, kKcal, kKJ, kG, kMg, kUg, kSodiumG, kSodiumMg };

// The command line's and the page's name of a unit ("kcal", "kJ", "g", "mg", "ug", "sodium-g",
// "sodium-mg"), and back ("µg" and "mcg" read as "ug"); nullopt for an unknown name.
std::string_view UnitName(Unit u);
std::optional<Unit> ParseUnit(std::string_view name);

enum class FieldKind { kName, kText, kNumber, kQuantity, kFlag, kNations };

// A food field an import can fill, by its page key.
struct ImportField {
  const char* key;
  FieldKind kind;
  std::vector<Unit> units;  // the units it takes, the default first; empty for texts and flags
};

// The eleven names, brand, notes, the eight nutrition values, default quantity, the mark of a
// checked food, the three diet flags and nation codes; also the columns of the CSV export.
std::span<const ImportField> ImportFields();
const ImportField* FindImportField(std::string_view key);

// One field filled from one column (0-based).
struct ColumnMap {
  std::string field;
  std::size_t column = 0;
  Unit unit = Unit::kNone;
  bool operator==(const ColumnMap&) const = default;
};

// The mapping guessed from a header row: each field from the first column whose header names it
// (common names in the ten interface languages and usual table headings, the unit read from the
// heading, "Energy (kJ)" giving kJ). A column of names fills the name of `namesLang` ("en", "de",
// ...). A column in kcal wins over one in kJ; otherwise each field and each column is used once.
std::vector<ColumnMap> GuessMapping(const std::vector<std::string>& header, std::string_view namesLang);

// "FIELD=COLUMN[:UNIT]" of the command line: COLUMN a header text or a 1-based column number.
Result<ColumnMap> ParseMapArgument(std::string_view arg, const std::vector<std::string>& header);

// How a cell read.
struct CellValue {
  double number = 0;
  bool trace = false;  // "tr", "trace", "-", "n/a": read as 0 and counted
};
// A number cell in `unit`, converted to the field's own unit (kcal, grams; salt from sodium × 2.5).
// Empty gives 0. A decimal comma is accepted. Fails with a reason when the text is no number.
Result<CellValue> ReadNumberCell(std::string_view cell, Unit unit);
// A yes/no cell: empty, "0", "no", "false" give false; "1", "yes", "true", "x" (and the same in the
// interface languages) give true; anything else fails.
Result<bool> ReadFlagCell(std::string_view cell);

}  // namespace corvane::import
