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

// kId: the food's id (an exported file's first column); kCode: a text kept as written (a table's
// code of the food, "01009"); kPercent: a share in percent where an empty cell is "not measured".
enum class FieldKind { kName, kText, kNumber, kQuantity, kFlag, kNations, kId, kCode, kPercent };

// A food field an import can fill, by its page key.
struct ImportField {
  const char* key;
  FieldKind kind;
  std::vector<Unit> units;  // the units it takes, the default first; empty for texts and flags
};

// The id, the eleven names, brand, notes, the eight nutrition values, default quantity, the mark of a
// checked food, the three diet flags, nation codes, the source table, the code in it and the refuse
// percentage; also the columns of the CSV export.
std::span<const ImportField> ImportFields();
const ImportField* FindImportField(std::string_view key);

// One field filled from one column (0-based).
struct ColumnMap {
  std::string field;
  std::size_t column = 0;
  Unit unit = Unit::kNone;
  // On total_carbs: the column gives available carbohydrate (without fibre), so the fibre value of
  // the row is added to it and the stored carbohydrate keeps its meaning (fibre included).
  bool available = false;
  bool operator==(const ColumnMap&) const = default;
};

// The mapping guessed from a header row: each field from the first column whose header names it
// (common names in the ten interface languages and usual table headings, the unit read from the
// heading, "Energy (kJ)" giving kJ). A column of names fills the name of `namesLang` ("en", "de",
// ...). A column in kcal wins over one in kJ; otherwise each field and each column is used once.
std::vector<ColumnMap> GuessMapping(const std::vector<std::string>& header, std::string_view namesLang);

// The language the names column's heading is in ("de" for "Lebensmittel"); "en" for English
// headings and when no heading names the names.
std::string GuessNamesLanguage(const std::vector<std::string>& header);

// Whether the cells look like a table's codes: short (at most 12 characters), letters and digits
// with at least one digit, all different. Such a column is never the names.
bool LooksLikeCodes(const std::vector<std::string>& cells);

// The mapping of a file without a header, from its first rows: the first column of codes gives
// source_code, the first column of words the names in `namesLang`; the numbers are left to the user.
std::vector<ColumnMap> GuessMappingFromCells(const std::vector<std::vector<std::string>>& rows,
                                             std::string_view namesLang);

// `map` (from headings) with a names column that holds codes moved to source_code, and the names
// taken from the next column of words, judged by the first `rows`.
void FixCodeColumns(std::vector<ColumnMap>& map, const std::vector<std::vector<std::string>>& rows);

// "FIELD=COLUMN[:UNIT]" of the command line: COLUMN a header text or a 1-based column number;
// "total_carbs=COLUMN:available" (alone or after a unit) marks carbohydrate without fibre.
Result<ColumnMap> ParseMapArgument(std::string_view arg, const std::vector<std::string>& header);

// How a cell read.
struct CellValue {
  double number = 0;
  bool trace = false;  // "tr", "trace", "-", "n/a": read as 0 and counted
};
// How a column writes its numbers. kComma: "1.234,5" (a dot groups thousands); kDot: "1,234.5";
// kAuto: a lone comma is a decimal comma, a comma beside a dot groups thousands.
enum class DecimalStyle { kAuto, kComma, kDot };
// What a cell tells of its column's style: kComma for "3,5" or "1.234,5", kDot for "3.5" or
// "1,234.5", kAuto when it could be either ("1.200", "1,200", "12").
DecimalStyle DecimalStyleOf(std::string_view cell);
// A number cell in `unit`, converted to the field's own unit (kcal, grams; salt from sodium × 2.5).
// Empty gives 0; "-0" gives 0. Fails with a reason when the text is no number, or is no number in
// the column's `style` ("1.2" in a column of decimal commas).
Result<CellValue> ReadNumberCell(std::string_view cell, Unit unit, DecimalStyle style = DecimalStyle::kAuto);
// A yes/no cell: empty, "0", "no", "false" give false; "1", "yes", "true", "x" (and the same in the
// interface languages) give true; anything else fails.
Result<bool> ReadFlagCell(std::string_view cell);

}  // namespace corvane::import
