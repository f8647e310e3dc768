// Expanding one 7z archive into a new folder without ever writing outside that folder.
#include "seed/archive.h"

#include <archive.h>
#include <archive_entry.h>

#include <fcntl.h>
#include <locale.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <vector>

#include "base/fileio.h"

namespace corvane::seed {
namespace {

namespace fs = std::filesystem;

using ArchiveReader = std::unique_ptr<archive, decltype(&archive_read_free)>;

// 7z stores names as UTF-16, which libarchive converts through the thread's character set; in the
// plain "C" locale of a process that never called setlocale, every non-ASCII name would be lost.
// This makes the calling thread use UTF-8 for as long as the guard lives, and leaves others alone.
class Utf8ThreadLocale {
 public:
  Utf8ThreadLocale() : utf8_(::newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0))) {
    if (utf8_ != static_cast<locale_t>(0)) previous_ = ::uselocale(utf8_);
  }
  ~Utf8ThreadLocale() {
    if (utf8_ == static_cast<locale_t>(0)) return;
    ::uselocale(previous_);
    ::freelocale(utf8_);
  }
  Utf8ThreadLocale(const Utf8ThreadLocale&) = delete;
  Utf8ThreadLocale& operator=(const Utf8ThreadLocale&) = delete;

 private:
  locale_t utf8_;
  locale_t previous_ = static_cast<locale_t>(0);
};

std::error_code lastError() { return {errno, std::generic_category()}; }

// The reader's own message for its last failure, with the system code when it gave one.
Error archiveError(archive* a) {
  const char* msg = archive_error_string(a);
  int err = archive_errno(a);
  return Error(msg ? msg : "damaged or truncated archive",
               err > 0 ? std::error_code(err, std::generic_category()) : std::error_code());
}

// Creates the folders of `rel` below `root` one by one (0777 less the umask). Only folders this extraction
// made can be in the way, and it never makes links, so nothing here can lead outside `root`. Error paths name
// `shownRoot`, the folder the user will see, not the temporary one.
Result<void> makeDirsBelow(const fs::path& root, const fs::path& rel, const fs::path& shownRoot) {
  fs::path dir = root;
  fs::path shown = shownRoot;
  for (const auto& part : rel) {
    dir /= part;
    shown /= part;
    if (::mkdir(dir.c_str(), 0777) == 0) continue;  // less the umask, as the user wants new folders
    if (errno != EEXIST) return Fail(SystemError("mkdir", shown.string(), lastError()));
    struct stat st {};
    if (::lstat(dir.c_str(), &st) != 0) return Fail(SystemError("mkdir", shown.string(), lastError()));
    if (!S_ISDIR(st.st_mode)) {
      return Fail(SystemError("mkdir", shown.string(), std::make_error_code(std::errc::not_a_directory)));
    }
  }
  return {};
}

// Copies the current entry's bytes into a new file at `dest` (0644 less the umask), counting them against the
// entry limit and against `budget`, what the extraction may still write. The bytes are counted as
// they are read: the size an archive declares is not trusted.
Result<void> writeEntry(archive* a, const fs::path& dest, const std::string& stored, const fs::path& shown,
                        const ExtractLimits& limits, std::uint64_t& budget) {
  int fd = ::open(dest.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0644);
  if (fd < 0) return Fail(SystemError("create", shown.string(), lastError()));
  char buf[64 * 1024];
  std::uint64_t written = 0;
  for (;;) {
    la_ssize_t n = archive_read_data(a, buf, sizeof buf);
    if (n == 0) break;
    if (n < 0) {
      Error cause = archiveError(a);
      ::close(fd);
      return Fail(Wrap("read " + stored, cause));
    }
    written += static_cast<std::uint64_t>(n);
    if (written > limits.entryBytes || static_cast<std::uint64_t>(n) > budget) {
      ::close(fd);
      const bool entry = written > limits.entryBytes;
      return Fail(
          Error(fmt::format("extract {}: {} larger than {} bytes", stored, entry ? "entry" : "archive",
                            entry ? limits.entryBytes : limits.totalBytes),
                std::make_error_code(std::errc::file_too_large)));
    }
    budget -= static_cast<std::uint64_t>(n);
    const char* p = buf;
    auto left = static_cast<size_t>(n);
    while (left > 0) {
      ssize_t w = ::write(fd, p, left);
      if (w < 0) {
        if (errno == EINTR) continue;
        auto ec = lastError();
        ::close(fd);
        return Fail(SystemError("write", shown.string(), ec));
      }
      p += w;
      left -= static_cast<size_t>(w);
    }
  }
  if (::close(fd) != 0) return Fail(SystemError("close", shown.string(), lastError()));
  return {};
}

// Writes every entry of the open archive below `tempDir`, in archive order.
Result<void> extractEntries(archive* a, const fs::path& tempDir, const fs::path& targetDir,
                            const ExtractLimits& limits) {
  std::uint64_t budget = limits.totalBytes;
  for (;;) {
    archive_entry* entry = nullptr;
    int r = archive_read_next_header(a, &entry);
    if (r == ARCHIVE_EOF) return {};
    if (r < ARCHIVE_WARN) return Fail(archiveError(a));
    const char* name = archive_entry_pathname_utf8(entry);
    if (name == nullptr) name = archive_entry_pathname(entry);
    if (name == nullptr) continue;
    std::string stored(name);
    auto rel = EntryTargetPath(stored);
    if (!rel) continue;
    fs::path relPath(*rel);
    auto type = archive_entry_filetype(entry);
    if (type == AE_IFDIR) {
      (void)makeDirsBelow(tempDir, relPath, targetDir);  // a folder that can't be made is not fatal here
      continue;
    }
    // Links (which could point anywhere) and special files are never created.
    if (type != AE_IFREG || archive_entry_hardlink(entry) != nullptr) continue;
    if (auto made = makeDirsBelow(tempDir, relPath.parent_path(), targetDir); !made) return made;
    if (auto written = writeEntry(a, tempDir / relPath, stored, targetDir / relPath, limits, budget);
        !written)
      return written;
  }
}

// Puts the finished folder in place. RENAME_NOREPLACE keeps a target that appeared meanwhile
// (another process seeding the same data folder) instead of replacing it.
Result<void> moveIntoPlace(const fs::path& from, const fs::path& to) {
  int r = ::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE);
  if (r != 0 && (errno == EINVAL || errno == ENOSYS)) r = ::rename(from.c_str(), to.c_str());
  if (r == 0) return {};
  if (errno == EEXIST || errno == ENOTEMPTY) {
    return Fail(SystemError("extract into", to.string(), std::make_error_code(std::errc::file_exists)));
  }
  return Fail(SystemError("rename", to.string(), lastError()));
}

}  // namespace

std::optional<std::string> EntryTargetPath(std::string_view stored) {
  std::string name(stored);
  std::replace(name.begin(), name.end(), '\\', '/');
  if (name.starts_with("./")) name.erase(0, 2);
  if (name.empty() || name.ends_with('/') || name.starts_with('/')) return std::nullopt;

  // Lexical clean: drop empty and "." parts, let ".." remove the part before it.
  std::vector<std::string_view> parts;
  std::string_view rest(name);
  while (!rest.empty()) {
    size_t slash = rest.find('/');
    std::string_view part = rest.substr(0, slash);
    rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
    if (part.empty() || part == ".") continue;
    if (part == ".." && !parts.empty() && parts.back() != "..") {
      parts.pop_back();
    } else {
      parts.push_back(part);
    }
  }
  std::string clean;
  for (auto part : parts) {
    if (!clean.empty()) clean += '/';
    clean += part;
  }
  // Empty means the folder itself; a leading ".." leaves it.
  if (clean.empty() || clean.starts_with("..")) return std::nullopt;
  return clean;
}

Result<void> ExtractArchive(const std::string& archivePath, const std::string& targetDir,
                            const ExtractLimits& limits) {
  Utf8ThreadLocale utf8;  // declared before the reader, so it outlives it
  // Opened as every file is read: a FIFO or device in the archive's place fails at once instead of
  // blocking, and an archive larger than all it may hold is refused. Closed after the reader.
  auto opened = OpenRegularFile(archivePath, limits.totalBytes);
  if (!opened) return Fail(opened.error());
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closeArchive{*opened};
  ArchiveReader reader(archive_read_new(), archive_read_free);
  if (!reader) return Fail("archive reader: out of memory");
  // Our archives carry no password; an encrypted one fails to read with the reader's error.
  archive_read_support_format_7zip(reader.get());
  if (archive_read_open_fd(reader.get(), closeArchive.fd, 64 * 1024) != ARCHIVE_OK) {
    return Fail(archiveError(reader.get()));
  }

  fs::path target = fs::path(targetDir).lexically_normal();
  if (!target.has_filename()) target = target.parent_path();
  std::error_code ec;
  if (fs::exists(fs::symlink_status(target, ec))) {
    return Fail(SystemError("extract into", target.string(), std::make_error_code(std::errc::file_exists)));
  }
  fs::path parent = target.has_parent_path() ? target.parent_path() : fs::path(".");
  if (auto made = MakeDirs(parent.string()); !made) return made;

  std::string temp = (parent / ("." + target.filename().string() + ".seed-XXXXXX")).string();
  if (::mkdtemp(temp.data()) == nullptr) return Fail(SystemError("mkdir", temp, lastError()));
  ::chmod(temp.c_str(), 0777 & ~CurrentUmask());  // mkdtemp makes it 0700: as a new folder instead

  Result<void> result = extractEntries(reader.get(), temp, target, limits);
  if (result && archive_read_close(reader.get()) != ARCHIVE_OK) result = Fail(archiveError(reader.get()));
  // No sync before the rename: the folder holds templates, not the user's data, and a sync made
  // first-start seeding some thirty times slower.
  if (result) result = moveIntoPlace(temp, target);
  if (!result) fs::remove_all(temp, ec);
  return result;
}

}  // namespace corvane::seed
