// Whole-file reads and crash-safe whole-file writes.
#include "base/fileio.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>

namespace corvane {
namespace {

std::error_code LastError() { return std::error_code(errno, std::generic_category()); }

// Writes all of `data` to `fd`; false with errno set on failure.
bool writeAll(int fd, std::string_view data) {
  const char* p = data.data();
  size_t left = data.size();
  while (left > 0) {
    ssize_t n = ::write(fd, p, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    p += n;
    left -= static_cast<size_t>(n);
  }
  return true;
}

// The temporary file's name beside a target: ".<name>.tmp-XXXXXX" for mkstemp, with the name cut
// (at a character boundary) so the whole stays within the 255 bytes a file name may take: a target
// whose own name is near the limit (a long proposed export name) can still be written.
std::string tempName(const std::string& name) {
  constexpr std::size_t kMaxNameBytes = 255;
  constexpr std::string_view kPrefix = ".", kSuffix = ".tmp-XXXXXX";
  std::size_t keep = std::min(name.size(), kMaxNameBytes - kPrefix.size() - kSuffix.size());
  // Not inside a UTF-8 sequence: back off continuation bytes.
  while (keep > 0 && keep < name.size() && (static_cast<unsigned char>(name[keep]) & 0xC0) == 0x80) --keep;
  return std::string(kPrefix) + name.substr(0, keep) + std::string(kSuffix);
}

// The one atomic replace: `fill` writes the new content into a temporary file in the target's folder,
// which then gets its mode (SetReplacementMode), is flushed to disk and renamed over `path`. On any failure
// the previous file is untouched and the temporary file is removed. `createOp` names a failed creation in the
// error.
Result<void> replaceAtomic(const std::string& path, std::string_view createOp, mode_t mode,
                           const std::function<Result<void>(int fd)>& fill) {
  std::filesystem::path target(path);
  std::string tmpl = (target.parent_path() / tempName(target.filename().string())).string();
  int fd = ::mkstemp(tmpl.data());
  if (fd < 0) return Fail(SystemError(createOp, path, LastError()));
  auto failWith = [&](std::string_view op) {
    auto ec = LastError();
    ::close(fd);
    ::unlink(tmpl.c_str());
    return Fail(SystemError(op, path, ec));
  };
  if (auto filled = fill(fd); !filled) {
    ::close(fd);
    ::unlink(tmpl.c_str());
    return filled;
  }
  if (auto moded = SetReplacementMode(fd, path, mode); !moded) {
    ::close(fd);
    ::unlink(tmpl.c_str());
    return moded;
  }
  if (::fsync(fd) != 0) return failWith("sync");
  if (::close(fd) != 0) {
    auto ec = LastError();
    ::unlink(tmpl.c_str());
    return Fail(SystemError("close", path, ec));
  }
  if (::rename(tmpl.c_str(), path.c_str()) != 0) {
    auto ec = LastError();
    ::unlink(tmpl.c_str());
    return Fail(SystemError("rename", path, ec));
  }
  return {};
}

}  // namespace

mode_t CurrentUmask() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.starts_with("Umask:")) return static_cast<mode_t>(std::strtoul(line.c_str() + 6, nullptr, 8));
  }
  return 022;
}

Result<void> SetReplacementMode(int fd, const std::string& target, mode_t mode) {
  struct stat st {};
  if (::lstat(target.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
    // The owner first (changing it may clear set-id bits); only the root or, for the group, a member
    // of it may, so a refusal leaves the writer's own.
    struct stat mine {};
    if (::fstat(fd, &mine) == 0 && (mine.st_uid != st.st_uid || mine.st_gid != st.st_gid)) {
      if (::fchown(fd, st.st_uid, st.st_gid) != 0) (void)::fchown(fd, static_cast<uid_t>(-1), st.st_gid);
    }
    mode = st.st_mode & 07777;
  } else {
    mode &= ~CurrentUmask();
  }
  if (::fchmod(fd, mode) != 0) return Fail(SystemError("chmod", target, LastError()));
  return {};
}

Result<int> OpenRegularFile(const std::string& path, std::size_t maxBytes) {
  // Non-blocking, so opening a FIFO returns at once instead of waiting for a writer.
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return Fail(SystemError("open", path, LastError()));
  auto failWith = [&](std::string_view op, std::error_code ec) {
    ::close(fd);
    return Fail(SystemError(op, path, ec));
  };
  struct stat st {};
  if (::fstat(fd, &st) != 0) return failWith("stat", LastError());
  if (!S_ISREG(st.st_mode)) return failWith("read", std::make_error_code(std::errc::invalid_argument));
  if (st.st_size < 0 || static_cast<std::uintmax_t>(st.st_size) > maxBytes) {
    return failWith("read", std::make_error_code(std::errc::file_too_large));
  }
  return fd;
}

Result<std::string> ReadRegularFile(const std::string& path, std::size_t maxBytes) {
  auto opened = OpenRegularFile(path, maxBytes);
  if (!opened) return Fail(opened.error());
  const int fd = *opened;
  auto failWith = [&](std::string_view op, std::error_code ec) {
    ::close(fd);
    return Fail(SystemError(op, path, ec));
  };
  struct stat st {};
  std::string out;
  if (::fstat(fd, &st) == 0 && st.st_size > 0) out.reserve(static_cast<std::size_t>(st.st_size));
  char buf[65536];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      return failWith("read", LastError());
    }
    if (n == 0) break;
    // The file may grow while it is read: the limit holds for what is read, not only the stat.
    if (out.size() + static_cast<std::size_t>(n) > maxBytes) {
      return failWith("read", std::make_error_code(std::errc::file_too_large));
    }
    out.append(buf, static_cast<size_t>(n));
  }
  ::close(fd);
  return out;
}

Result<void> WriteFileAtomic(const std::string& path, std::string_view data, mode_t mode) {
  return replaceAtomic(path, "create temporary file for", mode, [&](int fd) -> Result<void> {
    if (!writeAll(fd, data)) return Fail(SystemError("write", path, LastError()));
    return {};
  });
}

std::vector<Result<void>> WriteFilesAtomic(const std::string& folder,
                                           const std::vector<std::pair<std::string, std::string>>& files,
                                           mode_t mode) {
  std::vector<Result<void>> out(files.size());
  std::vector<std::string> temps(files.size());
  for (std::size_t i = 0; i < files.size(); ++i) {
    const std::string& path = files[i].first;
    std::string tmpl = (std::filesystem::path(path).parent_path() /
                        tempName(std::filesystem::path(path).filename().string()))
                           .string();
    int fd = ::mkstemp(tmpl.data());
    if (fd < 0) {
      out[i] = Fail(SystemError("create temporary file for", path, LastError()));
      continue;
    }
    bool ok = writeAll(fd, files[i].second) && SetReplacementMode(fd, path, mode).has_value();
    auto ec = LastError();
    if (::close(fd) != 0 && ok) {
      ok = false;
      ec = LastError();
    }
    if (!ok) {
      ::unlink(tmpl.c_str());
      out[i] = Fail(SystemError("write", path, ec));
      continue;
    }
    temps[i] = std::move(tmpl);
  }
  // One flush for all: the temporary files are on disk before any of them replaces its target.
  int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  const bool synced = dir >= 0 && ::syncfs(dir) == 0;
  auto syncError = LastError();
  if (dir >= 0) ::close(dir);
  for (std::size_t i = 0; i < files.size(); ++i) {
    if (temps[i].empty()) continue;
    if (!synced) {
      ::unlink(temps[i].c_str());
      out[i] = Fail(SystemError("sync", files[i].first, syncError));
      continue;
    }
    if (::rename(temps[i].c_str(), files[i].first.c_str()) != 0) {
      out[i] = Fail(SystemError("rename", files[i].first, LastError()));
      ::unlink(temps[i].c_str());
    }
  }
  return out;
}

Result<void> WriteFileThroughLink(const std::string& path, std::string_view data, mode_t mode) {
  namespace fs = std::filesystem;
  std::error_code ec;
  if (!fs::is_symlink(fs::symlink_status(path, ec))) return WriteFileAtomic(path, data, mode);
  // Every link on the way resolved; fails for a dangling link or a loop.
  const fs::path target = fs::canonical(path, ec);
  if (ec) return Fail(SystemError("resolve link", path, ec));
  if (!fs::is_regular_file(fs::status(target, ec))) {
    return Fail(SystemError("write through link", path, std::make_error_code(std::errc::invalid_argument)));
  }
  return WriteFileAtomic(target.string(), data, mode);
}

Result<void> CopyFile(const std::string& source, const std::string& target, std::size_t maxBytes) {
  auto opened = OpenRegularFile(source, maxBytes);
  if (!opened) return Fail(opened.error());
  const int in = *opened;
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closeIn{in};

  const std::filesystem::path parent = std::filesystem::path(target).parent_path();
  if (!parent.empty()) {
    if (auto made = MakeDirs(parent.string()); !made) return Fail(made.error());
  }
  // The mode a newly created file would get (0666 less the umask), as a plain copy would.
  return replaceAtomic(target, "create", 0666, [&](int out) -> Result<void> {
    char buf[65536];
    std::size_t copied = 0;
    for (;;) {
      ssize_t n = ::read(in, buf, sizeof buf);
      if (n < 0) {
        if (errno == EINTR) continue;
        return Fail(SystemError("read", source, LastError()));
      }
      if (n == 0) return {};
      // A source that grows while it is copied (a log, a link to an endless device) stops here.
      copied += static_cast<std::size_t>(n);
      if (copied > maxBytes)
        return Fail(SystemError("read", source, std::make_error_code(std::errc::file_too_large)));
      if (!writeAll(out, std::string_view(buf, static_cast<size_t>(n))))
        return Fail(SystemError("write", target, LastError()));
    }
  });
}

Result<void> MakeDirs(const std::string& dir) {
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  if (ec) return Fail(SystemError("mkdir", dir, ec));
  if (!std::filesystem::is_directory(dir, ec)) {
    return Fail(SystemError("mkdir", dir, std::make_error_code(std::errc::not_a_directory)));
  }
  return {};
}

}  // namespace corvane
