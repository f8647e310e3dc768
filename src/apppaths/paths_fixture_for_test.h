// The fixture of the folder tests: a scratch application folder and a clean data-folder environment.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "apppaths/paths.h"
#include "base/fileio.h"
#include "base/temp_dir_for_test.h"

namespace corvane::apppaths {

namespace fs = std::filesystem;

inline void WriteText(const fs::path& p, const std::string& text) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << text;
}

inline std::string ReadText(const fs::path& p) { return ReadFile(p.string()).value_or("<missing>"); }

// A scratch application folder set as the override, and a clean environment for the data-folder
// variables (restored afterwards).
class PathsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(root_ / "app");
    app_ = (root_ / "app").string();
    SetAppDirOverride(app_);
    for (const char* name : kVars) {
      const char* v = std::getenv(name);
      saved_.emplace_back(name, v ? std::optional<std::string>(v) : std::nullopt);
      ::unsetenv(name);
    }
    ::setenv("LOCALAPPDATA", (root_ / "local").c_str(), 1);
  }
  void TearDown() override {
    SetAppDirOverride("");
    for (auto& [name, value] : saved_) {
      if (value)
        ::setenv(name.c_str(), value->c_str(), 1);
      else
        ::unsetenv(name.c_str());
    }
  }
  std::string Installed() const {
    return (root_ / "local" / "Corvane Connection" / "CorvaneMealPlanner").string();
  }

  static constexpr const char* kVars[] = {"LOCALAPPDATA", "APPDATA", "XDG_DATA_HOME", "HOME"};
  TempDir tmp_;
  fs::path root_ = tmp_.Dir();
  std::string app_;
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

}  // namespace corvane::apppaths
