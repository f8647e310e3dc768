// Saves that never replace a data file changed on disk since the editor opened it.
#include "storage/checked_write.h"

#include <fcntl.h>
#include <openssl/evp.h>
#include <stdio.h>  // renameat2 (glibc, _GNU_SOURCE)

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

#include <fmt/format.h>

#include "base/fileio.h"

namespace corvane::storage {
namespace {

std::error_code lastError() { return std::error_code(errno, std::generic_category()); }

// True when renameat2 flags are not supported by the file system or the kernel.
bool unsupported(int err) { return err == EINVAL || err == ENOSYS || err == ENOTSUP; }

Result<void> plainRename(const std::string& tmp, const std::string& target) {
  if (::rename(tmp.c_str(), target.c_str()) != 0) return Fail(SystemError("rename", target, lastError()));
  return {};
}

using CommitFn = std::function<Result<void>(const std::string& tmp, const std::string& target)>;

// Writes `data` to a new temporary file beside `target` (flushed, with the mode SetReplacementMode
// gives) and hands it to
// `commit`, which puts it in place or refuses; whatever is left under the temporary name then goes.
// The same temporary name pattern as WriteFileAtomic, so leftovers of a killed write are cleaned up
// at the next start.
Result<void> writeThenCommit(const std::string& target, std::string_view data, const CommitFn& commit) {
  const std::filesystem::path path(target);
  std::string tmp = (path.parent_path() / ("." + path.filename().string() + ".tmp-XXXXXX")).string();
  const int fd = ::mkstemp(tmp.data());
  if (fd < 0) return Fail(SystemError("create temporary file for", target, lastError()));
  const char* p = data.data();
  std::size_t left = data.size();
  bool ok = true;
  while (ok && left > 0) {
    const ssize_t n = ::write(fd, p, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0)
      ok = false;
    else {
      p += n;
      left -= static_cast<std::size_t>(n);
    }
  }
  // The mode of the file it replaces (a file the user made private stays so), or 0644 less the umask.
  ok = ok && SetReplacementMode(fd, target, 0644).has_value() && ::fsync(fd) == 0;
  const auto ec = lastError();
  if (::close(fd) != 0) ok = false;
  if (!ok) {
    ::unlink(tmp.c_str());
    return Fail(SystemError("write", target, ec));
  }
  auto committed = commit(tmp, target);
  ::unlink(tmp.c_str());
  return committed;
}

struct DiskConflictCategory : std::error_category {
  const char* name() const noexcept override { return "corvane.disk"; }
  std::string message(int value) const override {
    return static_cast<DiskConflict>(value) == DiskConflict::kChanged ? "changed on disk" : "deleted on disk";
  }
};

}  // namespace

std::error_code make_error_code(DiskConflict c) {
  static const DiskConflictCategory category;
  return {static_cast<int>(c), category};
}

std::string ContentHash(std::string_view bytes) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  if (EVP_Digest(bytes.data(), bytes.size(), digest, &len, EVP_sha256(), nullptr) != 1 || len < 8) return "";
  std::string out;
  for (int i = 0; i < 8; ++i) out += fmt::format("{:02x}", digest[i]);
  return out;
}

Error ChangedOnDiskError(const std::string& path) {
  return Error(fmt::format("{} changed on disk", path), make_error_code(DiskConflict::kChanged));
}
Error GoneFromDiskError(const std::string& path) {
  return Error(fmt::format("{} was deleted on disk", path), make_error_code(DiskConflict::kGone));
}

Result<void> WriteFileChecked(const std::string& target, std::string_view data, const std::string& opened,
                              const std::string& expected, const IdentifyFn& identify) {
  if (expected.empty()) return WriteFileAtomic(target, data, 0644);

  if (expected == kNoFile) {
    // The user chose to recreate a deleted file: only while nobody has created it again.
    if (!opened.empty()) return Fail(ChangedOnDiskError(opened));
    return writeThenCommit(target, data, [](const std::string& tmp, const std::string& to) -> Result<void> {
      if (::renameat2(AT_FDCWD, tmp.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return {};
      const int err = errno;
      if (err == EEXIST) return Fail(ChangedOnDiskError(to));
      if (!unsupported(err))
        return Fail(SystemError("rename", to, std::error_code(err, std::generic_category())));
      if (::access(to.c_str(), F_OK) == 0) return Fail(ChangedOnDiskError(to));
      return plainRename(tmp, to);
    });
  }

  if (opened.empty()) return Fail(GoneFromDiskError(target));

  if (opened != target) {
    // The item moves to another file name (its name changed): the old file is checked before the new
    // one is written; the caller removes the old one after.
    auto found = identify(opened);
    if (!found) return Fail(GoneFromDiskError(opened));
    if (*found != expected) return Fail(ChangedOnDiskError(opened));
    // The new file takes the old one's permissions (within the umask).
    struct stat st {};
    const mode_t mode = ::stat(opened.c_str(), &st) == 0 ? (st.st_mode & 0777) : 0644;
    return WriteFileAtomic(target, data, mode);
  }

  return writeThenCommit(target, data, [&](const std::string& tmp, const std::string& to) -> Result<void> {
    const auto mine = identify(tmp);
    // Exchange first, then look at what was displaced: whatever another process wrote up to the
    // exchange is what gets checked, and it is still on disk (under the temporary name).
    if (::renameat2(AT_FDCWD, tmp.c_str(), AT_FDCWD, to.c_str(), RENAME_EXCHANGE) != 0) {
      const int err = errno;
      if (err == ENOENT) return Fail(GoneFromDiskError(to));
      if (!unsupported(err))
        return Fail(SystemError("rename", to, std::error_code(err, std::generic_category())));
      // A file system without atomic exchange: check, then rename, as close together as possible.
      auto found = identify(to);
      if (!found) return Fail(GoneFromDiskError(to));
      if (*found != expected) return Fail(ChangedOnDiskError(to));
      return plainRename(tmp, to);
    }
    auto displaced = identify(tmp);
    if (displaced && *displaced == expected) return {};  // the caller removes the displaced file
    // Not the file the editor opened: put it back. Should yet another version have replaced ours
    // in the meantime, the exchange brings that one out instead, and it is newer than the
    // displaced one: it goes back in place and the displaced one, which its writer had already
    // replaced, goes.
    if (::renameat2(AT_FDCWD, tmp.c_str(), AT_FDCWD, to.c_str(), RENAME_EXCHANGE) != 0) {
      (void)::rename(tmp.c_str(), to.c_str());  // never leave the other version under a temporary name
    } else if (auto back = identify(tmp); back != mine) {
      (void)::renameat2(AT_FDCWD, tmp.c_str(), AT_FDCWD, to.c_str(), RENAME_EXCHANGE);
    }
    if (!displaced) return Fail(GoneFromDiskError(to));
    return Fail(ChangedOnDiskError(to));
  });
}

}  // namespace corvane::storage
