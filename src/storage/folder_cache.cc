// Listing a data folder with the stat of each file.
#include "storage/folder_cache.h"

#include <dirent.h>
#include <fcntl.h>

#include <cerrno>
#include <memory>
#include <system_error>

#include <fmt/format.h>

#include "base/fileio.h"
#include "base/text.h"

namespace corvane::storage {
namespace {

FileStamp stampOf(const struct stat& st) {
  // Each time becomes one count of nanoseconds: 2 s and 5 ns give 2000000005. The cast comes
  // before the multiplication, so the product is computed in 64 bits whatever the width of time_t.
  return FileStamp{
      .dev = static_cast<std::uint64_t>(st.st_dev),
      .ino = static_cast<std::uint64_t>(st.st_ino),
      .size = static_cast<std::int64_t>(st.st_size),
      .mtimeNs = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec,
      .ctimeNs = static_cast<std::int64_t>(st.st_ctim.tv_sec) * 1'000'000'000 + st.st_ctim.tv_nsec,
  };
}

}  // namespace

bool HasXMLExtension(std::string_view name) {
  // The length is checked first because size() - 4 would wrap around for a shorter name and make
  // substr throw.
  return name.size() >= 4 && text::ToLower(name.substr(name.size() - 4)) == ".xml";
}

Result<std::string> ReadDataFile(const std::string& path) { return ReadRegularFile(path, kMaxDataFileBytes); }

Result<void> CheckDataFileSize(const std::string& path, std::string_view content) {
  // Content of exactly 8388608 bytes (8 << 20) still passes; one byte more is refused.
  if (content.size() > kMaxDataFileBytes) {
    return Fail(Error(fmt::format("write {}: {} bytes is more than the {} a data file may hold", path,
                                  content.size(), kMaxDataFileBytes),
                      std::make_error_code(std::errc::file_too_large)));
  }
  return {};
}

Result<void> WriteDataFile(const std::string& path, std::string_view content) {
  if (auto size = CheckDataFileSize(path, content); !size) return size;
  return WriteFileAtomic(path, content, 0644);
}

namespace {

// ListXMLFiles and LookAtXMLFile both build paths with this prefix. FolderCache keys its slots by
// path, so the two must spell a file's path the same way.
std::string folderPrefix(const std::string& dir) { return dir.ends_with('/') ? dir : dir + '/'; }

using FolderHandle = std::unique_ptr<DIR, int (*)(DIR*)>;

// `dir` opened for listing; null, and no failure, when it does not exist.
Result<FolderHandle> openFolder(const std::string& dir) {
  FolderHandle folder(::opendir(dir.c_str()), ::closedir);
  if (folder || errno == ENOENT) return folder;
  return Fail(SystemError("read folder", dir, std::error_code(errno, std::generic_category())));
}

}  // namespace

Result<std::vector<ListedFile>> ListXMLFiles(const std::string& dir, const StatFn& statFn) {
  std::vector<ListedFile> files;
  auto opened = openFolder(dir);
  if (!opened) return Fail(opened.error());
  FolderHandle folder = std::move(*opened);
  if (!folder) return files;
  const std::string prefix = folderPrefix(dir);
  for (;;) {
    // readdir returns null both at the end of the folder and on an error, and errno alone tells
    // them apart. It is cleared before each call, since the stat or push_back of the last round
    // may have set it.
    errno = 0;
    const dirent* entry = ::readdir(folder.get());
    if (entry == nullptr) {
      if (errno != 0)
        return Fail(SystemError("read folder", dir, std::error_code(errno, std::generic_category())));
      break;
    }
    std::string name = entry->d_name;
    if (!HasXMLExtension(name)) continue;  // also skips "." and ".."
    std::string path = prefix + name;
    std::optional<struct stat> st;
    if (statFn) {
      st = statFn(path);
    } else if (struct stat own{}; ::fstatat(::dirfd(folder.get()), entry->d_name, &own, 0) == 0) {
      st = own;  // relative to the open folder: one name to look up, not the whole path
    }
    // A file whose stat failed stays in the list without a stamp, which makes FolderCache parse it
    // at every look. With flags 0 fstatat follows links, so a link to a regular file passes this
    // test and one to a folder doesn't.
    if (st && !S_ISREG(st->st_mode)) continue;
    // A link's target, or a file's other names, change without an event in this folder.
    const bool statEveryLook = !st || st->st_nlink > 1 || entry->d_type == DT_LNK || entry->d_type == DT_UNKNOWN;
    files.push_back(ListedFile{std::move(path), std::move(name), st ? std::optional(stampOf(*st)) : std::nullopt,
                               statEveryLook});
  }
  return files;
}

Result<void> CheckFolderListable(const std::string& dir) {
  // The handle is closed again when the if statement ends; just the outcome of opening counts, and
  // a missing folder passes.
  if (auto opened = openFolder(dir); !opened) return Fail(opened.error());
  return {};
}

std::optional<ListedFile> LookAtXMLFile(const std::string& dir, const std::string& name) {
  std::string path = folderPrefix(dir) + name;
  struct stat st {};
  bool link = false;
  // lstat comes first because stat would hide that the name is a link, and a link must be marked
  // statEveryLook. The second call then gets the stamp of the target.
  int rc = ::lstat(path.c_str(), &st);
  if (rc == 0 && S_ISLNK(st.st_mode)) {
    link = true;
    rc = ::stat(path.c_str(), &st);
  }
  if (rc != 0) {
    // A link whose target is missing is not gone: its name is still in the folder, so it is listed
    // without a stamp. For a plain name, errors other than these two, such as a refused
    // permission, are handled likewise.
    if (!link && (errno == ENOENT || errno == ENOTDIR)) return std::nullopt;  // gone
    return ListedFile{std::move(path), name, std::nullopt, true};  // as ListXMLFiles lists it: no stamp
  }
  if (!S_ISREG(st.st_mode)) return std::nullopt;
  return ListedFile{std::move(path), name, stampOf(st), link || st.st_nlink > 1};
}

}  // namespace corvane::storage
