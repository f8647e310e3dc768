// Expanding one 7z archive into a new folder without ever writing outside that folder.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/error.h"

namespace corvane::seed {

// The path below the target folder at which an entry stored under `stored` is written, or nullopt
// when the entry must be skipped: backslashes count as slashes, one leading "./" is dropped, names
// that are empty or end in a slash are folder entries by name, and names that are absolute or that
// clean to something beginning with ".." would leave the target folder.
std::optional<std::string> EntryTargetPath(std::string_view stored);

// How much one extraction may write. The template archives hold files of a few kilobytes; a small
// archive that expands to gigabytes must fail before it fills the disk.
struct ExtractLimits {
  std::uint64_t entryBytes = 16ull << 20;   // one file
  std::uint64_t totalBytes = 256ull << 20;  // all files together
};

// Expands the archive at `archivePath` into `targetDir`, which must not exist yet. The entries are
// written into a temporary folder beside the target (files 0644, folders 0777, both less the umask), which is
// renamed into place only when every entry was written; on any failure no target folder is left behind. Links
// and special files are never created. A damaged, encrypted or unreadable archive gives the reader's error; a
// target that exists (or appears meanwhile) fails with std::errc::file_exists; an entry or a whole beyond
// `limits` fails with std::errc::file_too_large.
Result<void> ExtractArchive(const std::string& archivePath, const std::string& targetDir,
                            const ExtractLimits& limits = {});

}  // namespace corvane::seed
