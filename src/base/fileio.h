// Whole-file reads and crash-safe whole-file writes shared by every module that owns a file.
#pragma once

#include <string>
#include <string_view>
#include <sys/types.h>

#include "base/error.h"

namespace corvane {

// Reads the whole file. A missing file fails with an error whose IsNotFound() is true.
Result<std::string> ReadFile(const std::string& path);

// Replaces `path` with `data` atomically: writes a temporary file in the same folder, flushes it to
// disk, sets `mode`, then renames it over the target. On any failure the previous file is untouched
// and the temporary file is removed. The parent folder must exist.
Result<void> WriteFileAtomic(const std::string& path, std::string_view data, mode_t mode = 0644);

// Creates `dir` with its parents (0755 before the umask); an existing folder is fine.
Result<void> MakeDirs(const std::string& dir);

}  // namespace corvane
