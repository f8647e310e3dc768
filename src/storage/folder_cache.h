// Parsed data files kept between loads and checked against the disk at every load, so an operation
// reads only the files that are new or changed since the last one.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "base/error.h"

namespace corvane::storage {

// What a file's stat says about its identity and content. Any write changes the change time, which
// no program can set back, so content rewritten with its size and modification time restored still
// counts as changed; a file replaced by a rename has another inode.
struct FileStamp {
  std::uint64_t dev = 0;
  std::uint64_t ino = 0;
  std::int64_t size = 0;
  std::int64_t mtimeNs = 0;
  std::int64_t ctimeNs = 0;
  bool operator==(const FileStamp&) const = default;
};

// One file of a listed folder: its path and name, and its stamp (none when it could not be stat'ed).
struct ListedFile {
  std::string path;
  std::string name;
  std::optional<FileStamp> stamp;
};

// How a file is stat'ed: the real stat, or a stand-in in tests.
using StatFn = std::function<std::optional<struct stat>(const std::string& path)>;
std::optional<struct stat> StatFile(const std::string& path);

// The *.xml files (any letter case) of `dir` that are regular files, or whose stat failed, in
// listing order. Folders, pipes, devices and sockets are never data. A missing folder lists nothing.
Result<std::vector<ListedFile>> ListXMLFiles(const std::string& dir, const StatFn& statFn = StatFile);

// The parsed value of each file of one or more folders, keyed by path. A value is parsed again only
// when the file's stamp differs from the one it was parsed under; a file that cannot be stat'ed is
// parsed every time, so the disk stays the only truth. Thread-safe: one lock guards the whole cache
// for the duration of each Visit; values live until their file changes or leaves its folder.
template <class T>
class FolderCache {
 public:
  // `parse(path)` gives a file's value, or nothing for a file that cannot be read or understood.
  using ParseFn = std::function<std::optional<T>(const std::string& path)>;

  explicit FolderCache(StatFn statFn = StatFile) : stat_(std::move(statFn)) {}

  // Brings the folder's entries in step with the disk and calls `visit(file, value)` for every file
  // in listing order (value is null for a file that could not be parsed). Files that left the
  // folder are forgotten. Fails only when the folder cannot be listed.
  template <class Fn>
  Result<void> Visit(const std::string& dir, const ParseFn& parse, Fn visit) {
    auto listed = ListXMLFiles(dir, stat_);
    if (!listed) return Fail(listed.error());
    std::lock_guard lock(mu_);
    auto [found, firstVisit] = folders_.try_emplace(dir);
    auto& folder = found->second;
    std::unordered_map<std::string, Slot> next;
    next.reserve(listed->size());
    std::size_t reused = 0;
    for (const auto& file : *listed) {
      Slot slot;
      auto old = folder.find(file.path);
      if (file.stamp && old != folder.end() && old->second.stamp == file.stamp) {
        slot = std::move(old->second);
        ++reused;
      } else {
        slot.stamp = file.stamp;
        slot.value = parse(file.path);
        ++parses_;
        ++changes_;
      }
      auto [it, fresh] = next.emplace(file.path, std::move(slot));
      (void)fresh;
      visit(file, it->second.value ? &*it->second.value : nullptr);
    }
    if (firstVisit || reused != folder.size()) ++changes_;  // a new folder, or files that left it
    folder = std::move(next);
    return {};
  }

  // A number that grows whenever a visit finds anything new, changed or gone, in any folder: two
  // equal readings with a visit between them mean the visited folders did not change.
  std::uint64_t Changes() const {
    std::lock_guard lock(mu_);
    return changes_;
  }

  // How many files have been parsed since the cache was made (for tests and benchmarks).
  std::uint64_t Parses() const {
    std::lock_guard lock(mu_);
    return parses_;
  }

 private:
  struct Slot {
    std::optional<FileStamp> stamp;
    std::optional<T> value;
  };
  StatFn stat_;
  mutable std::mutex mu_;
  std::unordered_map<std::string, std::unordered_map<std::string, Slot>> folders_;
  std::uint64_t parses_ = 0;
  std::uint64_t changes_ = 0;
};

}  // namespace corvane::storage
