// One running program per data folder: an advisory lock on a file in the folder, held for the run.
#include "apppaths/data_folder_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <mutex>
#include <optional>
#include <system_error>
#include <utility>

#include "apppaths/paths.h"
#include "base/fileio.h"

namespace corvane::apppaths {
namespace {

// The code that marks "another instance holds the lock", kept through wrapping.
const std::error_code kHeldElsewhere = std::make_error_code(std::errc::resource_unavailable_try_again);

// The lock this process holds for its run; `heldMutex` guards it. Never released before exit.
std::mutex heldMutex;
std::optional<DataFolderLock> held;

// Opens `path` (the data folder itself, or the lock file in it) and takes an exclusive lock on it
// without waiting. The descriptor, or the error (kHeldElsewhere when another holder has it).
Result<int> lockPath(const std::string& path, int flags, const std::string& dataDir) {
  int fd;
  do fd = ::open(path.c_str(), flags | O_CLOEXEC | O_NOFOLLOW, 0644);
  while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    return Fail(
        Wrap("lock data folder", SystemError("open", path, std::error_code(errno, std::generic_category()))));
  }
  int locked;
  do locked = ::flock(fd, LOCK_EX | LOCK_NB);
  while (locked != 0 && errno == EINTR);
  if (locked != 0) {
    const int err = errno;
    ::close(fd);
    if (err == EWOULDBLOCK) {
      return Fail(Error(fmt::format("the data folder {} is in use by another running instance", dataDir),
                        kHeldElsewhere));
    }
    return Fail(
        Wrap("lock data folder", SystemError("lock", path, std::error_code(err, std::generic_category()))));
  }
  return fd;
}

}  // namespace

Result<DataFolderLock> DataFolderLock::Acquire(const std::string& dataDir) {
  if (auto made = MakeDirs(dataDir); !made) return Fail(Wrap("lock data folder", made.error()));
  // The folder itself first: a sync tool replaces files (a new lock file renamed over ours would
  // carry no lock) but not the folder it syncs into, so this lock holds for the whole run. Where the
  // file system cannot lock a folder, the lock file alone serves.
  auto folder = lockPath(dataDir, O_RDONLY | O_DIRECTORY, dataDir);
  if (!folder && IsHeldElsewhere(folder.error())) return Fail(folder.error());
  // The lock file as well, which earlier versions of the program take: the two never run together.
  // The file stays empty; only the lock on it counts, so it is never removed (removing it would let a
  // second instance lock a new file while the first holds the old one).
  const std::string path = (std::filesystem::path(dataDir) / kLockFileName).string();
  auto file = lockPath(path, O_RDWR | O_CREAT, dataDir);
  if (!file) {
    if (folder) ::close(*folder);
    return Fail(file.error());
  }
  return DataFolderLock(*file, folder ? *folder : -1, dataDir);
}

DataFolderLock::DataFolderLock(DataFolderLock&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)),
      folderFd_(std::exchange(other.folderFd_, -1)),
      dir_(std::move(other.dir_)) {}

DataFolderLock& DataFolderLock::operator=(DataFolderLock&& other) noexcept {
  if (this != &other) {
    release();
    fd_ = std::exchange(other.fd_, -1);
    folderFd_ = std::exchange(other.folderFd_, -1);
    dir_ = std::move(other.dir_);
  }
  return *this;
}

DataFolderLock::~DataFolderLock() { release(); }

void DataFolderLock::release() {
  // Closing the only descriptors releases the locks.
  for (int* fd : {&fd_, &folderFd_}) {
    if (*fd >= 0) ::close(*fd);
    *fd = -1;
  }
}

bool DataFolderLock::IsHeldElsewhere(const Error& error) { return error.code == kHeldElsewhere; }

Result<void> HoldDataFolderLock() {
  std::lock_guard lock(heldMutex);
  if (held) return {};
  auto dataDir = DataDir();
  if (!dataDir) return Fail(dataDir.error());
  auto acquired = DataFolderLock::Acquire(*dataDir);
  if (!acquired) return Fail(acquired.error());
  held.emplace(std::move(*acquired));
  return {};
}

bool DataFolderLockHeld() {
  std::lock_guard lock(heldMutex);
  return held.has_value();
}

}  // namespace corvane::apppaths
