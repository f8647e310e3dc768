// Restoring trashed files, and the process's trash.
#include "storage/trash.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <system_error>

#include "storage/file_remover.h"

namespace corvane::storage {
namespace {

// Set by the program at start-up, read by delete calls on any thread.
std::atomic<Trash*> gTrash{nullptr};

std::error_code lastError() { return {errno, std::generic_category()}; }

std::int64_t modifiedNs(const struct stat& st) {
  return static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec;
}

}  // namespace

bool TrashedFile::SameFile(const struct stat& st) const {
  return st.st_dev == device && st.st_ino == inode && st.st_size == size && modifiedNs(st) == mtimeNs;
}

void TrashedFile::SetIdentity(const struct stat& st) {
  device = st.st_dev;
  inode = st.st_ino;
  size = st.st_size;
  mtimeNs = modifiedNs(st);
}

Result<void> RemovePermanently(const std::string& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) {
    if (errno == ENOENT) return {};
    return Fail(SystemError("remove", path, lastError()));
  }
  if (!S_ISREG(st.st_mode)) return {};
  if (::unlink(path.c_str()) != 0 && errno != ENOENT) return Fail(SystemError("remove", path, lastError()));
  return {};
}

Result<void> RestoreFromTrash(const TrashedFile& file, const std::string& to) {
  struct stat st {};
  const bool inTrash = !file.trashed.empty() && ::lstat(file.trashed.c_str(), &st) == 0 && file.SameFile(st);
  if (!inTrash) {
    // Put back by hand (from the file manager): the same file is at its old place again.
    if (to == file.original && ::lstat(to.c_str(), &st) == 0 && file.SameFile(st)) return {};
    return Fail(
        SystemError("restore", file.original, std::make_error_code(std::errc::no_such_file_or_directory)));
  }
  // RENAME_NOREPLACE: a file or folder that took the name meanwhile is never replaced.
  if (::renameat2(AT_FDCWD, file.trashed.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) != 0)
    return Fail(SystemError("restore", to, lastError()));
  if (!file.info.empty()) ::unlink(file.info.c_str());  // a stale record only shows as a broken entry
  return {};
}

void SetSystemTrash(Trash* trash) { gTrash.store(trash); }
Trash* SystemTrash() { return gTrash.load(); }

Error NoTrashError(const std::string& path) {
  return Error(fmt::format("trash {}: this file system has no trash", path), make_error_code(Errc::kNoTrash));
}

}  // namespace corvane::storage
