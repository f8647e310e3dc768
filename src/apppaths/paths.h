// The application folder, the data folder and every path below them (PrepareDataDirectories in
// prepare.h creates them).
#pragma once

#include <optional>
#include <string>

#include "base/error.h"

namespace corvane::apppaths {

// The application folder (program, deployment file, template archives). Never fails, never empty.
std::string AppDir();

// AppDir's rule for a given executable path and working directory (each absent when the platform
// could not tell it). AppDir passes the running process's own; tests pass made-up layouts.
std::string ResolveAppDir(const std::optional<std::string>& exePath,
                          const std::optional<std::string>& workDir);

// "portable" or "installed"; read once per process from the deployment file next to the program.
// On failure the error carries the reason (the mode is then "portable").
struct ModeResult {
  std::string mode;
  std::optional<Error> error;
};
ModeResult DeploymentMode();

// The per-user data folder of installed mode (not created here).
Result<std::string> InstalledDataDir();
// The data folder: the application folder in portable mode, InstalledDataDir in installed mode.
Result<std::string> DataDir();
Result<std::string> FoodsDir();
Result<std::string> MenusDir();
Result<std::string> NationsFile();
// The settings file; adopts a legacy settings file (copied, never moved) when the file is missing.
Result<std::string> SettingsFilePath();

// Test harness only: makes `dir` the application folder ("" restores the normal rule).
void SetAppDirOverride(const std::string& dir);

}  // namespace corvane::apppaths
