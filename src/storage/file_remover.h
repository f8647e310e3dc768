// How a delete takes a data file away: for good, or into the trash (see storage/trash.h).
#pragma once

#include <functional>
#include <string>

#include "base/error.h"

namespace corvane::storage {

// Takes the data file at `path` away. A missing path is no error; a path that is not a regular file
// (a folder or a link that took a data file's name) is left alone, since it is no data file of ours.
using FileRemover = std::function<Result<void>(const std::string& path)>;

// Removes the file for good.
Result<void> RemovePermanently(const std::string& path);

}  // namespace corvane::storage
