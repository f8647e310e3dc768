// The import of a food table: a preview, the import itself (or its dry run) as one batch that is
// recorded in the data folder, and the undo of the last batch.
#pragma once

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/error.h"
#include "import/csv_source.h"
#include "import/field_map.h"
#include "nations/nations.h"
#include "storage/store.h"

namespace corvane::import {

// The batch record in the data folder: what the last import added and updated.
inline constexpr char kBatchFileName[] = "CorvaneMealPlanner.import.json";
// Rows shown in a preview and skipped rows listed in a summary.
inline constexpr std::size_t kPreviewRows = 20;
inline constexpr std::size_t kListedSkips = 10;

struct ImportOptions {
  char delimiter = 0;                         // 0: detected
  std::optional<std::vector<ColumnMap>> map;  // nullopt: GuessMapping
  std::vector<std::string> nations;           // codes given to every food (numeric or letters)
  std::string namesLang = "en";               // the language of the names column(s)
  std::string fileLang = "en";                // the language the food files are named in
  bool dryRun = false;
};

struct SkippedRow {
  std::int64_t line = 0;
  std::string reason;
};

struct ImportSummary {
  std::size_t added = 0, updated = 0, skipped = 0, traces = 0;
  std::vector<SkippedRow> firstSkipped;  // at most kListedSkips
  std::vector<ColumnMap> map;            // the mapping used
  bool cancelled = false;
  std::string stopped;  // a read error that ended the import early; the rows before it went in
  nlohmann::json ToJson() const;
};

struct ImportPreview {
  char delimiter = ',';
  TextEncoding encoding = TextEncoding::kUTF8;
  std::vector<std::string> header;
  std::vector<std::vector<std::string>> rows;  // the first kPreviewRows
  std::vector<ColumnMap> guessed;
  nlohmann::json ToJson() const;
};

// Shared between a running import and whoever watches it: any thread may read or set these.
struct ImportProgress {
  std::atomic<std::uint64_t> bytesRead{0}, totalBytes{0};
  std::atomic<std::size_t> rows{0};
  std::atomic<bool> cancel{false};
};

// The header, the first rows and the guessed mapping of the file.
Result<ImportPreview> PreviewImport(const std::string& path, char delimiter, const std::string& namesLang);

// Checks `nationCodes` against `nations` and gives their numeric codes; fails naming an unknown one.
Result<std::vector<std::string>> ResolveNations(const std::vector<std::string>& nationCodes,
                                                const nations::Catalog& nations);

// Imports the rows of `path` into the store. Each row becomes a food through the editor's rules
// (names cleaned, limits checked, a fresh id, the file named in opts.fileLang); a row whose name in
// opts.namesLang and brand are a food's already updates that food. A row that cannot be read is
// skipped with its line and reason. Unless it is a dry run, what went in is recorded as one batch in
// `batchFile` (replacing the last one). Fails, with nothing written, when the file cannot be read
// at all, has no data rows or no column fills a name; `progress` (may be null) follows and cancels.
Result<ImportSummary> ImportFoods(storage::Store& store, const nations::Catalog& nations,
                                  const std::string& path, const ImportOptions& opts,
                                  const std::string& batchFile, ImportProgress* progress = nullptr);

struct UndoSummary {
  std::size_t removed = 0, restored = 0;
};
// Undoes the batch recorded in `batchFile`: the foods it added are removed, the foods it updated get
// their earlier content back; then the record goes. Fails when there is no batch to undo.
Result<UndoSummary> UndoLastImport(storage::Store& store, const std::string& batchFile,
                                   const std::string& fileLang);

}  // namespace corvane::import
