// Moving data files to the freedesktop trash with GIO and finding them there again.
#include "trash_gio/gio_trash.h"

#include <gio/gio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

namespace corvane::trash_gio {
namespace {

namespace fs = std::filesystem;
using storage::TrashedFile;

// The trash folders a file on device `device` can have gone to: the home trash, and the two forms of
// a trash at the top of the file's own file system.
std::vector<fs::path> candidateTrashes(const fs::path& file, dev_t device) {
  std::vector<fs::path> out{fs::path(g_get_user_data_dir()) / "Trash"};
  fs::path top = file.parent_path();
  for (fs::path up = top.parent_path(); up != top; up = top.parent_path()) {
    struct stat st {};
    if (::stat(up.c_str(), &st) != 0 || st.st_dev != device) break;
    top = up;
  }
  const std::string uid = std::to_string(::getuid());
  out.push_back(top / ".Trash" / uid);
  out.push_back(top / (".Trash-" + uid));
  return out;
}

// The entry of `trash`/files that is the file with this identity. GIO keeps the name, or adds a
// number after its first part ("Day.2.xml"), so names sharing that first part are looked at first.
std::optional<fs::path> findByIdentity(const fs::path& trash, const std::string& name,
                                       const TrashedFile& file) {
  const std::string stem = name.substr(0, name.find('.'));
  for (bool all : {false, true}) {
    std::error_code ec;
    for (fs::directory_iterator it(trash / "files", ec), end; !ec && it != end; it.increment(ec)) {
      const std::string entry = it->path().filename().string();
      if (entry.starts_with(stem) == all) continue;
      struct stat st {};
      if (::lstat(it->path().c_str(), &st) == 0 && file.SameFile(st)) return it->path();
    }
  }
  return std::nullopt;
}

}  // namespace

Result<TrashedFile> GioTrash::MoveToTrash(const std::string& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0)
    return Fail(SystemError("trash", path, {errno, std::generic_category()}));
  TrashedFile out;
  out.original = path;
  out.SetIdentity(st);

  GFile* file = g_file_new_for_path(path.c_str());
  GError* error = nullptr;
  const bool trashed = g_file_trash(file, nullptr, &error);
  g_object_unref(file);
  if (!trashed) {
    const bool unsupported = g_error_matches(error, G_IO_ERROR, G_IO_ERROR_NOT_SUPPORTED);
    Error failure = unsupported ? storage::NoTrashError(path)
                                : Error(fmt::format("trash {}: {}", path, error->message),
                                        g_error_matches(error, G_IO_ERROR, G_IO_ERROR_NOT_FOUND)
                                            ? std::make_error_code(std::errc::no_such_file_or_directory)
                                            : std::error_code());
    g_error_free(error);
    return Fail(std::move(failure));
  }
  const fs::path original(path);
  for (const auto& trash : candidateTrashes(original, st.st_dev)) {
    auto found = findByIdentity(trash, original.filename().string(), out);
    if (!found) continue;
    out.trashed = found->string();
    out.info = (trash / "info" / (found->filename().string() + ".trashinfo")).string();
    break;
  }
  return out;  // trashed stays "" when the trash copied the file elsewhere: it cannot be put back then
}

}  // namespace corvane::trash_gio
