// The desktop's trash as the store sees it: moving a data file there and putting it back.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstdint>

#include <memory>
#include <string>

#include "base/error.h"

namespace corvane::storage {

// A file moved to the trash: where it was, where the trash keeps it, and the trash's record of it.
struct TrashedFile {
  std::string original;  // the path the file had
  std::string trashed;   // the path inside the trash ("" when the trash keeps it where we cannot find it)
  std::string info;      // the trash's record ("<trash>/info/<name>.trashinfo"); "" when there is none
  // The file's identity, which a move inside one file system keeps: the inode, and (since a freed
  // inode number can be given to a new file) its size and modification time.
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = 0;
  std::int64_t mtimeNs = 0;

  // Whether `st` describes this file.
  bool SameFile(const struct stat& st) const;
  // Records the identity of `st`.
  void SetIdentity(const struct stat& st);
};

// Where deleted files go. Implementations: the freedesktop trash through GIO (the program's), and test
// doubles. Safe to call from any thread.
class Trash {
 public:
  virtual ~Trash() = default;
  // Moves the regular file at `path` to the trash. Fails with Errc::kNoTrash when the file's file
  // system has no trash; nothing has changed then.
  virtual Result<TrashedFile> MoveToTrash(const std::string& path) = 0;
};

// Puts a trashed file back at `to`, never replacing what is there (fails with EEXIST instead), and
// drops the trash's record of it. A file the user already put back at its old path by hand (the same
// file, by its identity) counts as restored when `to` is that path. Fails with ENOENT when the file is
// no longer in the trash.
Result<void> RestoreFromTrash(const TrashedFile& file, const std::string& to);

// The process's trash, set once by the program before the first delete (null: deletes to the trash
// fail with Errc::kNoTrash). Not owned; must outlive every store call.
void SetSystemTrash(Trash* trash);
Trash* SystemTrash();

// The error of a file system without a trash.
Error NoTrashError(const std::string& path);

}  // namespace corvane::storage
