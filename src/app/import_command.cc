// The import-foods and export-foods commands: options, the mapping used and the summary printed.
#include "app/import_command.h"

#include <filesystem>
#include <memory>
#include <ostream>

#include <fmt/format.h>

#include "app/data_store.h"
#include "apppaths/nations_file.h"
#include "apppaths/paths.h"
#include "base/fileio.h"
#include "import/csv_export.h"
#include "import/food_import.h"

namespace corvane::app {
namespace {

// Registers two console commands, one that imports a food table into the data folder and one that
// writes all foods to a CSV file. The option parser fills storage shared with each command's
// action, which reads it only when the command runs. An import checks its options, takes the lock,
// previews the file to learn its header and mapping, applies the user's own mappings, and only
// then opens the store and imports. The summary is printed before the exit result is decided, so a
// run that imported nothing still shows why.
struct ImportArgs {
  std::vector<std::string> files, maps, nations;
  std::string delimiter, quote, names, source, preset;
  bool dryRun = false, noHeader = false, updateSameName = false, keepNoEnergy = false, sentenceCase = false;
};

// Prints the sections of the summary in a fixed order; those about special cases appear only when
// they have something to report. The header is needed beside the summary because the mapping holds
// column positions, not headings.
void printSummary(std::ostream& out, const import::ImportSummary& sum, const std::vector<std::string>& header,
                  bool hasHeader, bool guessed, bool dryRun) {
  out << (guessed ? "Mapping (from the file; give --map to change it):\n" : "Mapping:\n");
  for (const auto& m : sum.map) {
    // Columns count from 0 inside and from 1 for the user: column 2 headed Fat in grams prints as
    // column 3 "Fat" in g. The bound check matters because a mapped column may lie beyond the
    // header's last cell.
    out << fmt::format("  {:<16} column {}{}{}{}\n", m.field, m.column + 1,
                       hasHeader && m.column < header.size() ? fmt::format(" \"{}\"", header[m.column]) : "",
                       m.unit == import::Unit::kNone ? "" : fmt::format(" in {}", import::UnitName(m.unit)),
                       m.available ? " (without fibre: the fibre is added)" : "");
  }
  out << fmt::format("{}Added: {}, updated: {}, unchanged: {}, skipped: {}", dryRun ? "Dry run, nothing written. " : "",
                     sum.added, sum.updated, sum.unchanged, sum.skipped);
  if (sum.traces > 0) out << fmt::format(" (trace values read as 0: {})", sum.traces);
  out << "\n";
  if (!sum.notMeasured.empty()) {
    std::string list;
    for (const auto& [field, n] : sum.notMeasured) list += fmt::format("{}{} {}", list.empty() ? "" : ", ", field, n);
    out << "Not measured (empty cells): " << list << "\n";
  }
  if (sum.noEnergy > 0) {
    std::string names;
    for (const auto& n : sum.noEnergyNames) names += (names.empty() ? "" : "; ") + n;
    // The list of names can be shorter than the count. With 12 such rows and 5 names kept, the
    // line ends in "; ..." to show that more exist.
    out << fmt::format("Without energy: {} ({}){}\n", sum.noEnergy, names,
                       sum.noEnergy > sum.noEnergyNames.size() ? "; ..." : "");
  }
  for (const auto& s : sum.sameName) out << fmt::format("  line {}: updates \"{}\" (same name)\n", s.line, s.name);
  for (const auto& c : sum.changedSince)
    out << fmt::format("  \"{}\" was changed meanwhile: left as it is\n", c.name);
  if (sum.hidden > 0) {
    std::string codes;
    for (const auto& c : sum.hiddenNations) codes += (codes.empty() ? "" : ", ") + c;
    out << fmt::format("Hidden: {} foods of nations that are not working nations ({})\n", sum.hidden, codes);
  }
  if (!sum.firstSkipped.empty()) {
    // The heading says "First" only when rows are left out: 50 skipped with 20 kept gives "First
    // 20 skipped rows", while 3 skipped with 3 kept gives "Skipped rows".
    out << (sum.skipped > sum.firstSkipped.size()
                ? fmt::format("First {} skipped rows:\n", sum.firstSkipped.size())
                : std::string("Skipped rows:\n"));
    for (const auto& s : sum.firstSkipped) out << fmt::format("  line {}: {}\n", s.line, s.reason);
  }
  if (!sum.stopped.empty()) out << "Stopped early: " << sum.stopped << "\n";
  if (!dryRun && !sum.wrote) out << "No food file was written.\n";
  out << std::flush;
}

// Must give the same path as batchFilePath in the bridge's import code, since that is where the
// program looks for the last import to show or undo.
Result<std::string> journalPath() {
  auto dataDir = apppaths::DataDir();
  if (!dataDir) return Fail(dataDir.error());
  return (std::filesystem::path(*dataDir) / import::kJournalFileName).string();
}

}  // namespace

void AddImportCommand(cmdhelp::Command& root, std::function<Result<void>()> lock) {
  // Shared ownership, because the action runs after this function has returned. The option
  // registrations below keep plain pointers into the same object, which stays alive through the
  // copy the action captures.
  auto args = std::make_shared<ImportArgs>();
  auto& cmd = root.AddCommand(
      "import-foods", "Import foods from a delimited table (CSV, TSV, caret-separated ...)",
      [args, lock](cmdhelp::Command& cmd) -> Result<void> {
        // Bad reader options are refused before anything is read or written.
        auto delimiter = import::ParseDelimiterOption(args->delimiter);
        // The message is joined straight to the two dashes, so the parser's text has to begin with
        // the option's name.
        if (!delimiter) return Fail("--" + delimiter.error().message);
        auto quote = import::ParseQuoteOption(args->quote);
        if (!quote) return Fail("--" + quote.error().message);
        import::ImportOptions opts;
        opts.reader = {*delimiter, *quote};
        // Each option can be valid alone and still clash with the other, so the pair is checked
        // once both are parsed.
        if (auto both = import::CheckReaderOptions(opts.reader); !both)
          return Fail("--delimiter and --quote: " + both.error().message);
        // The header option is set only when the flag is given; otherwise it stays unset and the
        // reader detects whether the first line is a header.
        if (args->noHeader) opts.header = false;
        opts.nations = args->nations;
        opts.namesLang = args->names;
        opts.source = args->source;
        opts.preset = args->preset;
        opts.updateSameName = args->updateSameName;
        opts.keepNoEnergy = args->keepNoEnergy;
        opts.sentenceCase = args->sentenceCase;
        opts.dryRun = args->dryRun;
        // Only the failure is of interest here: an unknown preset is refused before the lock is
        // taken or the file is opened.
        if (auto known = import::WithPreset(opts); !known) return Fail(known.error());
        if (auto locked = lock(); !locked) return locked;
        // Taking the first element relies on the FileArgs call below, which asks for one file.
        const std::string& path = args->files.front();
        auto preview = import::PreviewImport(path, opts);
        if (!preview) return Fail(Wrap(path, preview.error()));
        // The language found by the preview is handed on, so the import works with the same one.
        opts.fileLang = preview->namesLang;
        // Without --map the mapping in the options is left unset, and the import works it out
        // itself.
        if (!args->maps.empty()) {
          // --map entries replace the guessed (or preset) mapping field by field.
          std::vector<import::ColumnMap> map = preview->guessed;
          for (const auto& m : args->maps) {
            // The header is passed along so that a column can be given by its heading as well as
            // by its number.
            auto parsed = import::ParseMapArgument(m, preview->header);
            if (!parsed) return Fail(parsed.error());
            // Removing the old entry first keeps one entry for the field, so the last --map wins:
            // kcal=3 followed by kcal=5 leaves only column 5.
            std::erase_if(map, [&](const import::ColumnMap& c) { return c.field == parsed->field; });
            map.push_back(*parsed);
          }
          opts.map = std::move(map);
        }
        // The store is opened only now, so a file that cannot be previewed or a wrong --map ends
        // the command before it.
        auto store = OpenDataStore();
        if (!store) return Fail(store.error());
        auto journal = journalPath();
        if (!journal) return Fail(journal.error());
        auto sum = import::ImportFoods(**store, apppaths::TheCatalog(), path, opts, *journal);
        if (!sum) return Fail(Wrap(path, sum.error()));
        printSummary(cmd.Out(), *sum, preview->header, preview->hasHeader, args->maps.empty(), opts.dryRun);
        // Unchanged rows count as success: importing the same table again, with 12 rows unchanged
        // and none added, still exits with 0. If all 12 are skipped the command fails. A dry run
        // that gets this far succeeds whatever it found.
        if (opts.dryRun || sum->added + sum->updated + sum->unchanged > 0) return {};
        return Fail("no row was imported");
      });
  cmd.SetLong(
      "Import foods from a delimited table, one food per row. The delimiter, the text quote, whether the\n"
      "first line is a header and the encoding (UTF-8, UTF-16 with a byte order mark, or Windows-1252)\n"
      "are detected unless given. Without a header the columns are numbered 1, 2, ...\n"
      "Without --map the columns are mapped from their headings (or the preset's mapping is used), and\n"
      "the mapping is printed; each --map replaces the mapping of its field.\n"
      "FIELD is a food field (id, name_en ... name_ru, brand, notes, kcal, total_fat, saturated_fat,\n"
      "proteins, total_carbs, sugars, fibers, salt, default_quantity, validated, vegan, vegetarian,\n"
      "vegetarian_fish, nation_codes, source, source_code, refuse_pct); COLUMN a heading or a 1-based\n"
      "column number; UNIT one of kcal, kJ, g, mg, ug, sodium-g, sodium-mg; total_carbs=COLUMN:available\n"
      "reads carbohydrate without fibre (the fibre is added). Values are per 100 g; a column of decimal\n"
      "commas reads a dot as a thousands separator; tr, trace, - and n/a read as 0; an empty cell is\n"
      "not measured. A row updates a food only when it is the same food: the same id (an exported\n"
      "file), the same source and source code, or with --update-same-name the same name and brand;\n"
      "every other row adds a food. A row that changes nothing is unchanged and writes nothing. Rows\n"
      "that cannot be read are skipped with their line and reason; rows without energy are skipped\n"
      "unless --keep-no-energy. The import is one batch the program's foods view can undo. Files above\n"
      "64 MiB are refused. Exit status 0 when a row went in or was unchanged (or with --dry-run), 1\n"
      "otherwise.");
  // This pointer and those below point into the shared struct, so it must not be replaced by
  // another object after registration.
  cmd.FileArgs(&args->files, " FILE", 1);
  cmd.StringsVar(&args->maps, "map", "FIELD=COLUMN[:UNIT]", "Fill FIELD from COLUMN (repeat for each field)");
  cmd.StringVar(&args->delimiter, "delimiter", "CHAR|tab", "The delimiter (detected when not given)");
  cmd.StringVar(&args->quote, "quote", "CHAR|none", "The text quote (detected when not given: \" or ~)");
  cmd.BoolVar(&args->noHeader, "no-header", "", "", false, "The first line is data, not headings");
  cmd.StringVar(&args->source, "source", "NAME", "The table's short name, given to every food (\"USDA SR\")");
  cmd.StringVar(&args->preset, "preset", "ID", "Read the file as a known table: usda-sr-abbrev, ifct2017");
  cmd.StringsVar(&args->nations, "nation", "CODE",
                 "Give every food this nation (ISO 3166-1 code; repeatable)");
  cmd.StringVar(&args->names, "names", "LANG", "The language of the names column (en, it, fr, de, es, ...)");
  cmd.BoolVar(&args->updateSameName, "update-same-name", "", "", false,
              "A row whose name and brand are a food's updates that food");
  cmd.BoolVar(&args->keepNoEnergy, "keep-no-energy", "", "", false, "Import rows that have no energy value");
  cmd.BoolVar(&args->sentenceCase, "sentence-case", "", "", false,
              "Names in capitals become sentence case (\"CHEESE,CHEDDAR\" as \"Cheese, cheddar\")");
  cmd.BoolVar(&args->dryRun, "dry-run", "", "", false, "Read and check the file, write nothing");

  // Same arrangement as for the import: the action's captured copy keeps the vector alive for the
  // pointer given to FileArgs.
  auto out = std::make_shared<std::vector<std::string>>();
  auto& exp = root.AddCommand(
      "export-foods", "Write all foods to a CSV file (as the foods view's Export CSV does)",
      [out, lock](cmdhelp::Command& cmd) -> Result<void> {
        // Taken although the store is only read here, and before it is opened.
        if (auto locked = lock(); !locked) return locked;
        auto store = OpenDataStore();
        if (!store) return Fail(store.error());
        auto foods = (*store)->LoadFoods();
        if (!foods) return Fail(foods.error());
        const std::string& path = out->front();
        // Mode 0644 lets the owner write the file and everyone else read it. The confirmation is
        // printed only after the write has succeeded.
        if (auto written = WriteFileAtomic(path, import::FoodsToCsv(*foods), 0644); !written)
          return Fail(written.error());
        cmd.Out() << fmt::format("Exported {} foods to {}\n", foods->size(), path) << std::flush;
        return {};
      });
  exp.SetLong(
      "Write every food of the catalogue to FILE as CSV (UTF-8 with a byte order mark): its id, names,\n"
      "values, marks, nations, source and source code. A cell that a spreadsheet would read as a\n"
      "formula gets a leading apostrophe, which import-foods takes off again. import-foods of the\n"
      "file gives the same foods back (matched by id).");
  exp.FileArgs(out.get(), " FILE", 1);
}

}  // namespace corvane::app
