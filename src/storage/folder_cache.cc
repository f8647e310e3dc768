// Listing a data folder with the stat of each file.
#include "storage/folder_cache.h"

#include <filesystem>
#include <system_error>

#include "base/fileio.h"
#include "models/text.h"

namespace corvane::storage {
namespace {

namespace fs = std::filesystem;

bool hasXMLExtension(const std::string& name) {
  return name.size() >= 4 && models::ToLower(std::string_view(name).substr(name.size() - 4)) == ".xml";
}

FileStamp stampOf(const struct stat& st) {
  return FileStamp{
      .dev = static_cast<std::uint64_t>(st.st_dev),
      .ino = static_cast<std::uint64_t>(st.st_ino),
      .size = static_cast<std::int64_t>(st.st_size),
      .mtimeNs = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec,
      .ctimeNs = static_cast<std::int64_t>(st.st_ctim.tv_sec) * 1'000'000'000 + st.st_ctim.tv_nsec,
  };
}

}  // namespace

std::optional<struct stat> StatFile(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return std::nullopt;
  return st;
}

Result<std::vector<ListedFile>> ListXMLFiles(const std::string& dir, const StatFn& statFn) {
  std::vector<ListedFile> files;
  std::error_code ec;
  fs::directory_iterator it(dir, ec);
  if (ec) {
    if (ec == std::errc::no_such_file_or_directory) return files;
    return Fail(SystemError("read folder", dir, ec));
  }
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) return Fail(SystemError("read folder", dir, ec));
    std::string name = it->path().filename().string();
    if (!hasXMLExtension(name)) continue;
    std::string path = it->path().string();
    auto st = statFn(path);
    if (st && !S_ISREG(st->st_mode)) continue;
    files.push_back(ListedFile{std::move(path), std::move(name), st ? std::optional(stampOf(*st)) : std::nullopt});
  }
  return files;
}

}  // namespace corvane::storage
