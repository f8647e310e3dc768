// Parsed data files kept between loads and checked against the disk at every load, so an operation
// reads only the files that are new or changed since the last one.
#pragma once

#include <sys/stat.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "base/error.h"
#include "storage/folder_watch.h"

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
// `statEveryLook` marks a file whose content can change without an event in its folder (a symbolic
// link, a file with other hard links, one that could not be stat'ed): every look stats it again.
struct ListedFile {
  std::string path;
  std::string name;
  std::optional<FileStamp> stamp;
  bool statEveryLook = false;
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

// Fails as ListXMLFiles would when `dir` cannot be listed, without listing it.
Result<void> CheckFolderListable(const std::string& dir);

// Whether a file name is a data file's (ends ".xml", any letter case).
bool HasXMLExtension(std::string_view name);

// The file `name` of `dir` as ListXMLFiles would list it, or nothing when it is gone or no data file.
std::optional<ListedFile> LookAtXMLFile(const std::string& dir, const std::string& name);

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
  // in order of file name (value is null for a file that could not be parsed). Files that left the
  // folder are forgotten. Fails only when the folder cannot be listed.
  //
  // Where the kernel reports every change to the folder (see FolderWatcher), only the names it
  // reported since the last look, and the files marked statEveryLook, are stat'ed again; anywhere
  // else, and whenever those reports cannot be trusted, the whole folder is listed and stat'ed.
  // `mark` (when given) receives the mark of what was visited, for VisitChangedSince.
  template <class Fn>
  Result<void> Visit(const std::string& dir, const ParseFn& parse, Fn visit, std::uint64_t* mark = nullptr) {
    std::lock_guard lock(mu_);
    auto [found, firstVisit] = folders_.try_emplace(dir);
    Folder& folder = found->second;
    std::optional<std::vector<std::string>> changed;
    if (folder.watch >= 0) changed = watcher_.Take(folder.watch, dir);
    if (changed && !lookAgainLocked(folder, dir, std::move(*changed), parse)) changed.reset();
    if (!changed) {
      if (auto listed = listLocked(folder, dir, parse); !listed) {
        if (firstVisit) folders_.erase(found);  // so its first listing still counts as a change
        return listed;
      }
      if (firstVisit) ++changes_;  // a new folder
    }
    for (const auto& [file, slot] : folder.listing) visit(file, slot->value ? &*slot->value : nullptr);
    if (mark) *mark = changes_;
    return {};
  }

  // Calls `visit` as Visit does, for the files the last Visit of `dir` listed, without looking at
  // the disk again (for a load right after a look). A folder never visited is visited now. `mark`
  // as for Visit.
  template <class Fn>
  Result<void> VisitSeen(const std::string& dir, const ParseFn& parse, Fn visit, std::uint64_t* mark = nullptr) {
    {
      std::lock_guard lock(mu_);
      if (auto found = folders_.find(dir); found != folders_.end()) {
        for (const auto& [file, slot] : found->second.listing)
          visit(file, slot->value ? &*slot->value : nullptr);
        if (mark) *mark = changes_;
        return {};
      }
    }
    return Visit(dir, parse, visit, mark);
  }

  // What changed in `dir` after the mark `since` (from VisitSeen or an earlier call), as the last
  // visit found it: `gone(path)` for each file that left the folder, then `changed(file, value)` for
  // each file new or parsed again (value null when it could not be parsed). Gives the mark to pass
  // next time, or nothing, having called neither, when the cache cannot tell: the folder was never
  // visited, or more files left it since `since` than it remembers.
  template <class Changed, class Gone>
  std::optional<std::uint64_t> VisitChangedSince(const std::string& dir, std::uint64_t since, Changed changed,
                                                 Gone gone) {
    std::lock_guard lock(mu_);
    auto found = folders_.find(dir);
    if (found == folders_.end() || since < found->second.goneFloor || since > changes_) return std::nullopt;
    const Folder& folder = found->second;
    for (auto it = folder.gone.rbegin(); it != folder.gone.rend() && it->first > since; ++it) gone(it->second);
    for (const auto& [file, slot] : folder.listing) {
      if (slot->editedAt > since) changed(file, slot->value ? &*slot->value : nullptr);
    }
    return changes_;
  }

  // Files that left a folder remembered for VisitChangedSince; a mark older than the oldest
  // forgotten one is answered with nothing.
  static constexpr std::size_t kMaxGoneKept = 20000;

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

  // How many times a folder was listed and stat'ed whole (for tests and benchmarks).
  std::uint64_t Listings() const {
    std::lock_guard lock(mu_);
    return listings_;
  }

 private:
  struct Slot {
    std::optional<FileStamp> stamp;
    std::optional<T> value;
    std::uint64_t round = 0;     // the folder's visit that last listed the file
    std::uint64_t editedAt = 0;  // the value of changes_ when the file was last parsed
  };
  struct Folder {
    std::unordered_map<std::string, Slot> slots;
    std::vector<std::pair<ListedFile, Slot*>> listing;  // the last visit's files, by file name
    std::uint64_t round = 0;                            // counts the whole listings
    int watch = -1;                                     // its FolderWatcher watch, or -1
    std::deque<std::pair<std::uint64_t, std::string>> gone;  // changes_ and path of files that left
    std::uint64_t goneFloor = 0;  // the oldest mark VisitChangedSince can answer from
  };
  using Entry = std::pair<ListedFile, Slot*>;
  static bool byName(const Entry& a, const Entry& b) { return a.first.name < b.first.name; }

  // Parses the file again when it is new, changed or not stat'ed.
  void refreshSlotLocked(Slot& slot, bool fresh, const ListedFile& file, const ParseFn& parse) {
    if (fresh || !file.stamp || slot.stamp != file.stamp) {
      slot.stamp = file.stamp;
      slot.value = parse(file.path);
      ++parses_;
      slot.editedAt = ++changes_;
    }
  }

  // Records that the file at `path` left `folder` (its slot is erased by the caller).
  void noteGoneLocked(Folder& folder, const std::string& path) {
    folder.gone.emplace_back(++changes_, path);
    while (folder.gone.size() > kMaxGoneKept) {
      folder.goneFloor = folder.gone.front().first;
      folder.gone.pop_front();
    }
  }

  // Lists and stats the whole folder, watching it from before the listing on.
  Result<void> listLocked(Folder& folder, const std::string& dir, const ParseFn& parse) {
    if (folder.watch >= 0) watcher_.Unwatch(folder.watch);
    folder.watch = stat_ ? -1 : watcher_.Watch(dir);  // a stand-in stat is what its tests look at
    auto listed = ListXMLFiles(dir, stat_);
    if (!listed) {
      watcher_.Unwatch(folder.watch);
      folder.watch = -1;
      return Fail(listed.error());
    }
    ++listings_;
    const std::uint64_t round = ++folder.round;
    folder.slots.reserve(listed->size());
    folder.listing.clear();
    folder.listing.reserve(listed->size());
    for (auto& file : *listed) {
      auto [it, fresh] = folder.slots.try_emplace(file.path);
      refreshSlotLocked(it->second, fresh, file, parse);
      it->second.round = round;
      folder.listing.emplace_back(std::move(file), &it->second);
    }
    std::sort(folder.listing.begin(), folder.listing.end(), byName);
    // Files that left the folder are forgotten.
    for (auto it = folder.slots.begin(); it != folder.slots.end();) {
      if (it->second.round == round) {
        ++it;
        continue;
      }
      noteGoneLocked(folder, it->first);
      it = folder.slots.erase(it);
    }
    return {};
  }

  // Stats again the `changed` names (sorted) and the files marked statEveryLook, and brings their
  // entries in step. False, having changed nothing, when so many changed that a whole listing is
  // as cheap.
  bool lookAgainLocked(Folder& folder, const std::string& dir, std::vector<std::string> changed,
                       const ParseFn& parse) {
    for (const auto& [file, slot] : folder.listing) {
      if (file.statEveryLook) changed.push_back(file.name);
    }
    if (changed.size() > 64 + folder.listing.size() / 8) return false;
    std::sort(changed.begin(), changed.end());
    changed.erase(std::unique(changed.begin(), changed.end()), changed.end());
    bool gone = false, added = false;
    const std::size_t sorted = folder.listing.size();  // files found here are added after these
    for (const auto& name : changed) {
      if (!HasXMLExtension(name)) continue;
      const auto end = folder.listing.begin() + static_cast<std::ptrdiff_t>(sorted);
      auto at = std::lower_bound(folder.listing.begin(), end, name,
                                 [](const Entry& e, const std::string& n) { return e.first.name < n; });
      const bool listed = at != end && at->first.name == name;
      auto file = LookAtXMLFile(dir, name);
      if (!file) {
        if (listed) {
          noteGoneLocked(folder, at->first.path);
          folder.slots.erase(at->first.path);
          at->second = nullptr;  // dropped below
          gone = true;
        }
        continue;
      }
      auto [it, fresh] = folder.slots.try_emplace(file->path);
      refreshSlotLocked(it->second, fresh, *file, parse);
      it->second.round = folder.round;
      if (listed) {
        at->first = std::move(*file);
      } else {
        folder.listing.emplace_back(std::move(*file), &it->second);
        added = true;
      }
    }
    if (gone) std::erase_if(folder.listing, [](const Entry& e) { return e.second == nullptr; });
    if (added) std::sort(folder.listing.begin(), folder.listing.end(), byName);
    return true;
  }

  StatFn stat_;
  mutable std::mutex mu_;
  std::unordered_map<std::string, Folder> folders_;
  FolderWatcher watcher_;
  std::uint64_t parses_ = 0;
  std::uint64_t changes_ = 0;
  std::uint64_t listings_ = 0;
};

}  // namespace corvane::storage
