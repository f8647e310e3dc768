// Whole-file reads and crash-safe whole-file writes shared by every module that owns a file.
#pragma once

#include <sys/types.h>
#include <cstddef>
#include <string>
#include <string_view>

#include "base/error.h"

namespace corvane {

// Reads the whole file. A missing file fails with an error whose IsNotFound() is true.
Result<std::string> ReadFile(const std::string& path);

// Reads a whole data file that must be a regular file (links followed) of at most `maxBytes` bytes.
// A FIFO, device, socket or folder fails at once without being read or waited on; a larger file
// fails without being read whole. A missing file fails with an error whose IsNotFound() is true.
Result<std::string> ReadRegularFile(const std::string& path, std::size_t maxBytes);

// Replaces `path` with `data` atomically: writes a temporary file in the same folder, flushes it to
// disk, sets `mode`, then renames it over the target. On any failure the previous file is untouched
// and the temporary file is removed. The parent folder must exist.
Result<void> WriteFileAtomic(const std::string& path, std::string_view data, mode_t mode = 0644);

// Copies `source` to `target`, creating the target's parent folders. The target is replaced the way
// WriteFileAtomic replaces it, with the mode a new file gets (0666 less the umask): a failed copy
// leaves no partial file and keeps an existing target as it was.
Result<void> CopyFile(const std::string& source, const std::string& target);

// Creates `dir` with its parents (0755 before the umask); an existing folder is fine.
Result<void> MakeDirs(const std::string& dir);

}  // namespace corvane
