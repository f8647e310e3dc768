// Whole-file reads and crash-safe whole-file writes.
#include "base/fileio.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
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

// The process's umask, read without changing it (umask() would race with other threads).
mode_t currentUmask() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.starts_with("Umask:")) return static_cast<mode_t>(std::strtoul(line.c_str() + 6, nullptr, 8));
  }
  return 022;
}

// The one atomic replace: `fill` writes the new content into a temporary file in the target's folder,
// which then gets `mode`, is flushed to disk and renamed over `path`. On any failure the previous
// file is untouched and the temporary file is removed. `createOp` names a failed creation in the error.
Result<void> replaceAtomic(const std::string& path, std::string_view createOp, mode_t mode,
                           const std::function<Result<void>(int fd)>& fill) {
  std::filesystem::path target(path);
  std::string tmpl = (target.parent_path() / ("." + target.filename().string() + ".tmp-XXXXXX")).string();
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
  if (::fchmod(fd, mode) != 0) return failWith("chmod");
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

Result<std::string> ReadFile(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return Fail(SystemError("open", path, LastError()));
  std::string out;
  char buf[65536];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      auto ec = LastError();
      ::close(fd);
      return Fail(SystemError("read", path, ec));
    }
    if (n == 0) break;
    out.append(buf, static_cast<size_t>(n));
  }
  ::close(fd);
  return out;
}

Result<std::string> ReadRegularFile(const std::string& path, std::size_t maxBytes) {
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
  const auto tooLarge = std::make_error_code(std::errc::file_too_large);
  if (st.st_size < 0 || static_cast<std::uintmax_t>(st.st_size) > maxBytes) return failWith("read", tooLarge);
  std::string out;
  out.reserve(static_cast<std::size_t>(st.st_size));
  char buf[65536];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      return failWith("read", LastError());
    }
    if (n == 0) break;
    // The file may grow while it is read: the limit holds for what is read, not only the stat.
    if (out.size() + static_cast<std::size_t>(n) > maxBytes) return failWith("read", tooLarge);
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

Result<void> CopyFile(const std::string& source, const std::string& target) {
  int in = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return Fail(SystemError("open", source, LastError()));
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closeIn{in};

  const std::filesystem::path parent = std::filesystem::path(target).parent_path();
  if (!parent.empty()) {
    if (auto made = MakeDirs(parent.string()); !made) return Fail(made.error());
  }
  // The mode a newly created file would get (0666 less the umask), as a plain copy would.
  const mode_t mode = 0666 & ~currentUmask();
  return replaceAtomic(target, "create", mode, [&](int out) -> Result<void> {
    char buf[65536];
    for (;;) {
      ssize_t n = ::read(in, buf, sizeof buf);
      if (n < 0) {
        if (errno == EINTR) continue;
        return Fail(SystemError("read", source, LastError()));
      }
      if (n == 0) return {};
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
