// The import-foods command: options, the mapping it uses and the summary it prints.
#include "app/import_command.h"

#include <filesystem>
#include <memory>
#include <ostream>

#include <fmt/format.h>

#include "app/data_store.h"
#include "apppaths/nations_file.h"
#include "apppaths/paths.h"
#include "import/food_import.h"

namespace corvane::app {
namespace {

struct ImportArgs {
  std::vector<std::string> files, maps, nations;
  std::string delimiter, names = "en";
  bool dryRun = false;
};

Result<char> delimiterOf(const std::string& text) {
  if (text.empty()) return '\0';
  if (text == "," || text == ";") return text[0];
  if (text == "tab" || text == "\t") return '\t';
  return Fail(fmt::format("--delimiter {}: expected ',', ';' or tab", text));
}

void printSummary(std::ostream& out, const import::ImportSummary& sum, const std::vector<std::string>& header,
                  bool guessed, bool dryRun) {
  out << (guessed ? "Mapping (from the header; give --map to change it):\n" : "Mapping:\n");
  for (const auto& m : sum.map) {
    out << fmt::format("  {:<16} column {} \"{}\"{}\n", m.field, m.column + 1,
                       m.column < header.size() ? header[m.column] : "",
                       m.unit == import::Unit::kNone ? "" : fmt::format(" in {}", import::UnitName(m.unit)));
  }
  out << fmt::format("{}Added: {}, updated: {}, skipped: {}", dryRun ? "Dry run, nothing written. " : "",
                     sum.added, sum.updated, sum.skipped);
  if (sum.traces > 0) out << fmt::format(" (trace values read as 0: {})", sum.traces);
  out << "\n";
  if (!sum.firstSkipped.empty()) {
    out << (sum.skipped > sum.firstSkipped.size()
                ? fmt::format("First {} skipped rows:\n", sum.firstSkipped.size())
                : std::string("Skipped rows:\n"));
    for (const auto& s : sum.firstSkipped) out << fmt::format("  line {}: {}\n", s.line, s.reason);
  }
  if (!sum.stopped.empty()) out << "Stopped early: " << sum.stopped << "\n";
  out << std::flush;
}

}  // namespace

void AddImportCommand(cmdhelp::Command& root, std::function<Result<void>()> lock) {
  auto args = std::make_shared<ImportArgs>();
  auto& cmd = root.AddCommand(
      "import-foods", "Import foods from a CSV or TSV table (a header row, one food per row)",
      [args, lock = std::move(lock)](cmdhelp::Command& cmd) -> Result<void> {
        auto delimiter = delimiterOf(args->delimiter);
        if (!delimiter) return Fail(delimiter.error());
        if (auto locked = lock(); !locked) return locked;
        const std::string& path = args->files.front();
        auto preview = import::PreviewImport(path, *delimiter, args->names);
        if (!preview) return Fail(Wrap(path, preview.error()));
        import::ImportOptions opts;
        opts.delimiter = preview->delimiter;
        opts.nations = args->nations;
        opts.namesLang = args->names;
        opts.fileLang = args->names;
        opts.dryRun = args->dryRun;
        if (!args->maps.empty()) {
          std::vector<import::ColumnMap> map;
          for (const auto& m : args->maps) {
            auto parsed = import::ParseMapArgument(m, preview->header);
            if (!parsed) return Fail(parsed.error());
            map.push_back(*parsed);
          }
          opts.map = std::move(map);
        }
        auto store = OpenDataStore();
        if (!store) return Fail(store.error());
        auto dataDir = apppaths::DataDir();
        if (!dataDir) return Fail(dataDir.error());
        const std::string batchFile = (std::filesystem::path(*dataDir) / import::kBatchFileName).string();
        auto sum = import::ImportFoods(**store, apppaths::TheCatalog(), path, opts, batchFile);
        if (!sum) return Fail(Wrap(path, sum.error()));
        printSummary(cmd.Out(), *sum, preview->header, !opts.map, opts.dryRun);
        if (opts.dryRun || sum->added + sum->updated > 0) return {};
        return Fail("no row was imported");
      });
  cmd.SetLong(
      "Import foods from a CSV or TSV table with a header row, one food per row. The delimiter (',', ';'\n"
      "or tab) and the encoding (UTF-8, UTF-16 with a byte order mark, or Windows-1252) are detected.\n"
      "Without --map the columns are mapped from their headings, and the mapping is printed.\n"
      "FIELD is a food field (name_en ... name_ru, brand, notes, kcal, total_fat, saturated_fat,\n"
      "proteins, total_carbs, sugars, fibers, salt, default_quantity, validated, vegan, vegetarian,\n"
      "vegetarian_fish, nation_codes); COLUMN a heading or a 1-based column number; UNIT one of kcal, kJ,\n"
      "g, mg, ug, sodium-g, sodium-mg. Values are per 100 g; a decimal comma is accepted; tr, trace, - and\n"
      "n/a read as 0. A row whose name and brand are an existing food's updates that food. Rows that\n"
      "cannot be read are skipped with their line and reason. The import is one batch the program's\n"
      "foods view can undo. Files above 64 MiB are refused. Exit status 0 when a row went in (or with\n"
      "--dry-run), 1 otherwise.");
  cmd.FileArgs(&args->files, " FILE", 1);
  cmd.StringsVar(&args->maps, "map", "FIELD=COLUMN[:UNIT]", "Fill FIELD from COLUMN (repeat for each field)");
  cmd.StringVar(&args->delimiter, "delimiter", "','|';'|tab", "The delimiter (detected when not given)");
  cmd.StringsVar(&args->nations, "nation", "CODE",
                 "Give every food this nation (ISO 3166-1 code; repeatable)");
  cmd.StringVar(&args->names, "names", "LANG", "The language of the names column (en, it, fr, de, es, ...)");
  cmd.BoolVar(&args->dryRun, "dry-run", "", "", false, "Read and check the file, write nothing");
}

}  // namespace corvane::app
