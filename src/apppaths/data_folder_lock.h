// One running program per data folder: advisory locks on the folder and a file in it, held for the run.
#pragma once

#include <string>

#include "base/error.h"

namespace corvane::apppaths {

// The lock file every instance takes in its data folder.
inline constexpr const char* kLockFileName = "CorvaneMealPlanner.lock";

// Exclusive advisory locks (flock) on one data folder itself and on its lock file, held while the
// object lives and released by the system when the process ends in any way. The folder's lock
// survives the lock file being replaced (a sync tool renaming a new copy over it). Move-only; not
// shared between threads.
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
  DataFolderLock(int fd, int folderFd, std::string dir)
      : fd_(fd), folderFd_(folderFd), dir_(std::move(dir)) {}
  void release();
  int fd_ = -1;        // the lock file
  int folderFd_ = -1;  // the folder; -1 where its file system cannot lock a folder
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
