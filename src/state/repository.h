// The settings file: read the whole object, or merge top-level keys into it and rewrite it.
#pragma once

#include <functional>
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
  // Where the repository reports what it did to a bad file (one line each); may be empty.
  using Log = std::function<void(const std::string&)>;

  explicit Repository(std::string path, Log log = nullptr) : path_(std::move(path)), log_(std::move(log)) {}

  const std::string& path() const { return path_; }

  // The whole object. Never fails: a missing, unreadable or invalid file (or one whose top level is not
  // an object, or that nests deeper than the JSON reader's bound) gives an empty map.
  SettingsObject LoadState() const;

  // Sets each key of `changes` (replacing its whole value), creates the file's folder and replaces the
  // file atomically with the whole object. Keys it does not name survive. A file that exists but cannot
  // be read is left alone and the update fails; a file that was read but is not a JSON object is first
  // written beside it as "<file>.invalid-YYYYMMDD-HHMMSS" (reported to the log), then replaced.
  Result<void> UpdateState(const SettingsObject& changes);

 private:
  std::string path_;
  Log log_;
};

}  // namespace corvane::state
