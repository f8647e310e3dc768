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

}  // namespace

Result<DataFolderLock> DataFolderLock::Acquire(const std::string& dataDir) {
  if (auto made = MakeDirs(dataDir); !made) return Fail(Wrap("lock data folder", made.error()));
  const std::string path = (std::filesystem::path(dataDir) / kLockFileName).string();
  // The file stays empty; only the lock on it counts, so it is never removed (removing it would let a
  // second instance lock a new file while the first holds the old one).
  int fd;
  do fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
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
  return DataFolderLock(fd, dataDir);
}

DataFolderLock::DataFolderLock(DataFolderLock&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), dir_(std::move(other.dir_)) {}

DataFolderLock& DataFolderLock::operator=(DataFolderLock&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = std::exchange(other.fd_, -1);
    dir_ = std::move(other.dir_);
  }
  return *this;
}

DataFolderLock::~DataFolderLock() {
  if (fd_ >= 0) ::close(fd_);  // closing the only descriptor releases the lock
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
