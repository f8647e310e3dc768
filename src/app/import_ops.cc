// The bridge's import of a food table (preview, run with progress and cancel, undo) and CSV export.
#include <algorithm>
#include <filesystem>
#include <unordered_map>

#include "app/api_result.h"
#include "app/bridge.h"
#include "app/ui_text.h"
#include "apppaths/paths.h"
#include "base/fileio.h"
#include "base/text.h"
#include "import/csv_export.h"
#include "import/food_import.h"
#include "storage/trash.h"

namespace corvane::app {

using nlohmann::json;

// A running import as the page follows it.
struct ImportRun {
  import::ImportProgress progress;
};

namespace {

// The patterns list each ending in lower and upper case, for dialogs that match case exactly. The
// English name is only the fallback: ChooseImportFile works on a copy and puts the translated
// names there.
const FileFilter kTableFilter{"CSV and TSV tables", {"*.csv", "*.CSV", "*.tsv", "*.TSV", "*.txt", "*.TXT"}};

// The import options of a page object; fails with a reason the page shows.
Result<import::ImportOptions> optionsOf(const json* obj, const std::string& fileLang) {
  import::ImportOptions o;
  // Set before the early return, so a call without an options object still carries the interface
  // language along with the defaults.
  o.fileLang = fileLang;
  if (obj == nullptr || !obj->is_object()) return o;
  // A missing key and a value of the wrong type both read as an empty string, so the page may
  // leave out what it does not set. The flag helper below treats them both as false.
  auto text = [&](const char* key) {
    auto it = obj->find(key);
    return it != obj->end() && it->is_string() ? it->get<std::string>() : std::string();
  };
  auto flag = [&](const char* key) {
    auto it = obj->find(key);
    return it != obj->end() && it->is_boolean() && it->get<bool>();
  };
  auto delimiter = import::ParseDelimiterOption(text("delimiter"));
  if (!delimiter) return Fail(delimiter.error());
  auto quote = import::ParseQuoteOption(text("quote"));
  if (!quote) return Fail(quote.error());
  o.reader = {*delimiter, *quote};
  if (auto both = import::CheckReaderOptions(o.reader); !both) return Fail(both.error());
  // Assigned only for a real boolean, because an unset header is a third state besides true and
  // false: the reader then decides.
  if (auto h = obj->find("header"); h != obj->end() && h->is_boolean()) o.header = h->get<bool>();
  o.source = text::TrimSpace(text("source"));
  o.preset = text::TrimSpace(text("preset"));
  o.updateSameName = flag("update_same_name");
  o.keepNoEnergy = flag("keep_no_energy");
  o.sentenceCase = flag("sentence_case");
  if (auto n = obj->find("names"); n != obj->end() && n->is_string()) o.namesLang = n->get<std::string>();
  if (auto n = obj->find("nations"); n != obj->end() && n->is_array()) {
    for (const auto& c : *n) {
      if (c.is_string()) o.nations.push_back(c.get<std::string>());
    }
  }
  // The mapping is assigned only when the page sends an array; otherwise it stays unset.
  if (auto m = obj->find("map"); m != obj->end() && m->is_array()) {
    std::vector<import::ColumnMap> map;
    for (const auto& e : *m) {
      if (!e.is_object()) continue;
      import::ColumnMap c;
      c.field = e.value("field", "");
      // The page's numbers arrive as doubles; a negative column means "not imported".
      const json col = e.value("column", json());
      // Written as a negated comparison so that NaN is refused too. The upper bound keeps the cast
      // to an integer in range. A column of 2.0 becomes 2, while -1 drops the entry.
      if (!col.is_number() || !(col.get<double>() >= 0) || col.get<double>() > 1e6) continue;
      c.column = static_cast<std::size_t>(col.get<double>());
      const import::ImportField* f = import::FindImportField(c.field);
      // An unknown field fails the whole request, unlike an unusable column, which only drops its
      // entry. As the column is checked first, an unknown field that is not imported goes
      // unnoticed.
      if (f == nullptr) return Fail("unknown field " + c.field);
      auto unit = import::ParseUnit(e.value("unit", ""));
      // The page's unit is used only if the field allows it. Otherwise a field without units gets
      // none, and others get the first of their list: kJ sent for a field listing g and mg becomes
      // g.
      c.unit = unit && std::ranges::find(f->units, *unit) != f->units.end() ? *unit
               : f->units.empty()                                           ? import::Unit::kNone
                                                                            : f->units[0];
      c.available = c.field == "total_carbs" && e.value("available", false);
      map.push_back(std::move(c));
    }
    o.map = std::move(map);
  }
  return o;
}

// Run, undo and the last-import query all get the path here, so they work on the same batch file.
Result<std::string> batchFilePath() {
  auto dir = apppaths::DataDir();
  if (!dir) return Fail(dir.error());
  return (std::filesystem::path(*dir) / import::kJournalFileName).string();
}

// A skipped row's reason in the interface language, its placeholders filled.
std::string translatedReason(const std::string& lang, const import::SkippedRow& s) {
  std::string out = UIText(lang, s.key.c_str(), s.reason);
  // An unchanged text means there is no translation to fill, so the reason is returned as it came.
  if (out == s.reason) return out;
  for (const auto& [name, value] : s.args) {
    const std::string mark = "{" + name + "}";
    // The search goes on after the inserted value. Starting over would never end for a value that
    // contains its own placeholder.
    for (std::size_t at = out.find(mark); at != std::string::npos; at = out.find(mark, at + value.size()))
      out.replace(at, mark.size(), value);
  }
  return out;
}

json summaryJson(const import::ImportSummary& sum, const std::string& lang) {
  json out = sum.ToJson();
  // Entries are matched by position, so this relies on ToJson listing the skipped rows in the same
  // order as the summary does.
  for (std::size_t i = 0; i < sum.firstSkipped.size(); ++i)
    out["first_skipped"][i]["reason"] = translatedReason(lang, sum.firstSkipped[i]);
  return out;
}

// A removal to the desktop's trash, for the foods an undone import added.
storage::FileRemover toTrash() {
  return [](const std::string& path) -> Result<void> {
    storage::Trash* trash = storage::SystemTrash();
    // This error kind is what UndoImport recognises to tell the page that the trash is
    // unavailable.
    if (trash == nullptr) return Fail(storage::NoTrashError(path));
    auto trashed = trash->MoveToTrash(path);
    if (!trashed) return Fail(trashed.error());
    return {};
  };
}

}  // namespace

// Keeps the full path in the bridge and gives the page only the file name. Preview and run take
// the path from there, so a file has to be chosen before either of them.
json Bridge::ChooseImportFile() {
  WindowHost* host = window();
  if (host == nullptr) return APIError(errkey::kNoWindowAvailable);
  const std::string lang = uiDisplayLang();
  FileFilter filter = kTableFilter;
  filter.name = UIText(lang, "import.filterTables", filter.name);
  filter.allName = UIText(lang, "export.filterAll", filter.allName);
  auto chosen = host->OpenFileDialog(UIText(lang, "import.title", "Import foods"), filter);
  if (!chosen) {
    // Cancelling leaves an earlier chosen file in place.
    if (chosen.error().IsCancelled()) return std::string(kResultCancelled);
    return GenericError(chosen.error().message);
  }
  // Taken only after the dialog has closed, so progress and cancel calls are not held up while the
  // user chooses.
  std::lock_guard lock(importMu_);
  importPath_ = *chosen;
  return json{{"file", std::filesystem::path(*chosen).filename().string()}};
}

json Bridge::PreviewImport(const json* options) {
  std::string path;
  {
    std::lock_guard lock(importMu_);
    // Copied under the lock, so reading the file needs no lock and a new choice meanwhile does not
    // affect this call.
    path = importPath_;
  }
  if (path.empty()) return GenericError("no file chosen");
  auto opts = optionsOf(options, uiDisplayLang());
  if (!opts) return GenericError(opts.error().message);
  opts->workingNations = workingNationCodes();
  auto preview = import::PreviewImport(path, *opts);
  if (!preview) return GenericError(preview.error().message);
  // Must be set before the import below, which would otherwise write foods. The empty batch path
  // goes with that: a trial run leaves nothing to undo.
  opts->dryRun = true;
  json out{{"preview", preview->ToJson()}};
  auto dry = import::ImportFoods(*store_, nations_, path, *opts, {});
  // A failed trial run does not discard the preview: the page gets the mapping with a null summary
  // and the error text beside it.
  out["summary"] = dry ? summaryJson(*dry, uiDisplayLang()) : json(nullptr);
  out["error"] = dry ? "" : dry.error().message;
  return out;
}

json Bridge::RunImport(const json* options) {
  std::string path;
  auto run = std::make_shared<ImportRun>();
  {
    std::lock_guard lock(importMu_);
    // The check and the claim of the slot happen under one lock, so two calls at the same time
    // cannot both start an import.
    if (importRun_) return GenericError("an import is already running");
    if (importPath_.empty()) return GenericError("no file chosen");
    path = importPath_;
    importRun_ = run;
  }
  // Off the window thread (on this call's worker); the page polls get_import_progress meanwhile.
  auto finish = [this] {
    // Every return after the slot is claimed must go through here first, or later imports would be
    // refused as already running. It takes the mutex itself, so it must not be called with that
    // held.
    std::lock_guard lock(importMu_);
    importRun_.reset();
  };
  auto opts = optionsOf(options, uiDisplayLang());
  auto batch = batchFilePath();
  // Both results are fetched before the test, so one branch releases the slot for either failure.
  if (!opts || !batch) {
    finish();
    return GenericError(!opts ? opts.error().message : batch.error().message);
  }
  opts->workingNations = workingNationCodes();
  // Runs without importMu_, so that progress and cancel calls can get in. They share the progress
  // object with the import, and the local pointer keeps it alive until this function returns.
  auto sum = import::ImportFoods(*store_, nations_, path, *opts, *batch, &run->progress);
  finish();
  if (!sum) return GenericError(sum.error().message);
  return summaryJson(*sum, uiDisplayLang());
}

json Bridge::GetImportProgress() {
  std::lock_guard lock(importMu_);
  // The idle answer has the same keys as the running one, so the page can read both alike.
  if (!importRun_) return json{{"running", false}, {"fraction", 0}, {"rows", 0}};
  const auto& p = importRun_->progress;
  const double total = static_cast<double>(p.totalBytes.load());
  return json{{"running", true},
              {"fraction", total > 0 ? static_cast<double>(p.bytesRead.load()) / total : 0.0},
              {"rows", p.rows.load()}};
}

std::string Bridge::CancelImport() {
  std::lock_guard lock(importMu_);
  // Only raises a flag and does not wait for the import to stop. With no import running it does
  // nothing and the answer is still OK.
  if (importRun_) importRun_->progress.cancel = true;
  return std::string(kResultOK);
}

std::string Bridge::UndoImport() {
  auto batch = batchFilePath();
  if (!batch) return GenericError(batch.error().message);
  {
    std::lock_guard lock(importMu_);
    if (importRun_) return GenericError("an import is running");
  }
  auto undone = import::UndoLastImport(*store_, *batch, uiDisplayLang(), toTrash());
  if (!undone) {
    if (undone.error().IsNoTrash()) return APIError(errkey::kTrashUnavailable);
    return GenericError(undone.error().message);
  }
  json left = json::array();
  // Foods the undo left alone are named one by one so the page can list them.
  for (const auto& f : undone->left) left.push_back({{"id", f.id}, {"name", f.name}});
  // The trashed count goes out under two keys, trashed and removed; keep them equal.
  return std::string(kResultOKPrefix) + json{{"restored", undone->restored},
                                             {"trashed", undone->trashed},
                                             {"removed", undone->trashed},
                                             {"left", left}}
                                            .dump();
}

json Bridge::GetLastImport() {
  auto batch = batchFilePath();
  // Every failure here becomes null, so the page sees no difference between no earlier import and
  // a batch file that cannot be read.
  if (!batch) return json(nullptr);
  auto last = import::ReadLastImport(*batch);
  if (!last) return json(nullptr);
  return json{{"file", last->file}, {"time", last->time}, {"added", last->added}, {"updated", last->updated}};
}

// An array exports the foods it names, in its order; any other value exports all of them. The CSV
// is finished before the dialog opens, so it shows the foods as they were when the call came in.
std::string Bridge::ExportFoodsCsv(const json& ids) {
  std::string csv;
  {
    std::lock_guard lock(mu_);
    if (auto loaded = refreshLocked(storage::Folders::kFoods); !loaded)
      return GenericError(loaded.error().message);
    std::vector<models::FoodItem> chosen;
    if (ids.is_array()) {
      // The pointers lead into foods_ and are valid only while the lock is held, which is why the
      // chosen foods are copied.
      std::unordered_map<std::string, const models::FoodItem*> byId;
      for (const auto& f : foods_) byId.emplace(f.Id, &f);
      for (const auto& id : ids) {
        if (!id.is_string()) continue;
        // Ids that match no food are dropped, and an id given twice is written twice.
        if (auto it = byId.find(id.get<std::string>()); it != byId.end()) chosen.push_back(*it->second);
      }
    } else {
      chosen = foods_;
    }
    csv = import::FoodsToCsv(chosen);
  }
  // No lock while the dialog is open.
  WindowHost* host = window();
  if (host == nullptr) return APIError(errkey::kNoWindowAvailable);
  const std::string lang = uiDisplayLang();
  FileFilter filter{UIText(lang, "export.filterCsv", "CSV tables"),
                    {"*.csv", "*.CSV"},
                    UIText(lang, "export.filterAll", "All files")};
  auto path = host->SaveFileDialogFiltered(UIText(lang, "export.foodsDialogTitle", "Export foods"),
                                           "foods.csv", filter);
  // The order matters: the path may be read only when there is one. A blank path counts as
  // cancelled, as in the menu export.
  if (!path || text::TrimSpace(*path).empty()) {
    if (path || path.error().IsCancelled()) return std::string(kResultCancelled);
    return GenericError(path.error().message);
  }
  if (auto written = WriteFileAtomic(*path, csv, 0644); !written)
    return GenericError(written.error().message);
  return std::string(kResultOKPrefix) + *path;
}

}  // namespace corvane::app
