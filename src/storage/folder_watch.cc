// inotify for the folder cache: the names that changed in a folder since the last look.
#include "storage/folder_watch.h"

#include <linux/magic.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstring>

namespace corvane::storage {
namespace {

std::atomic<bool> watching{true};

// What a folder's watch asks to hear of: anything done to a name in it, and the folder itself moved
// or removed (IN_IGNORED, IN_UNMOUNT and IN_Q_OVERFLOW come without asking).
constexpr std::uint32_t kEvents = IN_CREATE | IN_DELETE | IN_MODIFY | IN_ATTRIB | IN_CLOSE_WRITE | IN_MOVED_FROM |
                                  IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;
constexpr std::uint32_t kWatchEnded = IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED | IN_UNMOUNT;

// More names than this waiting for one folder: a whole listing costs no more than looking at each.
constexpr std::size_t kMaxPendingNames = 4096;

// Local disk file systems, where every change to a folder's entries goes through this kernel and so
// raises an event. Network file systems (NFS, SMB) and FUSE drivers change files behind its back.
bool eventsSeeEveryChange(const std::string& dir) {
  struct statfs fs {};
  if (::statfs(dir.c_str(), &fs) != 0) return false;
  constexpr std::array<unsigned long, 9> kLocal = {
      EXT4_SUPER_MAGIC, BTRFS_SUPER_MAGIC, XFS_SUPER_MAGIC, TMPFS_MAGIC,        F2FS_SUPER_MAGIC,
      0x3153464a /* JFS */, REISERFS_SUPER_MAGIC, 0xca451a4e /* bcachefs */, 0x2fc12fc1 /* ZFS */};
  return std::find(kLocal.begin(), kLocal.end(), static_cast<unsigned long>(fs.f_type)) != kLocal.end();
}

}  // namespace

void SetFolderWatching(bool on) { watching.store(on); }
bool FolderWatching() { return watching.load(); }

FolderWatcher::~FolderWatcher() {
  if (fd_ >= 0) ::close(fd_);
}

bool FolderWatcher::ownQueue() {
  if (fd_ < 0 || owner_ == ::getpid()) return true;
  // A child made by fork() shares the parent's queue: reading it would take the parent's events.
  // The child starts over with watches of its own.
  ::close(fd_);
  fd_ = -1;
  pending_.clear();
  return false;
}

int FolderWatcher::Watch(const std::string& dir) {
  if (!FolderWatching()) return -1;
  (void)ownQueue();
  struct stat st {};
  if (::stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || !eventsSeeEveryChange(dir)) return -1;
  if (fd_ < 0) {
    fd_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd_ < 0) return -1;  // out of inotify instances: every look lists the folder
    owner_ = ::getpid();
  }
  drain();  // the events of earlier watches belong to them, not to a watch that may reuse a number
  const int watch = ::inotify_add_watch(fd_, dir.c_str(), kEvents);
  if (watch < 0) return -1;
  // The same folder under a second path would share one event list between two readers.
  if (pending_.contains(watch)) return -1;
  struct stat after {};
  if (::stat(dir.c_str(), &after) != 0 || after.st_dev != st.st_dev || after.st_ino != st.st_ino) {
    ::inotify_rm_watch(fd_, watch);  // the path moved to another folder while the watch was made
    return -1;
  }
  Pending& p = pending_[watch];
  p.dev = static_cast<std::uint64_t>(st.st_dev);
  p.ino = static_cast<std::uint64_t>(st.st_ino);
  return watch;
}

void FolderWatcher::Unwatch(int watch) {
  if (ownQueue() && pending_.erase(watch) > 0) ::inotify_rm_watch(fd_, watch);  // fails harmlessly if already ended
}

void FolderWatcher::drain() {
  alignas(inotify_event) char buf[16384];
  for (;;) {
    const ssize_t n = ::read(fd_, buf, sizeof buf);
    if (n <= 0) {
      if (n < 0 && errno == EINTR) continue;
      // EAGAIN: the queue is empty. Any other failure: what was missed cannot be known.
      if (n < 0 && errno != EAGAIN) {
        for (auto& [watch, p] : pending_) p.lost = true;
      }
      return;
    }
    for (ssize_t at = 0; at < n;) {
      inotify_event event;
      std::memcpy(&event, buf + at, sizeof event);
      const char* name = buf + at + sizeof event;
      at += static_cast<ssize_t>(sizeof event + event.len);
      if (event.mask & IN_Q_OVERFLOW) {
        for (auto& [watch, p] : pending_) p.lost = true;
        continue;
      }
      auto it = pending_.find(event.wd);
      if (it == pending_.end()) continue;  // a watch already given up
      Pending& p = it->second;
      // An event on the folder itself (its permissions changed, say): the next look lists it whole,
      // so it meets what a listing would.
      if ((event.mask & kWatchEnded) || event.len == 0) {
        p.lost = true;
      } else if (!p.lost) {
        p.names.emplace_back(name, ::strnlen(name, event.len));
        if (p.names.size() > kMaxPendingNames) {
          p.lost = true;
          p.names.clear();
        }
      }
    }
  }
}

std::optional<std::vector<std::string>> FolderWatcher::Take(int watch, const std::string& dir) {
  if (!FolderWatching() || !ownQueue()) return std::nullopt;
  auto it = pending_.find(watch);
  if (it == pending_.end() || fd_ < 0) return std::nullopt;
  // The path is looked up again: a folder renamed away and another put in its place raises no event
  // in the watched one when a parent folder was renamed.
  struct stat st {};
  if (::stat(dir.c_str(), &st) != 0 || static_cast<std::uint64_t>(st.st_dev) != it->second.dev ||
      static_cast<std::uint64_t>(st.st_ino) != it->second.ino)
    return std::nullopt;
  drain();
  Pending& p = it->second;
  if (p.lost) return std::nullopt;
  std::vector<std::string> names = std::move(p.names);
  p.names.clear();
  std::sort(names.begin(), names.end());
  names.erase(std::unique(names.begin(), names.end()), names.end());
  return names;
}

}  // namespace corvane::storage
