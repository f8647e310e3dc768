// Whole-file reads and crash-safe whole-file writes shared by every module that owns a file.
#pragma once

#include <sys/types.h>
#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/error.h"

namespace corvane {

// The size limit of ReadFile and CopyFile: far above any settings, nations or deployment file the
// program writes or ships, far below what would fill memory or a disk.
inline constexpr std::size_t kMaxSideFileBytes = 64 << 20;

// Opens `path` for reading when it is a regular file (links followed) of at most `maxBytes` bytes.
// The open never waits (a FIFO with no writer, a device); a FIFO, device, socket or folder fails at
// once, as does a larger file. A missing file fails with an error whose IsNotFound() is true. The
// caller closes the descriptor.
Result<int> OpenRegularFile(const std::string& path, std::size_t maxBytes);

// Reads a whole file through OpenRegularFile: only a regular file of at most `maxBytes` bytes, never
// waited on; the limit also holds for a file that grows while it is read. Every file the program
// reads goes through here.
Result<std::string> ReadRegularFile(const std::string& path, std::size_t maxBytes);

// ReadRegularFile with the limit for the files beside the data folders (settings, nations,
// deployment).
inline Result<std::string> ReadFile(const std::string& path) {
  return ReadRegularFile(path, kMaxSideFileBytes);
}

// The process's file mode creation mask, read without changing it (umask() would race with other
// threads).
mode_t CurrentUmask();

// Gives `fd`, a new file about to replace `target`, the mode of the regular file it replaces, and its
// owner and group where the process may (a refusal is no failure); for a new file `mode` less the
// umask. Every replace of a file goes through here, so a file the user made private stays private
// and new files follow the user's umask.
Result<void> SetReplacementMode(int fd, const std::string& target, mode_t mode);

// Replaces `path` with `data` atomically: writes a temporary file in the same folder, flushes it to
// disk, gives it the replaced file's mode (SetReplacementMode: `mode` less the umask for a new file),
// then renames it over the target. On any failure the previous file is untouched and the temporary
// file is removed. The parent folder must exist.
Result<void> WriteFileAtomic(const std::string& path, std::string_view data, mode_t mode = 0644);

// WriteFileAtomic for many files of one folder at once: every temporary file is written, then one
// flush of the file system (syncfs) makes them all durable, then each is renamed over its target.
// The same guarantee as one WriteFileAtomic per file at a fraction of the flushes. Answers one
// result per file, in order; a failed file leaves its target untouched.
std::vector<Result<void>> WriteFilesAtomic(const std::string& folder,
                                           const std::vector<std::pair<std::string, std::string>>& files,
                                           mode_t mode = 0644);

// WriteFileAtomic for a file the user may have replaced by a symbolic link (to keep it in another
// folder): the link is kept and its final target is replaced, the way editors write through links.
// A link whose target does not exist or is not a regular file fails, and nothing is written.
Result<void> WriteFileThroughLink(const std::string& path, std::string_view data, mode_t mode = 0644);

// Copies `source` to `target`, creating the target's parent folders. The source is opened as
// OpenRegularFile opens it (a FIFO or device fails at once, and so does a source that is or grows
// larger than `maxBytes`). The target is replaced the way WriteFileAtomic replaces it, with the mode
// a new file gets (0666 less the umask) or the replaced target's: a failed copy leaves no partial file
// and keeps an existing target as it was.
Result<void> CopyFile(const std::string& source, const std::string& target,
                      std::size_t maxBytes = kMaxSideFileBytes);

// Creates `dir` with its parents (0777 less the umask); an existing folder is fine.
Result<void> MakeDirs(const std::string& dir);

}  // namespace corvane
