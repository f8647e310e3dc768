// One running program per data folder: an advisory lock on a file in the folder, held for the run.
#pragma once

#include <string>

#include "base/error.h"

namespace corvane::apppaths {

// The lock file every instance takes in its data folder.
inline constexpr const char* kLockFileName = "CorvaneMealPlanner.lock";

// An exclusive advisory lock (flock) on the lock file of one data folder, held while the object lives
// and released by the system when the process ends in any way. Move-only; not shared between threads.
class DataFolderLock {
 public:
  // Creates `dataDir` (and its parents) when missing and takes the lock without waiting. When another
  // process (or another DataFolderLock) holds it, fails with IsHeldElsewhere true.
  static Result<DataFolderLock> Acquire(const std::string& dataDir);

  DataFolderLock(DataFolderLock&& other) noexcept;
  DataFolderLock& operator=(DataFolderLock&& other) noexcept;
  DataFolderLock(const DataFolderLock&) = delete;
  DataFolderLock& operator=(const DataFolderLock&) = delete;
  ~DataFolderLock();

  const std::string& dir() const { return dir_; }

  // True when `error` came from Acquire finding the folder in use.
  static bool IsHeldElsewhere(const Error& error);

 private:
  DataFolderLock(int fd, std::string dir) : fd_(fd), dir_(std::move(dir)) {}
  int fd_ = -1;
  std::string dir_;
};

// Takes the lock of this run's data folder (DataDir) and keeps it until the process ends. Call before
// anything is written to the data folder (settings, seeding, migration, clean-ups); later calls return
// at once. Fails when the folder cannot be found or locked, or with IsHeldElsewhere when another
// instance runs on it. Safe on any thread.
Result<void> HoldDataFolderLock();

// True once this process holds its data folder's lock (for code that must only run under it).
bool DataFolderLockHeld();

}  // namespace corvane::apppaths
