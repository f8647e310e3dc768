// The settings file: read the whole object, or merge top-level keys into it and rewrite it.
#pragma once

#include <map>
#include <string>

#include <nlohmann/json.hpp>

#include "base/error.h"

namespace corvane::state {

// The settings object: top-level key to JSON value (numbers read as doubles).
using SettingsObject = std::map<std::string, nlohmann::json>;

// Owns the settings file at one path. Caches nothing: every call goes to the file. Every read and every
// update holds one process-wide lock (shared by all repositories), so overlapping updates from bridge
// tasks and the window-placement save never lose each other's keys. Safe on any thread.
class Repository {
 public:
  explicit Repository(std::string path) : path_(std::move(path)) {}

  const std::string& path() const { return path_; }

  // The whole object. Never fails: a missing, unreadable or invalid file (or one whose top level is not
  // an object) gives an empty map.
  SettingsObject LoadState() const;

  // Sets each key of `changes` (replacing its whole value), creates the file's folder and replaces the
  // file atomically with the whole object. Keys it does not name survive. A file that exists but cannot
  // be read is left alone and the update fails; a file that was read but is not a JSON object is replaced.
  Result<void> UpdateState(const SettingsObject& changes);

 private:
  std::string path_;
};

}  // namespace corvane::state
