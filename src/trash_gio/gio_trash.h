// The freedesktop trash through GIO (g_file_trash), so a deleted file can also be restored from the
// file manager.
#pragma once

#include "storage/trash.h"

namespace corvane::trash_gio {

// Moves files with g_file_trash into the home trash ($XDG_DATA_HOME/Trash) or the trash at the top
// of the file's own file system, then finds the trashed file by its identity (a trash on the same
// file system keeps the inode) so it can be put back. Stateless; safe from any thread.
class GioTrash final : public storage::Trash {
 public:
  Result<storage::TrashedFile> MoveToTrash(const std::string& path) override;
};

}  // namespace corvane::trash_gio
