// Moving data and settings that an older version left next to the program into the installed data folder.
#include "apppaths/migrate.h"

#include <algorithm>
#include <filesystem>
#include <vector>

#include <fmt/format.h>

#include "apppaths/paths.h"
#include "base/ascii.h"
#include "base/fileio.h"
#include "base/log.h"

namespace corvane::apppaths {
namespace {

namespace fs = std::filesystem;

constexpr const char* kMarker = ".migrated-from-app-dir";
// Present only while the trees are being copied. A copy that failed part-way has already put food
// or menu files into the data folder; this file tells the next attempt that they are its own, so it
// finishes the copy instead of taking them for the user's data and giving up.
constexpr const char* kInProgress = ".migrating-from-app-dir";
constexpr std::string_view kMarkerMigrated = "migrated\n";
constexpr std::string_view kMarkerSkipped = "skipped-existing-data\n";

// The current settings name first, then the names older versions used.
constexpr const char* kSettingsNames[] = {
    "CorvaneMealPlanner.settings.json",
    "CorvaneMealPlanner.state.json",
    "Tobrisk.state.json",
};

bool pathExists(const fs::path& p) {
  std::error_code ec;
  return fs::exists(p, ec);
}

// Anything at all under that name, a dangling link included.
bool somethingAt(const fs::path& p) {
  std::error_code ec;
  return fs::exists(fs::symlink_status(p, ec));
}

// Copying is only ever done from regular files: opening a pipe or a device could block or never end.
bool isRegularFile(const fs::path& p) {
  std::error_code ec;
  return fs::is_regular_file(p, ec);
}

bool endsWithXml(const std::string& name) {
  if (name.size() < 4) return false;
  return AsciiLower(std::string_view(name).substr(name.size() - 4)) == ".xml";
}

// A folder holds data when it directly contains a non-folder whose name ends in ".xml" (any case).
// A folder that can't be listed holds none.
bool holdsData(const fs::path& dir) {
  std::error_code ec;
  fs::directory_iterator it(dir, ec);
  if (ec) return false;
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    std::error_code typeEc;
    if (!it->is_directory(typeEc) && endsWithXml(it->path().filename().string())) return true;
  }
  return false;
}

bool dataFolderHoldsData(const fs::path& data) {
  if (holdsData(data / "Foods") || holdsData(data / "Menus")) return true;
  return std::any_of(std::begin(kSettingsNames), std::end(kSettingsNames),
                     [&](const char* name) { return pathExists(data / name); });
}

std::string cleanPath(const std::string& p) {
  fs::path clean = fs::path(p).lexically_normal();
  if (!clean.has_filename() && clean.has_relative_path()) clean = clean.parent_path();
  return clean.string();
}

// Copies the tree below `source` into `target`, in name order. A file is copied only when nothing
// stands under its name in the target, so a repeated copy only fills in what is missing. Real
// sub-folders are copied in full; linked folders are not followed (a link to a parent would never
// end), and only regular files (or links to them) are copied.
Result<void> copyTree(const fs::path& source, const fs::path& target) {
  std::error_code ec;
  if (!fs::is_directory(source, ec)) return {};
  if (auto made = MakeDirs(target.string()); !made) return made;

  std::vector<fs::directory_entry> entries;
  fs::directory_iterator it(source, ec);
  for (; !ec && it != fs::directory_iterator(); it.increment(ec)) entries.push_back(*it);
  if (ec) return Fail(SystemError("list", source.string(), ec));
  std::sort(entries.begin(), entries.end(),
            [](const auto& a, const auto& b) { return a.path().filename() < b.path().filename(); });

  for (const auto& entry : entries) {
    fs::path to = target / entry.path().filename();
    std::error_code typeEc;
    bool realFolder = !entry.is_symlink(typeEc) && entry.is_directory(typeEc);
    if (realFolder) {
      if (auto copied = copyTree(entry.path(), to); !copied) return copied;
      continue;
    }
    if (!isRegularFile(entry.path()) || somethingAt(to)) continue;
    if (auto copied = CopyFile(entry.path().string(), to.string()); !copied) {
      // A file that turned out not to be a regular file, or too large to be data, is left where it
      // is; the rest of the data still moves.
      const auto code = copied.error().code;
      if (code != std::errc::invalid_argument && code != std::errc::file_too_large) return copied;
      LogStartup(fmt::format("migrate: {} skipped: {}", entry.path().string(), copied.error().message));
    }
  }
  return {};
}

// Brings the application folder's settings file into the data folder under the current name,
// unless one is there already. Only the first name found is tried; failures are only logged, since
// the program then simply starts with default settings.
void copySettings(const fs::path& app, const fs::path& data) {
  fs::path primary = data / kSettingsNames[0];
  if (pathExists(primary)) return;
  for (const char* name : kSettingsNames) {
    fs::path source = app / name;
    if (!pathExists(source)) continue;
    if (auto made = MakeDirs(data.string()); !made)
      LogStartup(fmt::format("migrate: data folder not created: {}", made.error().message));
    if (!isRegularFile(source)) return;
    if (auto copied = CopyFile(source.string(), primary.string()); !copied)
      LogStartup(
          fmt::format("migrate: settings file {} not copied: {}", source.string(), copied.error().message));
    return;
  }
}

Result<void> writeMarker(const fs::path& data, std::string_view content) {
  return WriteFileAtomic((data / kMarker).string(), content, 0644);
}

}  // namespace

Result<void> MigrateLegacy(const std::string& appDir, const std::string& dataDir, std::string_view mode) {
  if (mode != "installed") return {};
  fs::path data(dataDir);
  if (somethingAt(data / kMarker)) return {};
  // A data folder that is the application folder has nothing to migrate from; no marker either,
  // so the test is repeated should the folders ever differ.
  if (AsciiLower(cleanPath(appDir)) == AsciiLower(cleanPath(dataDir))) return {};
  bool resuming = somethingAt(data / kInProgress);
  if (!resuming && dataFolderHoldsData(data)) return writeMarker(data, kMarkerSkipped);

  fs::path app(appDir);
  if (holdsData(app / "Foods") || holdsData(app / "Menus")) {
    if (auto made = MakeDirs(dataDir); !made) return made;
    if (auto started = WriteFileAtomic((data / kInProgress).string(), "in-progress\n", 0644); !started) {
      return started;
    }
    if (auto copied = copyTree(app / "Foods", data / "Foods"); !copied) return copied;
    if (auto copied = copyTree(app / "Menus", data / "Menus"); !copied) return copied;
  }
  copySettings(app, data);
  fs::path nations = app / "Nations.json";
  if (pathExists(nations) && !pathExists(data / "Nations.json") && isRegularFile(nations)) {
    // Optional like the settings: without it the built-in nations list is used.
    if (auto copied = CopyFile(nations.string(), (data / "Nations.json").string()); !copied)
      LogStartup(fmt::format("migrate: {} not copied: {}", nations.string(), copied.error().message));
  }
  if (auto made = MakeDirs(dataDir); !made) return made;
  if (auto marked = writeMarker(data, kMarkerMigrated); !marked) return marked;
  std::error_code ec;
  fs::remove(data / kInProgress, ec);
  // Harmless when left behind: the marker written above already ends every later migration.
  if (ec) LogStartup(fmt::format("migrate: {} not removed: {}", (data / kInProgress).string(), ec.message()));
  return {};
}

Result<void> MigrateLegacyData() {
  auto mode = DeploymentMode();
  if (mode.error) return Fail(*mode.error);
  if (mode.mode != "installed") return {};
  auto dataDir = DataDir();
  if (!dataDir) return Fail(dataDir.error());
  return MigrateLegacy(AppDir(), *dataDir, mode.mode);
}

}  // namespace corvane::apppaths
