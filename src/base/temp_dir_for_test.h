// Temporary folders for tests: a fresh folder removed with everything in it when the test ends.
#pragma once

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

namespace corvane {

// A new empty folder of its own (mkdtemp), so tests running side by side never share one.
class TempDir {
 public:
  TempDir() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "corvane-test-XXXXXX").string();
    path_ = ::mkdtemp(tmpl.data()) ? tmpl : std::string();
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& path() const { return path_; }
  std::filesystem::path Dir() const { return path_; }
  std::string operator/(const std::string& rel) const { return path_ + "/" + rel; }

  // Empties the folder (it stays), for tests that start over between cases.
  void Clear() const {
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(path_, ec))
      std::filesystem::remove_all(e.path(), ec);
  }

  // Writes `content` to `rel`, creating parent folders.
  void Write(const std::string& rel, const std::string& content) const {
    std::filesystem::create_directories(std::filesystem::path(*this / rel).parent_path());
    std::ofstream(*this / rel, std::ios::binary) << content;
  }
  // Every file name in `rel` (sorted), or in the folder itself.
  std::string List(const std::string& rel = "") const {
    std::set<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(rel.empty() ? path_ : *this / rel)) {
      names.insert(e.path().filename().string());
    }
    std::string out;
    for (const auto& n : names) out += (out.empty() ? "" : " ") + n;
    return out;
  }

 private:
  std::string path_;
};

// Keeps the files of a folder from being removed while it lives: the folder is made read-only and,
// for a process that ignores permissions (root), immutable. Frozen() is false when neither holds
// on this machine (a test should then skip).
class FrozenFolder {
 public:
  explicit FrozenFolder(const std::string& path) : path_(path) {
    namespace fs = std::filesystem;
    fs::permissions(path_, fs::perms(0555));
    if (::geteuid() != 0) {
      frozen_ = true;
      return;
    }
    fd_ = ::open(path_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    int flags = 0;
    if (fd_ >= 0 && ::ioctl(fd_, FS_IOC_GETFLAGS, &flags) == 0) {
      flags |= FS_IMMUTABLE_FL;
      frozen_ = ::ioctl(fd_, FS_IOC_SETFLAGS, &flags) == 0;
    }
  }
  ~FrozenFolder() {
    if (fd_ >= 0) {
      int flags = 0;
      if (::ioctl(fd_, FS_IOC_GETFLAGS, &flags) == 0) {
        flags &= ~FS_IMMUTABLE_FL;
        ::ioctl(fd_, FS_IOC_SETFLAGS, &flags);
      }
      ::close(fd_);
    }
    std::error_code ec;
    std::filesystem::permissions(path_, std::filesystem::perms(0755), ec);
  }
  FrozenFolder(const FrozenFolder&) = delete;
  FrozenFolder& operator=(const FrozenFolder&) = delete;
  bool Frozen() const { return frozen_; }

 private:
  std::string path_;
  int fd_ = -1;
  bool frozen_ = false;
};

}  // namespace corvane
