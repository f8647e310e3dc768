// Which names in a data folder changed since the last look, from the kernel's inotify events, so a
// look at a folder of 10,000 files need not stat every one of them to find the one that changed.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace corvane::storage {

// Turns the watching on or off for the whole process (on by default). Off, every look lists and
// stats the whole folder; benchmarks use it for their baseline, tests to compare both ways.
void SetFolderWatching(bool on);
bool FolderWatching();

// One inotify instance watching any number of folders. Not thread-safe: the FolderCache that owns it
// calls it under its lock.
class FolderWatcher {
 public:
  FolderWatcher() = default;
  ~FolderWatcher();
  FolderWatcher(const FolderWatcher&) = delete;
  FolderWatcher& operator=(const FolderWatcher&) = delete;

  // Starts watching `dir`, to be called before it is listed (what changes during the listing shows
  // at the next Take). Gives the watch, or -1 when the folder's events cannot stand in for a look:
  // no such folder, no inotify, a file system that other machines or a user-space driver can change
  // without an event (network, FUSE), or a folder another path of this watcher already watches.
  int Watch(const std::string& dir);
  void Unwatch(int watch);

  // The names in `watch`'s folder that anything happened to since Watch or the last Take, or nothing
  // when those events cannot be trusted: the kernel's queue overflowed, the folder was removed or
  // moved, or `dir` no longer names the folder being watched.
  std::optional<std::vector<std::string>> Take(int watch, const std::string& dir);

 private:
  struct Pending {
    std::uint64_t dev = 0, ino = 0;  // the folder watched
    std::vector<std::string> names;
    bool lost = false;
  };
  void drain();
  bool ownQueue();

  int fd_ = -1;
  int owner_ = 0;  // the process that made fd_
  std::unordered_map<int, Pending> pending_;
};

}  // namespace corvane::storage
