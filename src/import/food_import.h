// The import of a food table: a preview, the import itself (or its dry run) as one batch that is
// recorded in the data folder, and the undo of the last batch.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/error.h"
#include "import/csv_source.h"
#include "import/field_map.h"
#include "import/presets.h"
#include "nations/nations.h"
#include "storage/file_remover.h"
#include "storage/store.h"

namespace corvane::import {

// The record of the last import in the data folder: a journal of JSON lines, the first naming the
// file and time, then one line per chunk of foods, each written before the foods it names. An older
// version's record (one JSON object) is still undone when no journal is there.
inline constexpr char kJournalFileName[] = "CorvaneMealPlanner.import.journal";
inline constexpr char kBatchFileName[] = "CorvaneMealPlanner.import.json";
// Rows shown in a preview; skipped rows and foods without energy listed in a summary.
inline constexpr std::size_t kPreviewRows = 20;
inline constexpr std::size_t kListedSkips = 10;

struct ImportOptions {
  ReaderOptions reader;                       // delimiter and quote; what is left open is detected
  std::optional<bool> header;                 // nullopt: detected from the first lines
  std::optional<std::vector<ColumnMap>> map;  // nullopt: GuessMapping
  std::vector<std::string> nations;           // codes given to every food (numeric or letters)
  std::string namesLang;                      // the names column's language; "": proposed from the headings
  std::string fileLang = "en";                // the language the food files are named in
  std::string source;                         // the table's short name, given to every food
  std::string preset;  // a preset's id: its reader settings, source and mapping where these leave them open
  bool updateSameName = false;  // a row whose name and brand are a food's updates that food
  bool keepNoEnergy = false;    // rows without an energy value are imported, not skipped
  bool sentenceCase = false;    // names in capitals become sentence case
  std::vector<std::string> workingNations;  // to count the foods the page will not show; empty: none
  bool dryRun = false;
};

struct SkippedRow {
  std::int64_t line = 0;
  std::string reason;  // in English
  std::string key;     // the interface string of the reason ("import.skip.notNumber")
  std::map<std::string, std::string> args;  // its placeholders
};

struct NamedFood {
  std::int64_t line = 0;  // 0: not from a row
  std::string id, name;
};

struct ImportSummary {
  std::size_t added = 0, updated = 0, unchanged = 0, skipped = 0, traces = 0;
  std::vector<SkippedRow> firstSkipped;           // at most kListedSkips
  std::map<std::string, std::size_t> notMeasured;  // empty cells per mapped value field
  std::size_t noEnergy = 0;                       // rows with no energy value
  std::vector<std::string> noEnergyNames;         // the first kListedSkips of them
  std::vector<NamedFood> sameName;     // updates found by name (update_same_name), each one
  std::vector<NamedFood> changedSince;  // foods changed by someone else meanwhile: left as they are
  std::size_t hidden = 0;               // foods written that no working nation shows
  std::vector<std::string> hiddenNations;
  std::vector<ColumnMap> map;  // the mapping used
  bool cancelled = false;
  bool wrote = false;   // a food file was written
  std::string stopped;  // a read error that ended the import early; the rows before it went in
  nlohmann::json ToJson() const;
};

struct ImportPreview {
  char delimiter = ',';
  char quote = '"';  // '\0': none
  bool hasHeader = true;
  TextEncoding encoding = TextEncoding::kUTF8;
  std::vector<std::string> header;  // without a header row: "1", "2", ...
  std::vector<std::vector<std::string>> rows;  // the first kPreviewRows
  std::vector<ColumnMap> guessed;
  std::string namesLang;  // the names language proposed
  std::vector<std::pair<std::string, std::string>> presets;  // id and name of each preset that fits
  nlohmann::json ToJson() const;
};

// Shared between a running import and whoever watches it: any thread may read or set these.
struct ImportProgress {
  std::atomic<std::uint64_t> bytesRead{0}, totalBytes{0};
  std::atomic<std::size_t> rows{0};
  std::atomic<bool> cancel{false};
};

// Whether a first row is a header: none of its cells is a number (a data row of a food table holds
// its values; `next`, the rows after it, are for finer rules).
bool LooksLikeHeader(const std::vector<std::string>& first, const std::vector<std::vector<std::string>>& next);

// `opts` with what its preset gives where `opts` leaves it open (delimiter, quote, header, source,
// names language); fails on an unknown preset.
Result<ImportOptions> WithPreset(ImportOptions opts);

// The header, the first rows and the guessed mapping of the file (the preset's, when one is given),
// read as `opts` says (reader, header, names language; opts.namesLang empty proposes one from the
// headings), and the presets whose shape fits the file.
Result<ImportPreview> PreviewImport(const std::string& path, const ImportOptions& opts);

// Checks `nationCodes` against `nations` and gives their numeric codes; fails naming an unknown one.
Result<std::vector<std::string>> ResolveNations(const std::vector<std::string>& nationCodes,
                                                const nations::Catalog& nations);

// Imports the rows of `path` into the store. Each row becomes a new food through the editor's rules
// (names cleaned, limits checked, a fresh id, the file named in opts.fileLang), unless it finds the
// food it updates: by id (an exported file), by source and source code (a table imported before),
// or, with opts.updateSameName, by name and brand. An update writes the mapped fields only, takes
// the food's "validated" mark away and keeps its nations beside the row's; a row that changes
// nothing is unchanged and writes nothing. A food changed by someone else since the import read it is
// left as it is and listed. A row that cannot be read is skipped with its line and reason. Unless
// it is a dry run, what is written is recorded in the journal `journalFile` (replacing the last
// import's record) before it is written. Fails, with nothing written, when the file cannot be read
// at all, has no data rows or no column fills a name; `progress` (may be null) follows and cancels.
Result<ImportSummary> ImportFoods(storage::Store& store, const nations::Catalog& nations,
                                  const std::string& path, const ImportOptions& opts,
                                  const std::string& journalFile, ImportProgress* progress = nullptr);

// The last import as its record names it; nullopt when there is none.
struct LastImport {
  std::string file, time;  // the file's name (no folder) and the time, UTC ISO 8601
  std::size_t added = 0, updated = 0;
};
std::optional<LastImport> ReadLastImport(const std::string& journalFile);

struct UndoSummary {
  std::size_t trashed = 0, restored = 0;
  std::vector<NamedFood> left;  // changed (or gone) since the import: not touched
};
// Undoes the import recorded in `journalFile` (or the older record beside it): the foods it added
// and that are still as it left them go through `remove` (the trash), the foods it updated and that
// are still as it left them get their earlier content back; any other food it named is left and
// listed. Then the record goes. Fails when there is no import to undo.
Result<UndoSummary> UndoLastImport(storage::Store& store, const std::string& journalFile,
                                   const std::string& fileLang, const storage::FileRemover& remove);

}  // namespace corvane::import
