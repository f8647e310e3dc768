// The food table import against saving the same foods one by one through the bridge (as the page's
// editor does), into an empty catalogue and into one of 10,000 foods, printed side by side; then a
// dry run over 10^6 rows with the program's peak memory. Run by hand: build/bench/import_bench [rows]
// (CORVANE_BENCH_ONE_BY_ONE sets how many foods the one-by-one saves time, 1,000 by default).
// `import_bench usda [N...]`: a table in the USDA SR abbreviated shape (7,413 rows, caret-separated,
// text in ~, no header) into an empty catalogue and one of 10,000 foods, the unchanged second import
// (once reading every food file, as the command line does, and once with the catalogue already
// loaded, as in the running program), then updates of N foods (10,000, 30,000 and 100,000 by default), each run in a child process so its
// peak memory is its own.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <stdexcept>
#include <memory>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "app/bridge.h"
#include "app/data_store.h"
#include "app/script_api.h"
#include "apppaths/nations_file.h"
#include "apppaths/paths.h"
#include "apppaths/prepare.h"
#include "base/fileio.h"
#include "import/food_import.h"
#include "storage/file_names.h"
#include "storage/food_files.h"

namespace {

namespace fs = std::filesystem;
using namespace corvane;
using Clock = std::chrono::steady_clock;

double seconds(Clock::time_point from) { return std::chrono::duration<double>(Clock::now() - from).count(); }

// A table of `rows` foods as a national table would give them (semicolons, decimal commas, kJ).
void writeTable(const std::string& path, int rows) {
  std::ofstream out(path, std::ios::binary);
  out << "Food name;Brand;Energy (kJ);Protein (g);Fat (g);Saturated fat (g);Carbohydrate (g);Sugars (g);"
         "Fibre (g);Sodium (mg)\n";
  for (int i = 0; i < rows; ++i) {
    out << "Imported food " << i << ";" << (i % 3 ? "Brand " + std::to_string(i % 40) : "") << ";"
        << 200 + i % 1500 << ";" << i % 30 << ",5;" << i % 20 << ",1;" << i % 9 << ";" << i % 70 << ",2;"
        << i % 15 << ";" << i % 6 << ",4;" << i % 900 << "\n";
  }
}

// A fresh data folder of `existing` foods (written directly, as bench_data does) for the next run.
std::string freshDataFolder(const std::string& root, const std::string& name, int existing) {
  const std::string app = (fs::path(root) / name).string();
  fs::create_directories(app);
  apppaths::SetAppDirOverride(app);
  (void)apppaths::PrepareDataDirectories();
  const std::string foods = *apppaths::FoodsDir();
  for (const auto& e : fs::directory_iterator(foods)) fs::remove(e.path());
  for (int i = 0; i < existing; ++i) {
    models::FoodItem f{.Id = std::to_string(1600000000000 + i),
                       .NameEN = "Catalogue food " + std::to_string(i),
                       .Kcal = 100,
                       .DefaultQuantity = 100};
    (void)WriteFileAtomic(foods + "/" + storage::FoodFileBaseName(f.NameEN, f.Id),
                          storage::FoodFileContent(f, apppaths::TheCatalog()));
  }
  return app;
}

// Seconds per row of the import of `table` into the current data folder.
double importPerRow(const std::string& table, int rows) {
  auto store = app::OpenDataStore();
  if (!store) throw std::runtime_error(store.error().message);
  const std::string batch = (fs::path(*apppaths::DataDir()) / import::kJournalFileName).string();
  const auto start = Clock::now();
  auto sum = import::ImportFoods(**store, apppaths::TheCatalog(), table, {}, batch);
  const double s = seconds(start);
  if (!sum || static_cast<int>(sum->added) != rows)
    throw std::runtime_error(sum ? fmt::format("added {} of {}", sum->added, rows) : sum.error().message);
  return s / rows;
}

// Seconds per food of `count` save_food calls through the bridge's bound operation.
double bridgePerRow(int count) {
  auto bridge = app::Bridge::New(false);
  if (!bridge) throw std::runtime_error(bridge.error().message);
  std::map<std::string, app::CallHandler> ops;
  for (auto& op : app::BoundOperations(**bridge, nullptr)) ops.emplace(op.name, std::move(op.handler));
  (void)ops.at("get_foods")("[]");
  const auto start = Clock::now();
  for (int i = 0; i < count; ++i) {
    const std::string food = fmt::format(
        R"({{"name_en":"Imported food {}","brand":"{}","kcal":{},"proteins":{}.5,"total_fat":{}.1,)"
        R"("saturated_fat":{},"total_carbs":{}.2,"sugars":{},"fibers":{}.4,"salt":{},"default_quantity":100}})",
        i, i % 3 ? "Brand " + std::to_string(i % 40) : "", (200 + i % 1500) / 4.184, i % 30, i % 20, i % 9,
        i % 70, i % 15, i % 6, (i % 900) * 2.5 / 1000);
    auto r = ops.at("save_food")("[" + food + ",\"\"]");
    if (r.status != 0 || r.json.find("ERROR") != std::string::npos) throw std::runtime_error(r.json);
  }
  return seconds(start) / count;
}

// `rows` foods in the shape of the USDA SR abbreviated file; `shift` changes every energy value.
void writeUsdaTable(const std::string& path, int rows, int shift = 0) {
  std::ofstream out(path, std::ios::binary);
  for (int i = 0; i < rows; ++i) {
    std::string line = fmt::format("~{:05}~^~FOOD {},KIND {}~^{}.5^{}^{}.2^{}.1^1^{}.3^{}^{}", 1000 + i, i, i % 97,
                                   40 + i % 50, 50 + (i + shift) % 800, i % 30, i % 40, i % 70, i % 5,
                                   i % 11 ? std::to_string(i % 20) : std::string());
    for (int f = 11; f <= 53; ++f) {
      if (f == 16) line += fmt::format("^{}", i % 900);
      else if (f == 45) line += fmt::format("^{}.{}", i % 10, i % 7);
      else if (f == 50 || f == 52) line += "^~1 cup~";
      else if (f == 53) line += i % 4 ? fmt::format("^{}", i % 60) : "^";
      else line += "^0";
    }
    out << line << "\r\n";
  }
}

struct Run {
  double seconds = 0;
  long peakKiB = 0;
  std::size_t added = 0, updated = 0, unchanged = 0;
};

// Imports `table` with the USDA preset into the current data folder, in a child process: its time,
// its peak memory and its counts. `loaded`: the catalogue is read before the clock starts, as in the
// running program, whose store already holds it; otherwise the import reads every food file itself,
// as the command line does.
Run importInChild(const std::string& table, bool loaded = false) {
  int fds[2];
  if (::pipe(fds) != 0) throw std::runtime_error("pipe");
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(fds[0]);
    Run r;
    auto store = app::OpenDataStore();
    import::ImportOptions opts;
    opts.preset = "usda-sr-abbrev";
    if (loaded) (void)(*store)->LoadFoods();
    const auto start = Clock::now();
    auto sum = import::ImportFoods(**store, apppaths::TheCatalog(), table, opts,
                                   (fs::path(*apppaths::DataDir()) / import::kJournalFileName).string());
    r.seconds = seconds(start);
    rusage u{};
    ::getrusage(RUSAGE_SELF, &u);
    r.peakKiB = u.ru_maxrss;
    if (sum) {
      r.added = sum->added;
      r.updated = sum->updated;
      r.unchanged = sum->unchanged;
    }
    (void)!::write(fds[1], &r, sizeof r);
    ::_exit(sum ? 0 : 1);
  }
  ::close(fds[1]);
  Run r;
  (void)!::read(fds[0], &r, sizeof r);
  ::close(fds[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) throw std::runtime_error("the import failed");
  return r;
}

int usdaBench(const std::string& root, const std::vector<int>& sizes) {
  const std::string table = root + "/ABBREV.txt";
  writeUsdaTable(table, 7413);
  std::printf("USDA-shaped table: 7,413 rows (%.1f MiB), caret-separated, ~-quoted, no header, CRLF\n\n",
              static_cast<double>(fs::file_size(table)) / (1 << 20));
  std::printf("%-34s %10s %10s %24s\n", "", "seconds", "peak MiB", "added/updated/unchanged");
  auto print = [](const std::string& what, const Run& r) {
    std::printf("%-34s %10.2f %10.1f %10zu/%zu/%zu\n", what.c_str(), r.seconds, r.peakKiB / 1024.0, r.added,
                r.updated, r.unchanged);
  };
  for (int existing : {0, 10000}) {
    freshDataFolder(root, fmt::format("usda-{}", existing), existing);
    const Run first = importInChild(table);
    print(fmt::format("first import, {} foods before", existing), first);
    const Run again = importInChild(table);
    print(fmt::format("same file again ({:.0f}% of first)", 100 * again.seconds / first.seconds), again);
    const Run loaded = importInChild(table, true);
    print(fmt::format("  with foods loaded ({:.0f}%)", 100 * loaded.seconds / first.seconds), loaded);
  }
  std::printf("\nupdates (a table imported, then again with every energy value changed)\n");
  for (int n : sizes) {
    freshDataFolder(root, fmt::format("update-{}", n), 0);
    const std::string base = fmt::format("{}/base-{}.txt", root, n), changed = fmt::format("{}/changed-{}.txt", root, n);
    writeUsdaTable(base, n);
    writeUsdaTable(changed, n, 1);
    (void)importInChild(base);
    const Run r = importInChild(changed);
    print(fmt::format("update of {} foods ({:.1f} us/food)", n, 1e6 * r.seconds / n), r);
  }
  return 0;
}

long peakKiB() {
  rusage u{};
  ::getrusage(RUSAGE_SELF, &u);
  return u.ru_maxrss;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::string(argv[1]) == "usda") {
    std::vector<int> sizes;
    for (int i = 2; i < argc; ++i) sizes.push_back(std::atoi(argv[i]));
    if (sizes.empty()) sizes = {10000, 30000, 100000};
    std::string dir = (fs::temp_directory_path() / "corvane-import-bench-XXXXXX").string();
    const std::string root = ::mkdtemp(dir.data());
    int status = 1;
    try {
      status = usdaBench(root, sizes);
    } catch (const std::exception& e) {
      std::fprintf(stderr, "import_bench: %s\n", e.what());
    }
    fs::remove_all(root);
    return status;
  }
  const int rows = argc > 1 ? std::atoi(argv[1]) : 10000;
  const char* sample = std::getenv("CORVANE_BENCH_ONE_BY_ONE");
  const int oneByOne = sample != nullptr && *sample != '\0' ? std::atoi(sample) : 1000;
  std::string tmpl = (fs::temp_directory_path() / "corvane-import-bench-XXXXXX").string();
  const std::string root = ::mkdtemp(tmpl.data());
  try {
    const std::string table = root + "/table.csv";
    writeTable(table, rows);
    std::printf("%d rows (%.1f MiB); save_food timed over %d foods\n\n", rows,
                static_cast<double>(fs::file_size(table)) / (1 << 20), oneByOne);
    std::printf("%-12s %18s %26s %8s\n", "catalogue", "import per row", "save_food one by one", "ratio");
    for (int existing : {0, 10000}) {
      freshDataFolder(root, fmt::format("import-{}", existing), existing);
      const double imp = importPerRow(table, rows);
      freshDataFolder(root, fmt::format("bridge-{}", existing), existing);
      const double one = bridgePerRow(oneByOne);
      std::printf("%-12s %15.3f ms %23.3f ms %7.1fx   (import of all %d rows: %.2f s)\n",
                  existing == 0 ? "empty" : "10,000 foods", imp * 1e3, one * 1e3, one / imp, rows,
                  imp * rows);
    }
    // Streaming: a dry run over a million rows keeps memory bounded by the block, not the file.
    const long before = peakKiB();
    const std::string big = root + "/million.csv";
    writeTable(big, 1000000);
    freshDataFolder(root, "dry", 0);
    auto store = app::OpenDataStore();
    import::ImportOptions dry;
    dry.dryRun = true;
    const auto start = Clock::now();
    auto sum = import::ImportFoods(**store, apppaths::TheCatalog(), big, dry, {});
    std::printf(
        "\ndry run of 1,000,000 rows (%.0f MiB): %.2f s, %zu rows read; peak memory %.0f MiB (%.0f MiB "
        "before)\n",
        static_cast<double>(fs::file_size(big)) / (1 << 20), seconds(start),
        sum ? sum->added + sum->updated + sum->skipped : 0, peakKiB() / 1024.0, before / 1024.0);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "import_bench: %s\n", e.what());
    fs::remove_all(root);
    return 1;
  }
  fs::remove_all(root);
  return 0;
}
