// Where the application and data folders are and the paths below them.
#include "apppaths/paths.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <array>
#include <cerrno>
#include <filesystem>
#include <mutex>
#include <shared_mutex>
#include <string_view>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "base/ascii.h"
#include "base/fileio.h"
#include "base/json_read.h"
#include "base/trim.h"

namespace corvane::apppaths {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kDeployFileName = "CorvaneMealPlanner.deploy.json";
constexpr std::string_view kSettingsFileName = "CorvaneMealPlanner.settings.json";
// Older names of the settings file, adopted in this order.
constexpr std::array<std::string_view, 2> kLegacySettingsNames = {"CorvaneMealPlanner.state.json",
                                                                  "Tobrisk.state.json"};

// Development-run markers of this repository. A program started from a build folder or under a
// debug launcher is not next to its data, so the application folder is looked for in dist/.
// - CMake build folders are "build", "build-tsan", ... (see .gitignore).
constexpr std::string_view kBuildFolderPrefix = "build";
// - Test executables are named "<name>_test" (corvane_add_test).
constexpr std::string_view kTestSuffix = "_test";
// - Debug launch configurations name the binaries they build "__debug_bin<digits>" or "corvane-debug...".
constexpr std::array<std::string_view, 2> kDebuggerPrefixes = {"__debug_bin", "corvane-debug"};
// - The root of the source tree holds this marker file (and dist/ beside it after a build).
constexpr std::string_view kProjectRootMarker = ".corvane-root";
// How many folders, starting with the first one, the project-root search tests.
constexpr int kRootSearchDepth = 10;

// Application-folder override for test harnesses. Lock: overrideMutex (shared to read, exclusive
// to set); any thread; lives for the process.
std::shared_mutex overrideMutex;
std::string appDirOverride;

// The deployment mode as last read. Lock: deployMutex, held across the file read and the parse so
// the file is read once however many threads ask; any thread; lives for the process.
struct DeploymentCache {
  std::string path;
  std::string mode;
  std::optional<Error> error;
};
std::mutex deployMutex;
DeploymentCache deployCache;

std::string lower(std::string_view s) { return AsciiLower(s); }

std::string_view trim(std::string_view s) { return TrimChars(s, kAsciiSpace); }

// Lexically normalised path without a trailing separator; "" becomes ".".
std::string clean(const fs::path& p) {
  std::string s = p.lexically_normal().string();
  while (s.size() > 1 && s.back() == '/') s.pop_back();
  return s.empty() ? "." : s;
}

bool exists(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0;
}

bool isDir(const fs::path& p) {
  std::error_code ec;
  return fs::is_directory(p, ec);
}

bool isDevelopmentRun(const std::string& exeDir, const std::string& exeName) {
  std::string dir = lower(exeDir);
  for (char sep : {'/', '\\'}) {
    if (dir.find(std::string(1, sep) + std::string(kBuildFolderPrefix)) != std::string::npos) return true;
  }
  std::string name = lower(trim(exeName));
  if (name.ends_with(".exe")) name.resize(name.size() - 4);
  if (name.empty()) return false;
  for (auto prefix : kDebuggerPrefixes) {
    if (name.starts_with(prefix)) return true;
  }
  return name.ends_with(kTestSuffix);
}

// The distribution folder seen from `from`: `from` itself when it is an existing "dist" folder,
// else "dist" under the nearest project root (tested at most kRootSearchDepth folders up).
std::optional<std::string> findDistDir(const std::string& from) {
  fs::path start(clean(from));
  if (lower(start.filename().string()) == "dist" && isDir(start)) return start.string();
  fs::path dir = start;
  for (int i = 0; i < kRootSearchDepth; ++i) {
    if (exists((dir / kProjectRootMarker).string())) {
      fs::path dist = dir / "dist";
      if (isDir(dist)) return clean(dist);
      return std::nullopt;
    }
    fs::path parent = dir.parent_path();
    if (parent.empty() || parent == dir) break;
    dir = parent;
  }
  return std::nullopt;
}

std::optional<std::string> currentDir() {
  std::error_code ec;
  fs::path cwd = fs::current_path(ec);
  if (ec || cwd.empty()) return std::nullopt;
  return cwd.string();
}

std::optional<std::string> executablePath() {
  std::error_code ec;
  fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (ec || exe.empty()) return std::nullopt;
  return exe.string();
}

// The mode written in a deployment file's content, or the parser's error.
ModeResult parseDeployment(const std::string& path, const std::string& content) {
  auto parsed = ParseJson<nlohmann::ordered_json>(content);
  if (!parsed) return {"portable", Error(fmt::format("parse {}: {}", path, parsed.error().message))};
  const nlohmann::ordered_json& doc = *parsed;
  if (doc.is_null()) return {"portable", std::nullopt};
  if (!doc.is_object()) {
    return {"portable",
            Error(fmt::format("parse {}: the top level is a {}, not an object", path, doc.type_name()))};
  }
  // The key matches without regard to letter case; when several match, the last one wins, and a
  // null value leaves the mode unset.
  std::string value;
  for (const auto& [key, member] : doc.items()) {
    if (lower(key) != "deployment" || member.is_null()) continue;
    if (!member.is_string()) {
      return {"portable",
              Error(fmt::format("parse {}: \"{}\" is a {}, not a string", path, key, member.type_name()))};
    }
    value = member.get<std::string>();
  }
  std::string mode = lower(trim(value));
  if (mode == "portable" || mode == "installed") return {mode, std::nullopt};
  return {"portable", std::nullopt};
}

std::string joinData(const std::string& dataDir, std::string_view name) {
  return clean(fs::path(dataDir) / name);
}

// The data folder joined with `name`; DataDir's error passes through unchanged.
Result<std::string> inDataDir(std::string_view name) {
  auto dataDir = DataDir();
  if (!dataDir) return Fail(dataDir.error());
  return joinData(*dataDir, name);
}

}  // namespace

std::string ResolveAppDir(const std::optional<std::string>& exePath,
                          const std::optional<std::string>& workDir) {
  std::string exeDir;
  std::string exeName;
  if (exePath && !exePath->empty()) {
    fs::path exe(*exePath);
    std::error_code ec;
    fs::path resolved = fs::canonical(exe, ec);
    if (!ec) exe = resolved;
    exeDir = clean(exe.parent_path());
    exeName = exe.filename().string();
  } else {
    exeDir = workDir && !workDir->empty() ? clean(*workDir) : ".";
  }
  if (!isDevelopmentRun(exeDir, exeName)) return exeDir;
  if (auto dist = findDistDir(exeDir)) return *dist;
  if (workDir && !workDir->empty()) {
    if (auto dist = findDistDir(*workDir)) return *dist;
    return clean(*workDir);
  }
  return exeDir;
}

std::string AppDir() {
  {
    std::shared_lock lock(overrideMutex);
    if (!appDirOverride.empty()) return appDirOverride;
  }
  return ResolveAppDir(executablePath(), currentDir());
}

void SetAppDirOverride(const std::string& dir) {
  std::unique_lock lock(overrideMutex);
  appDirOverride = dir;
}

ModeResult DeploymentMode() {
  std::string path = (fs::path(AppDir()) / kDeployFileName).string();
  std::lock_guard lock(deployMutex);
  if (!deployCache.path.empty() && deployCache.path == path) return {deployCache.mode, deployCache.error};
  deployCache.path = path;
  ModeResult result{"portable", std::nullopt};
  auto content = ReadFile(path);
  if (!content) {
    if (!content.error().IsNotFound()) result.error = Wrap("read deployment file", content.error());
  } else {
    result = parseDeployment(path, *content);
  }
  deployCache.mode = result.mode;
  deployCache.error = result.error;
  return result;
}

Result<std::string> InstalledDataDir() {
  auto env = [](const char* name) -> std::string {
    const char* v = std::getenv(name);
    return v ? v : "";
  };
  fs::path base;
  if (std::string local = env("LOCALAPPDATA"); !local.empty()) {
    base = local;
  } else if (std::string roaming = env("APPDATA"); !roaming.empty()) {
    base = clean(fs::path(roaming) / ".." / "Local");
  } else if (std::string xdg = env("XDG_DATA_HOME"); !xdg.empty() && xdg.front() == '/') {
    // A relative XDG_DATA_HOME is invalid and ignored (XDG base directory rules).
    base = xdg;
  } else if (std::string home = env("HOME"); !home.empty()) {
    base = fs::path(home) / ".local" / "share";
  } else {
    return Fail("%AppData% is not defined");
  }
  return clean(base / "Corvane Connection" / "CorvaneMealPlanner");
}

Result<std::string> DataDir() {
  ModeResult mode = DeploymentMode();
  if (mode.error) return Fail(*mode.error);
  if (mode.mode == "installed") return InstalledDataDir();
  return AppDir();
}

Result<std::string> FoodsDir() { return inDataDir("Foods"); }

Result<std::string> MenusDir() { return inDataDir("Menus"); }

Result<std::string> NationsFile() { return inDataDir("Nations.json"); }

Result<std::string> SettingsFilePath() {
  auto dataDir = DataDir();
  if (!dataDir) return Fail(dataDir.error());
  std::string primary = joinData(*dataDir, kSettingsFileName);
  if (exists(primary)) return primary;
  for (auto name : kLegacySettingsNames) {
    std::string legacy = joinData(*dataDir, name);
    if (!exists(legacy)) continue;
    (void)MakeDirs(*dataDir);
    // The legacy file stays as it is; when it cannot be copied, it is used in place. What is no
    // settings file at all (a FIFO, a link to a device, a folder, a file over the read limit) is
    // passed over: the guarded copy refuses it at once, where a plain copy of /dev/zero would fill
    // the disk.
    auto copied = CopyFile(legacy, primary);
    if (copied) return primary;
    const auto code = copied.error().code;
    if (code == std::errc::invalid_argument || code == std::errc::file_too_large) continue;
    return legacy;
  }
  return primary;
}

}  // namespace corvane::apppaths
