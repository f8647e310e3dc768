// Parsed data files kept between loads and checked against the disk at every load, so an operation
// reads only the files that are new or changed since the last one.
#pragma once

#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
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

// The largest data file that is read (food files are about 2 KB, menu files about 30 KB): a larger
// file counts as unreadable, so a huge file never costs every call seconds or fills memory.
inline constexpr std::size_t kMaxDataFileBytes = 8 << 20;

// Reads a data file by path: only a regular file of at most kMaxDataFileBytes; a FIFO or device
// under a data file's name fails at once (see ReadRegularFile).
Result<std::string> ReadDataFile(const std::string& path);

// Fails with std::errc::file_too_large when `content` is more than ReadDataFile would read back.
Result<void> CheckDataFileSize(const std::string& path, std::string_view content);

// Replaces a data file atomically (WriteFileAtomic, mode 0644), refusing content that ReadDataFile
// would refuse to read back: larger than kMaxDataFileBytes fails with std::errc::file_too_large and
// leaves the file as it was.
Result<void> WriteDataFile(const std::string& path, std::string_view content);

// Which files a load reads: a fresh listing of the folder, or the files the last look at it found
// (for a load right after that look, under the same lock).
enum class Listing { kFresh, kLastSeen };

// How a file is stat'ed: a stand-in in tests; none means the real stat (which follows links).
using StatFn = std::function<std::optional<struct stat>(const std::string& path)>;

// The *.xml files (any letter case) of `dir` that are regular files, or whose stat failed, in
// listing order. Folders, pipes, devices and sockets are never data. A missing folder lists nothing.
Result<std::vector<ListedFile>> ListXMLFiles(const std::string& dir, const StatFn& statFn = {});

// The parsed value of each file of one or more folders, keyed by path. A value is parsed again only
// when the file's stamp differs from the one it was parsed under; a file that cannot be stat'ed is
// parsed every time, so the disk stays the only truth. Thread-safe: one lock guards the whole cache
// for the duration of each Visit; values live until their file changes or leaves its folder.
template <class T>
class FolderCache {
 public:
  // `parse(path)` gives a file's value, or nothing for a file that cannot be read or understood.
  using ParseFn = std::function<std::optional<T>(const std::string& path)>;

  explicit FolderCache(StatFn statFn = {}) : stat_(std::move(statFn)) {}

  // Brings the folder's entries in step with the disk and calls `visit(file, value)` for every file
  // in listing order (value is null for a file that could not be parsed). Files that left the
  // folder are forgotten. Fails only when the folder cannot be listed.
  template <class Fn>
  Result<void> Visit(const std::string& dir, const ParseFn& parse, Fn visit) {
    auto listed = ListXMLFiles(dir, stat_);
    if (!listed) return Fail(listed.error());
    std::lock_guard lock(mu_);
    auto [found, firstVisit] = folders_.try_emplace(dir);
    Folder& folder = found->second;
    const std::uint64_t round = ++folder.round;
    folder.slots.reserve(listed->size());
    folder.listing.clear();
    folder.listing.reserve(listed->size());
    for (auto& file : *listed) {
      auto [it, fresh] = folder.slots.try_emplace(file.path);
      Slot& slot = it->second;
      if (fresh || !file.stamp || slot.stamp != file.stamp) {  // new, changed or not stat'ed
        slot.stamp = file.stamp;
        slot.value = parse(file.path);
        ++parses_;
        ++changes_;
      }
      slot.round = round;
      visit(file, slot.value ? &*slot.value : nullptr);
      folder.listing.emplace_back(std::move(file), &slot);
    }
    // Files that left the folder are forgotten.
    const std::size_t before = folder.slots.size();
    std::erase_if(folder.slots, [round](const auto& entry) { return entry.second.round != round; });
    if (firstVisit || folder.slots.size() != before) ++changes_;  // a new folder, or files gone
    return {};
  }

  // Calls `visit` as Visit does, for the files the last Visit of `dir` listed, without looking at
  // the disk again (for a load right after a look). A folder never visited is visited now.
  template <class Fn>
  Result<void> VisitSeen(const std::string& dir, const ParseFn& parse, Fn visit) {
    {
      std::lock_guard lock(mu_);
      if (auto found = folders_.find(dir); found != folders_.end()) {
        for (const auto& [file, slot] : found->second.listing)
          visit(file, slot->value ? &*slot->value : nullptr);
        return {};
      }
    }
    return Visit(dir, parse, visit);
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
    std::uint64_t round = 0;  // the folder's visit that last listed the file
  };
  struct Folder {
    std::unordered_map<std::string, Slot> slots;
    std::vector<std::pair<ListedFile, Slot*>> listing;  // the last visit's files, in listing order
    std::uint64_t round = 0;                            // counts the visits
  };
  StatFn stat_;
  mutable std::mutex mu_;
  std::unordered_map<std::string, Folder> folders_;
  std::uint64_t parses_ = 0;
  std::uint64_t changes_ = 0;
};

}  // namespace corvane::storage
